/*
 * Checks the settings file Zelkor.ini byte for byte on the disk, mostly through one call,
 * SettingsValue, whose last argument chooses between reading a key and writing it and whose string
 * carries the value in or out. A table of small files pins down how a key is matched and how an
 * entry is replaced or appended. The tests after it cover the file itself: missing, unreadable,
 * linked, too large or read-only, and what SaveSettings puts in it. Each arranges the file first,
 * then compares the result, the value, the bytes left and the message boxes collected by the host.
 */
#include "support/AppFixture.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace std::string_literals;

// The whole text of the box. It is the same for a failed write and for a write that would outgrow
// the size limit, although it speaks of reading.
const char kOpenFailed[] = "Не могу открыть файл Zelkor.ini для чтения";

// One call on one file. The file contents are std::string and not char pointers because they may
// hold a NUL byte, as BinaryBytesKept does. For a read, strAfter repeats strBefore, since reading
// must not change the file.
struct SettingsCase {
    const char* pszName;
    std::string strBefore;
    const char* pszKey;
    const char* pszValue; // written when bWrite, else the value expected from the read
    int bWrite;
    // 1 when the key was found or the value written, 0 when a read finds no such key.
    int nResult;
    std::string strAfter;
};

class SettingsTable : public CAppDirTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTable, ReadsAndWritesByteForByte) {
    const SettingsCase& c = GetParam();
    WriteIni(c.strBefore);
    // The marker tells a key that is absent from one whose value is empty: ValueToEndOfFile must
    // set the string to "" and return 1, while KeyAtEndWithoutEquals must return 0 and leave
    // "untouched".
    std::string strValue = c.bWrite ? c.pszValue : "untouched";
    EXPECT_EQ(m_dlg.SettingsValue(c.pszKey, strValue, c.bWrite), c.nResult);
    if (!c.bWrite) {
        EXPECT_EQ(strValue, c.nResult ? std::string(c.pszValue) : std::string("untouched"));
    }
    EXPECT_EQ(ReadIni(), c.strAfter);
    // A key that is not found is an ordinary result, so it brings up no box.
    EXPECT_TRUE(m_host.m_boxes.empty());
}

