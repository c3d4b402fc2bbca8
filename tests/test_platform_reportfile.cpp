// The read report's file: made beside its name, given its space, and only then put in place of what
// the name held; given up, it leaves the name as it was.
#include "platform/ReportFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

class ReportFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    std::string Text() const {
        std::ifstream in(m_strPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Everything in the folder but the report itself.
    size_t Others() const {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
            n += entry.path().filename() != "Read.txt";
        return n;
    }
    CTempDir m_temp{"zelkor-report"};
    const std::string m_strPath = m_temp / "Read.txt";
};

TEST_F(ReportFile, OldReportStaysUntilTheNewOneIsPlaced) {
    std::ofstream(m_strPath, std::ios::binary) << "old report";
    CReportFile file;
    ASSERT_EQ(file.Create(m_strPath), CReportFile::ECreate::kCreated);
    ASSERT_TRUE(file.Reserve(5));
    EXPECT_EQ(Text(), "old report");
    ASSERT_TRUE(file.Place());
    EXPECT_EQ(Text(), std::string(5, '\0'));
    // Written at offsets, in any order; a write past the end grows the file as pwrite does.
    ASSERT_TRUE(file.WriteAt(1, "BCD", 3));
    ASSERT_TRUE(file.WriteAt(0, "A", 1));
    file.Close();
    EXPECT_EQ(Text(), std::string("ABCD\0", 5));
    EXPECT_EQ(Others(), 0u);
}

TEST_F(ReportFile, AbandonedFileLeavesTheNameAsItWas) {
    // Where nothing was, an empty report is left, as a read that could not begin leaves it.
    {
        CReportFile file;
        ASSERT_EQ(file.Create(m_strPath), CReportFile::ECreate::kCreated);
        file.Abandon();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(m_strPath));
    EXPECT_EQ(Text(), "");
    // An older report stays whole, whether the new one got its space or not.
    std::ofstream(m_strPath, std::ios::binary) << "old report";
    for (bool bReserve : {false, true}) {
        CReportFile file;
        ASSERT_EQ(file.Create(m_strPath), CReportFile::ECreate::kCreated);
        if (bReserve) {
            ASSERT_TRUE(file.Reserve(4096));
        }
        // Closing a file that was never placed gives it up as well.
        file.Close();
        EXPECT_EQ(Text(), "old report");
    }
    EXPECT_EQ(Others(), 0u);
}

TEST_F(ReportFile, NameThatCannotHoldAFileIsRefused) {
    CReportFile file;
    EXPECT_EQ(file.Create(m_temp / "missing" + "/Read.txt"), CReportFile::ECreate::kCannotCreate);
    std::filesystem::create_directory(m_strPath);
    EXPECT_EQ(file.Create(m_strPath), CReportFile::ECreate::kCannotCreate);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(std::filesystem::is_directory(m_strPath));
    EXPECT_EQ(Others(), 0u);
}

#ifdef _WIN32
// While the read writes the report, a reader (the editor) may open it, but nobody can open it to
// write, and so nobody can truncate it under the read.
TEST_F(ReportFile, OpenReportCanBeReadButNotWrittenByOthers) {
    CReportFile file;
    ASSERT_EQ(file.Create(m_strPath), CReportFile::ECreate::kCreated);
    ASSERT_TRUE(file.Reserve(3));
    ASSERT_TRUE(file.Place());
    ASSERT_TRUE(file.WriteAt(0, "ABC", 3));
    const DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE hWriter =
        CreateFileA(m_strPath.c_str(), GENERIC_WRITE, dwShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(hWriter, INVALID_HANDLE_VALUE);
    if (hWriter != INVALID_HANDLE_VALUE)
        CloseHandle(hWriter);
    EXPECT_EQ(Text(), "ABC");
    file.Close();
}
#endif

} // namespace
