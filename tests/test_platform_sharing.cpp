// Files that another program holds open, or that the user made read-only, on Windows: the HEX
// file is read while an editor or a build has it open for writing, and Zelkor.ini is read without
// write access.
#include "platform/FileMapping.h"
#include "platform/Path.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char kSettingsBox[] = "Не могу открыть файл Zelkor.ini для чтения";

class Sharing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        std::filesystem::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex", m_temp / "a.hex");
    }
    CTempDir m_temp{"zelkor-sharing"};
};

TEST_F(Sharing, HexFileHeldOpenForWritingIsRead) {
    // As an editor holds it: writing, others may only read.
    HANDLE hEditor = CreateFileW(PathFromUtf8(m_temp / "a.hex").c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hEditor, INVALID_HANDLE_VALUE);
    CFileMapping view;
    EXPECT_TRUE(view.OpenReadOnly(m_temp / "a.hex"));
    EXPECT_EQ(view.Size(), std::filesystem::file_size(m_temp / "a.hex"));
    view.Unmap();
    const CCliResult check = RunZelkorCli({"check", "-c", "PIC16F84A", "-f", "a.hex"}, m_temp.Path());
    EXPECT_EQ(check.nExit, 0) << check.strOut << check.strErr;
    const CCliResult program = RunZelkorCli(
        {"--no-settings", "-p", "sim", "-c", "PIC16F84A", "-f", "a.hex", "-y", "program"}, m_temp.Path());
    EXPECT_EQ(program.nExit, 0) << program.strOut << program.strErr;
    CloseHandle(hEditor);
}

TEST_F(Sharing, ReadOnlySettingsAreReadWithoutABox) {
    const std::string strIni = m_temp / "Zelkor.ini";
    std::ofstream(strIni, std::ios::binary) << "ptype=084\r\nhex_pass=a.hex";
    ASSERT_TRUE(SetFileAttributesW(PathFromUtf8(strIni).c_str(), FILE_ATTRIBUTE_READONLY));
    // The chip and the file come from the settings; nothing changes, so nothing is written.
    const CCliResult r = RunZelkorCli({"-v", "-p", "sim", "-y", "verify"}, m_temp.Path());
    EXPECT_EQ(r.nExit, 1) << r.strOut << r.strErr; // a blank chip: mismatches passed over
    EXPECT_EQ(r.strOut.find(kSettingsBox), std::string::npos) << r.strOut;
    EXPECT_NE(r.strErr.find("Zelkor.ini: chip 084 (PIC16F84A)"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("Zelkor.ini: HEX file a.hex\n"), std::string::npos) << r.strErr;
    // A change that must be written still meets the box, and the file stays as it was.
    const CCliResult change =
        RunZelkorCli({"--save-settings", "-p", "sim", "-c", "PIC16F628A", "-y", "blank"}, m_temp.Path());
    EXPECT_NE(change.strOut.find(kSettingsBox), std::string::npos) << change.strOut;
    SetFileAttributesW(PathFromUtf8(strIni).c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ifstream in(strIni, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ptype=084\r\nhex_pass=a.hex");
}

} // namespace