// The rows fix the matching rules as they are. A key counts wherever its letters and "=" stand
// together, even inside a longer key or another value, and the first match wins. A character that
// breaks a match is not tried again as a new start: in "pptype=1" the second p breaks the match
// begun by the first, so ptype is missed. An append puts CR LF before the new entry unless the
// file is empty, so a file already ending in CR LF gains a blank line.
const SettingsCase kCases[] = {
    {"WriteToEmptyFile", "", "ptype", "012", 1, 1, "ptype=012"},
    {"AppendAfterEntry", "ptype=012", "hex_pass", "C:\\a b.hex", 1, 1, "ptype=012\r\nhex_pass=C:\\a b.hex"},
    {"ReplaceFirstLonger", "ptype=012\r\nhex_pass=x.hex", "ptype", "12345", 1, 1,
     "ptype=12345\r\nhex_pass=x.hex"},
    {"ReplaceFirstShorter", "ptype=012\r\nhex_pass=x.hex", "ptype", "1", 1, 1, "ptype=1\r\nhex_pass=x.hex"},
    {"ReplaceLastEntry", "ptype=012\r\nhex_pass=long/old/path.hex", "hex_pass", "n.hex", 1, 1,
     "ptype=012\r\nhex_pass=n.hex"},
    {"ReplaceWithEmpty", "ptype=012\r\nhex_pass=x", "ptype", "", 1, 1, "ptype=\r\nhex_pass=x"},
    {"ReadStopsAtCr", "ptype=012\r\n", "ptype", "012", 0, 1, "ptype=012\r\n"},
    {"AppendAfterTrailingCrLf", "ptype=012\r\n", "hex_pass", "p", 1, 1, "ptype=012\r\n\r\nhex_pass=p"},
    // Lines an editor ended with an LF alone: each value ends there, and a value replaced before
    // such an LF gets a CR LF instead; everything else stays as it was.
    {"LfEndsValue", "ptype=012\nhex_pass=x\n", "ptype", "012", 0, 1, "ptype=012\nhex_pass=x\n"},
    {"ReadAfterLfLine", "ptype=012\nhex_pass=x\n", "hex_pass", "x", 0, 1, "ptype=012\nhex_pass=x\n"},
    {"ReplaceBeforeLfKeepsNextEntry", "ptype=012\nhex_pass=/a/b.hex", "ptype", "084", 1, 1,
     "ptype=084\r\nhex_pass=/a/b.hex"},
    {"ReplaceLastBeforeLf", "ptype=012\nhex_pass=x\n", "hex_pass", "n.hex", 1, 1,
     "ptype=012\nhex_pass=n.hex\r\n"},
    {"ReplaceBetweenLfLines", "com1=/dev/a\nhex_pass=x\ncom2=/dev/b\n", "hex_pass", "y", 1, 1,
     "com1=/dev/a\nhex_pass=y\r\ncom2=/dev/b\n"},
    {"ReplaceBeforeCrLfKeepsLfLines", "ptype=012\r\nhex_pass=x\ncom1=/dev/a", "ptype", "7", 1, 1,
     "ptype=7\r\nhex_pass=x\ncom1=/dev/a"},
    {"AppendAfterLfLine", "com1=/dev/a\n", "ptype", "001", 1, 1, "com1=/dev/a\n\r\nptype=001"},
    {"BlanksAroundEqualsNotFound", "ptype = 5", "ptype", "", 0, 0, "ptype = 5"},
    {"BlanksAroundEqualsAppends", "ptype = 5", "ptype", "7", 1, 1, "ptype = 5\r\nptype=7"},
    {"MatchInsideLongerKey", "xptype=3\r\nptype=7", "ptype", "3", 0, 1, "xptype=3\r\nptype=7"},
    {"BrokenMatchNotRetried", "pptype=1", "ptype", "", 0, 0, "pptype=1"},
    {"BrokenMatchFindsLaterEntry", "pptype=1\r\nptype=2", "ptype", "2", 0, 1, "pptype=1\r\nptype=2"},
    {"KeyInsideOtherValue", "hex_pass=/ptype=9/a.hex\r\nptype=1", "ptype", "9/a.hex", 0, 1,
     "hex_pass=/ptype=9/a.hex\r\nptype=1"},
    {"ReplaceInsideOtherValue", "hex_pass=/ptype=9\r\nptype=1", "ptype", "5", 1, 1,
     "hex_pass=/ptype=5\r\nptype=1"},
    {"KeyAtEndWithoutEquals", "ptype", "ptype", "", 0, 0, "ptype"},
    {"ValueToEndOfFile", "ptype=", "ptype", "", 0, 1, "ptype="},
    {"BinaryBytesKept", "a=\x00\xFF\r\nptype=1"s, "ptype", "22", 1, 1, "a=\x00\xFF\r\nptype=22"s},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Bytes, SettingsTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.pszName); });

using Settings = CAppDirTest;

TEST_F(Settings, ReadOfMissingFileCreatesItEmpty) {
    std::string strValue = "keep";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 0);
    EXPECT_EQ(strValue, "keep");
    ASSERT_TRUE(std::filesystem::exists(IniPath()));
    EXPECT_EQ(std::filesystem::file_size(IniPath()), 0u);
}

// Read-only, as the console keeps Zelkor.ini unless asked: a missing file stays missing, a file
// there is read, and writes are taken and forgotten; a file that cannot be read still says so.
TEST_F(Settings, ReadOnlyReadsWhatIsThereAndWritesNothing) {
    m_dlg.m_bSettingsReadOnly = true;
    std::string strValue = "keep";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 0);
    // The write reports success though no file appears, so callers need not know about the
    // read-only mode.
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 1);
    m_dlg.SaveSettings();
    EXPECT_FALSE(std::filesystem::exists(IniPath()));

    WriteIni("ptype=012\r\ncom1=/dev/x");
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 1);
    EXPECT_EQ(strValue, "012");
    strValue = "099";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 1);
    EXPECT_EQ(m_dlg.WritePortSetting("com1", "/dev/y"), 1);
    EXPECT_EQ(ReadIni(), "ptype=012\r\ncom1=/dev/x");
    EXPECT_TRUE(m_host.m_boxes.empty());

    // A directory in the file's place exists but cannot be read, unlike the missing file above,
    // which passed without a box.
    std::filesystem::remove(IniPath());
    std::filesystem::create_directory(IniPath());
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 0);
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{kOpenFailed});
}

