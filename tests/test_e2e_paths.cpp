// Every option of zelkor-cli that names a file, given a path of Cyrillic letters, blanks and letters
// that the Windows-1251 code page lacks (ű, 日本), and a working folder of the same kind: each file
// is read or written where the path says, whole, with nothing left beside it. Run by both builds;
// under Wine it shows that no path passes through the ANSI code page on the way to a file.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, to show that no temporary stayed behind.
std::vector<std::string> NamesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
        names.push_back(Utf8FromPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

class E2ePaths : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        ASSERT_TRUE(fs::create_directories(PathFromUtf8(m_strWork + "/" + kFolder)));
        fs::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex", In(kHex));
    }
    // A path below the working folder, as the program is given it (relative).
    static std::string Rel(const std::string& strName) { return std::string(kFolder) + "/" + strName; }
    // The same file for the test's own calls.
    fs::path In(const std::string& strName) const { return PathFromUtf8(m_strWork + "/" + Rel(strName)); }
    CCliResult Run(std::vector<std::string> args) const { return RunZelkorCli(args, m_strWork); }
    CCliResult OnSim(const std::string& strCommand, std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"-p", "sim", "--sim-state", Rel(kState), "-c", "PIC16F84A", "-y"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(strCommand);
        return Run(args);
    }

    static constexpr const char* kFolder = "Прошивки ű 日本";
    static constexpr const char* kHex = "файл прошивки ű.hex";
    static constexpr const char* kState = "сим 日本.hex";
    CTempDir m_temp{"zelkor-paths"};
    const std::string m_strWork = m_temp / "Рабочая папка ű 日本";
};

TEST_F(E2ePaths, HexSimStateAndSettingsKeepTheirPathsFromRunToRun) {
    const CCliResult program = OnSim("program", {"--save-settings", "-f", Rel(kHex)});
    ASSERT_EQ(program.nExit, 0) << program.strOut << program.strErr;
    EXPECT_NE(ReadFile(In(kState)).find(":00000001FF"), std::string::npos)
        << "the simulated chip was not kept";
    // Zelkor.ini of the working folder keeps the HEX path (in UTF-8: the code page lacks ű).
    const std::string strIni = ReadFile(PathFromUtf8(m_strWork + "/Zelkor.ini"));
    EXPECT_NE(strIni.find("hex_pass=" + Rel(kHex)), std::string::npos) << strIni;

    // The next run takes the chip and the file from there, names them with -v, and finds the chip
    // programmed.
    const CCliResult verify = Run({"-v", "-p", "sim", "--sim-state", Rel(kState), "-y", "verify"});
    EXPECT_EQ(verify.nExit, 0) << verify.strOut << verify.strErr;
    EXPECT_NE(verify.strErr.find("Zelkor.ini: chip 084 (PIC16F84A)"), std::string::npos) << verify.strErr;
    EXPECT_NE(verify.strErr.find("Zelkor.ini: HEX file " + Rel(kHex) + "\n"), std::string::npos)
        << verify.strErr;

    // A settings file of its own name.
    const CCliResult own =
        OnSim("verify", {"--save-settings", "--settings", Rel("настройки ű.ini"), "-f", Rel(kHex)});
    EXPECT_EQ(own.nExit, 0) << own.strOut << own.strErr;
    EXPECT_NE(ReadFile(In("настройки ű.ini")).find("hex_pass=" + Rel(kHex)), std::string::npos);
}

TEST_F(E2ePaths, ReadWritesEveryOutputWhereItsPathSays) {
    ASSERT_EQ(OnSim("program", {"--no-settings", "-f", Rel(kHex)}).nExit, 0);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> written; // below the folder
        const char* pszStart;             // the first bytes of the first file
    };
    const Case kCases[] = {
        {{"-o", Rel("отчёт ű 日本.txt")}, {"отчёт ű 日本.txt"}, "00000 "},
        {{"--format", "hex", "-o", Rel("образ ű.hex")}, {"образ ű.hex"}, ":"},
        {{"--decode", "-o", Rel("отчёт 2.txt")}, {"отчёт 2.txt", "отчёт 2-config.txt"}, "00000 "},
        {{"--trace", Rel("трасса 日本.txt"), "-o", Rel("отчёт 3.txt")},
         {"трасса 日本.txt", "отчёт 3.txt"},
         "> "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.written.front());
        std::vector<std::string> args = {"--no-settings"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CCliResult read = OnSim("read", args);
        EXPECT_EQ(read.nExit, 0) << read.strOut << read.strErr;
        for (const std::string& strName : c.written)
            EXPECT_TRUE(fs::is_regular_file(In(strName))) << strName;
        EXPECT_EQ(ReadFile(In(c.written.front())).rfind(c.pszStart, 0), 0u);
    }
    for (const std::string& strName : NamesIn(PathFromUtf8(m_strWork + "/" + kFolder)))
        EXPECT_EQ(strName.find(".part"), std::string::npos) << strName;
}

TEST_F(E2ePaths, CheckDecodeAndBatchReadTheirFiles) {
    const CCliResult check = Run({"check", "-c", "PIC16F84A", "-f", Rel(kHex)});
    EXPECT_EQ(check.nExit, 0) << check.strOut << check.strErr;
    const CCliResult decode = Run({"decode", "-c", "PIC16F84A", "-f", Rel(kHex)});
    EXPECT_EQ(decode.nExit, 0) << decode.strOut << decode.strErr;

    const CCliResult batch = Run({"batch", "-p", "sim", "-c", "PIC16F84A", "-f", Rel(kHex), "--serial",
                                  "0x4200:100", "--serial-file", Rel("номер ű.txt"), "--log",
                                  Rel("журнал 日本.log"), "--sim-state", Rel("блок ű"), "program"});
    EXPECT_EQ(batch.nExit, 0) << batch.strOut << batch.strErr;
    EXPECT_NE(ReadFile(In("журнал 日本.log")).find("\"serial\""), std::string::npos);
    EXPECT_FALSE(ReadFile(In("номер ű.txt")).empty());
    EXPECT_TRUE(fs::is_regular_file(In("блок ű1.hex")));
}

} // namespace
