// File mappings: the read-only view of a HEX file and the writable view of the read report.
#include "platform/FileMapping.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

class FileMapping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    std::string Path(const char* pszName) const { return m_temp / pszName; }
    CTempDir m_temp{"zelkor-mapping"};
    const std::string m_strDir = m_temp.Path();
};

TEST_F(FileMapping, ReadOnlyViewShowsTheFileAndEmptyFilesMapEmpty) {
    std::ofstream(Path("a.hex"), std::ios::binary) << ":00000001FF\r\n";
    CFileMapping view;
    ASSERT_TRUE(view.OpenReadOnly(Path("a.hex")));
    EXPECT_EQ(std::string(view.Data(), view.Size()), ":00000001FF\r\n");
    EXPECT_EQ(view.WritableData(), nullptr);

    std::ofstream(Path("empty.hex"), std::ios::binary);
    ASSERT_TRUE(view.OpenReadOnly(Path("empty.hex")));
    EXPECT_TRUE(view.IsMapped());
    EXPECT_EQ(view.Size(), 0u);
}

TEST_F(FileMapping, LargeFilesAreCopiedWholeAndInOrder) {
    // Sizes on both sides of reading in one piece, in two parts and in four, with short last parts.
    const size_t sizes[] = {(size_t{16} << 20) - 1, (size_t{16} << 20) + 12345, (size_t{40} << 20) + 1};
    // The bytes follow no short period, so a part read from or to the wrong place shows.
    std::string strText(sizes[2], '\0');
    for (size_t i = 0; i < strText.size(); ++i)
        strText[i] = static_cast<char>((i * 0x9E3779B97F4A7C15u) >> 56);
    for (size_t nSize : sizes) {
        SCOPED_TRACE(nSize);
        std::ofstream(Path("big.hex"), std::ios::binary)
            .write(strText.data(), static_cast<std::streamsize>(nSize));
        CFileMapping view;
        ASSERT_TRUE(view.OpenReadOnly(Path("big.hex")));
        ASSERT_EQ(view.Size(), nSize);
        EXPECT_EQ(std::memcmp(view.Data(), strText.data(), nSize), 0);
    }
}

TEST_F(FileMapping, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    CFileMapping view;
    EXPECT_FALSE(view.OpenReadOnly(Path("missing.hex")));
    EXPECT_FALSE(view.OpenReadOnly(m_strDir));
    // Opening a FIFO for reading would wait for a writer for ever.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(view.OpenReadOnly(Path("fifo")));
    EXPECT_FALSE(view.IsMapped());
}

TEST_F(FileMapping, WritableViewCreatesTheFileAtItsSize) {
    {
        CFileMapping view;
        ASSERT_TRUE(view.CreateWritable(Path("Read.txt"), 5));
        ASSERT_NE(view.WritableData(), nullptr);
        std::copy_n("ABCDE", 5, view.WritableData());
    }
    std::ifstream file(Path("Read.txt"), std::ios::binary);
    std::string strText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strText, "ABCDE");
}

} // namespace