TEST_F(Settings, OpenFailureShowsBoxInBothModes) {
    // A directory where the file should be cannot be opened for reading and writing.
    std::filesystem::create_directory(IniPath());
    std::string strValue = "v";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 0);
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 0);
    ASSERT_EQ(m_host.m_boxes.size(), 2u);
    for (const auto& box : m_host.m_boxes) {
        EXPECT_EQ(box.strText, kOpenFailed);
        EXPECT_EQ(box.nType, kBoxOk);
    }
    EXPECT_EQ(strValue, "v");
}

TEST_F(Settings, MissingDirectoryShowsBox) {
    // A missing file is created, but missing directories above it are not.
    m_dlg.m_szAppDir = (m_dir / "no" / "such").string();
    std::string strValue;
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 0);
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{kOpenFailed});
}

TEST_F(Settings, WriteReplacesFileAndKeepsItsMode) {
    WriteIni("ptype=001");
    // An unusual mode, so that a new file created with default permissions would be noticed.
    ASSERT_EQ(chmod(IniPath().c_str(), 0640), 0);
    struct stat stBefore;
    ASSERT_EQ(stat(IniPath().c_str(), &stBefore), 0);

    std::string strValue = "002";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 1);

    struct stat stAfter;
    ASSERT_EQ(stat(IniPath().c_str(), &stAfter), 0);
    // A new file took the old one's place in one rename; no temporary file is left behind.
    EXPECT_NE(stAfter.st_ino, stBefore.st_ino);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(stAfter.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadIni(), "ptype=002");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

// A rename onto the link's own name would turn the link into a regular file and leave the target
// old, so the write has to follow the link first.
TEST_F(Settings, WriteThroughSymlinkReplacesItsTarget) {
    std::filesystem::create_directory(m_dir / "real");
    std::ofstream(m_dir / "real" / "z.ini", std::ios::binary) << "ptype=001";
    std::filesystem::create_symlink(m_dir / "real" / "z.ini", IniPath());
    std::string strValue = "002";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
    EXPECT_EQ(ReadIni(), "ptype=002");
}

TEST_F(Settings, ReadNeverRewritesFile) {
    WriteIni("ptype=001\r\nhex_pass=a");
    struct stat stBefore;
    ASSERT_EQ(stat(IniPath().c_str(), &stBefore), 0);
    std::string strValue;
    EXPECT_EQ(m_dlg.SettingsValue("hex_pass", strValue, 0), 1);
    EXPECT_EQ(m_dlg.SettingsValue("nothere", strValue, 0), 0);
    struct stat stAfter;
    ASSERT_EQ(stat(IniPath().c_str(), &stAfter), 0);
    // A write puts a new file in place, so an unchanged inode shows that neither the found key nor
    // the missing one caused a write.
    EXPECT_EQ(stAfter.st_ino, stBefore.st_ino);
    EXPECT_EQ(ReadIni(), "ptype=001\r\nhex_pass=a");
}

// Only a regular file of at most 1 MiB is a settings file: a FIFO would wait for a writer for
// good and /dev/zero never ends. Each gets the settings box, in both modes, and is left alone;
// a port key is not found there, without a box.
TEST_F(Settings, RefusesWhatIsNotASmallRegularFile) {
    const std::string strBig(size_t{2} << 20, 'x');
    const struct {
        const char* pszName;
        // Returns nothing, so a failed ASSERT inside leaves only this function and the loop goes
        // on.
        std::function<void(const std::filesystem::path&)> fnMake;
    } cases[] = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"2 MiB",
         [&](const std::filesystem::path& p) {
             // The key stands at the very start, so reading just the first part of the file and
             // finding it there would fail the test.
             std::ofstream(p, std::ios::binary) << "ptype=001\r\n" << strBig;
         }},
        {"1 MiB and a byte",
         [](const std::filesystem::path& p) {
             // "ptype=001" is 9 bytes and the filling 1048576 - 8, together 1048577: one byte over
             // the limit.
             std::ofstream(p, std::ios::binary) << "ptype=001" << std::string((size_t{1} << 20) - 8, 'x');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Removes the link itself, not what it points to, and does nothing if there is no file
        // yet.
        std::filesystem::remove(IniPath());
        c.fnMake(IniPath());
        struct stat stBefore;
        // lstat looks at the link and not at /dev/zero, so a link replaced by a file would show as
        // another inode.
        ASSERT_EQ(lstat(IniPath().c_str(), &stBefore), 0);
        m_host.m_boxes.clear();
        std::string strValue = "keep";
        EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 0);
        EXPECT_EQ(strValue, "keep");
        strValue = "002";
        EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 0);
        EXPECT_EQ(m_host.BoxTexts(), (std::vector<std::string>{kOpenFailed, kOpenFailed}));
        EXPECT_EQ(m_dlg.ReadPortSetting("com1", strValue), 0);
        EXPECT_EQ(m_dlg.WritePortSetting("com1", "/dev/x"), 0);
        struct stat stAfter;
        ASSERT_EQ(lstat(IniPath().c_str(), &stAfter), 0);
        EXPECT_EQ(stAfter.st_ino, stBefore.st_ino);
        EXPECT_EQ(stAfter.st_size, stBefore.st_size);
    }
}

