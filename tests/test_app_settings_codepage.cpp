// The text of the settings values: Windows-1251 in the file on Windows, as existing installations
// write it, with UTF-8 where that code page falls short; UTF-8 unchanged on POSIX. And zelkor-cli
// finding its HEX file through a Windows-1251 hex_pass with Cyrillic letters.
#include "support/AppFixture.h"
#include "support/CliRun.h"

#include <filesystem>

namespace {

#ifdef _WIN32
constexpr bool kCodePage = true;
#else
constexpr bool kCodePage = false;
#endif

// "C:\Прошивки\файл.hex" in Windows-1251 and in UTF-8.
const char k1251Path[] = "C:\\\xCF\xF0\xEE\xF8\xE8\xE2\xEA\xE8\\\xF4\xE0\xE9\xEB.hex";
const char kUtf8Path[] = "C:\\Прошивки\\файл.hex";

struct CodePageCase {
    const char* pszName;
    const char* pszValue;  // the value inside the program (UTF-8)
    const char* pszStored; // the bytes the file holds for it on Windows
};

// Each value is written into the file and read back; a file holding the stored bytes reads as the value.
const CodePageCase kCases[] = {
    {"CyrillicIn1251", kUtf8Path, k1251Path},
    {"AsciiAsItIs", "C:\\fw\\a b.hex", "C:\\fw\\a b.hex"},
    // Greek is not in Windows-1251: the path is kept in UTF-8.
    {"OutsideTheCodePageInUtf8", "C:\\Αρχεία\\α.hex", "C:\\Αρχεία\\α.hex"},
    // "Сё" in Windows-1251 is D1 B8, which is valid UTF-8 of another letter: kept in UTF-8 too.
    {"CodePageFormThatLooksLikeUtf8InUtf8", "C:\\Сё\\x.hex", "C:\\Сё\\x.hex"},
};

void PrintTo(const CodePageCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class SettingsCodePage : public CAppDirTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(SettingsCodePage, ValueIsStoredInTheFilesTextAndReadBack) {
    const CodePageCase& c = GetParam();
    const std::string strStored = kCodePage ? c.pszStored : c.pszValue;
    std::string strValue = c.pszValue;
    ASSERT_EQ(m_dlg.SettingsValue("hex_pass", strValue, 1), 1);
    EXPECT_EQ(ReadIni(), "hex_pass=" + strStored);

    WriteIni("ptype=084\r\nhex_pass=" + strStored);
    std::string strRead;
    ASSERT_EQ(m_dlg.SettingsValue("hex_pass", strRead, 0), 1);
    EXPECT_EQ(strRead, c.pszValue);
    EXPECT_TRUE(m_host.m_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsCodePage, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.pszName); });

TEST_F(CAppDirTest, ValueInUtf8ReadsAsUtf8) {
    // As an editor or a path outside the code page leaves it: UTF-8 on every system.
    WriteIni(std::string("hex_pass=") + kUtf8Path);
    std::string strRead;
    ASSERT_EQ(m_dlg.SettingsValue("hex_pass", strRead, 0), 1);
    EXPECT_EQ(strRead, kUtf8Path);
}

TEST_F(CAppDirTest, CliFindsTheHexFileOfACyrillicPathInTheSettingsAndKeepsItsBytes) {
    // The folder "Прошивки" with "файл.hex" in it, named in Zelkor.ini as this system stores it.
    const std::string strFolder = (m_dir / "x").string();
    const std::string strDir = strFolder.substr(0, strFolder.size() - 1);
    std::filesystem::create_directory(PathFromUtf8(strDir + "Прошивки"));
    std::filesystem::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex",
                               PathFromUtf8(strDir + "Прошивки" + (kCodePage ? "\\" : "/") + "файл.hex"));
    const std::string strStored = kCodePage
                                      ? strDir + "\xCF\xF0\xEE\xF8\xE8\xE2\xEA\xE8\\\xF4\xE0\xE9\xEB.hex"
                                      : strDir + "Прошивки/файл.hex";
    const std::string strIni = "ptype=084\r\nhex_pass=" + strStored;
    WriteIni(strIni);

    const CCliResult r = RunZelkorCli({"-p", "sim", "-y", "program"}, m_dir.string());
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find("HEX файл успешно загружен"), std::string::npos) << r.strOut;
    // Saved again at the end, the path keeps its bytes: older installations read the file still.
    EXPECT_EQ(ReadIni(), strIni);
}

} // namespace