TEST_F(Settings, FileOfExactly1MiBIsReadButNotGrown) {
    // The text before the filling is 13 bytes long, which brings the file to exactly 1048576.
    const std::string strFile = "ptype=001\r\nx=" + std::string((size_t{1} << 20) - 13, 'x');
    ASSERT_EQ(strFile.size(), size_t{1} << 20);
    WriteIni(strFile);
    std::string strValue;
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 1);
    EXPECT_EQ(strValue, "001");
    strValue = "002";
    // "002" is as long as "001", so the file stays at the limit and the write is accepted.
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 1);
    EXPECT_TRUE(m_host.m_boxes.empty());
    // A longer value would take the file past the limit, and the next run could not read it.
    strValue = "0003";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 0);
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{kOpenFailed});
    // The refused write left the earlier value standing. Only the first entry with its CR LF, 11
    // bytes, is compared.
    EXPECT_EQ(ReadIni().substr(0, 11), "ptype=002\r\n");
}

TEST_F(Settings, PathWithLineBreakIsNotSaved) {
    WriteIni("ptype=001\r\nhex_pass=old.hex");
    m_dlg.m_nChipIndex = 2;
    // A break in the middle or at the end would cut the stored value short or start a stray line.
    // Only the path is held back: the chip is still saved, as ptype=002.
    for (const char* pszPath : {"new\nline.hex", "new\rline.hex", "a.hex\r\n"}) {
        m_host.m_texts[IDC_HEX_EDIT] = pszPath;
        m_dlg.SaveSettings();
        EXPECT_EQ(ReadIni(), "ptype=002\r\nhex_pass=old.hex");
    }
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(Settings, SaveWritesChipAndPath) {
    // The index is padded with zeros to three digits: 7 is stored as 007, 169 as it is.
    m_dlg.m_nChipIndex = 7;
    m_host.m_texts[IDC_HEX_EDIT] = "/home/u/my files/a.hex";
    m_dlg.SaveSettings();
    EXPECT_EQ(ReadIni(), "ptype=007\r\nhex_pass=/home/u/my files/a.hex");

    m_dlg.m_nChipIndex = 169;
    m_host.m_texts[IDC_HEX_EDIT] = "b.hex";
    m_dlg.SaveSettings();
    EXPECT_EQ(ReadIni(), "ptype=169\r\nhex_pass=b.hex");
}

TEST_F(Settings, SaveKeepsStoredPathWhenEditEmpty) {
    WriteIni("ptype=001\r\nhex_pass=old.hex");
    // With this index SaveSettings leaves ptype alone, just as an empty edit leaves hex_pass
    // alone.
    m_dlg.m_nChipIndex = 0xFFFF;
    m_host.m_texts[IDC_HEX_EDIT] = "";
    m_dlg.SaveSettings();
    EXPECT_EQ(ReadIni(), "ptype=001\r\nhex_pass=old.hex");
}

TEST_F(Settings, SaveWithNothingToSaveDoesNotOpenFile) {
    m_dlg.m_nChipIndex = 0xFFFF;
    m_dlg.SaveSettings();
    // Even a read would have created the missing file, so its absence shows that the file was not
    // touched.
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    EXPECT_TRUE(m_host.m_boxes.empty());
}

} // namespace
