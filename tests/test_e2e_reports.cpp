// zelkor-cli on the built-in simulator with a HEX file whose folder and name hold Cyrillic letters
// and blanks: program, verify and read, with Read.txt compared byte for byte with the report the
// Linux build wrote for the same chip (tests/fixtures/e2e/*.read.txt). Run by both builds, this
// shows that the Windows build writes the same report.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ReportCase {
    const char* pszChip;
    const char* pszHex;    // below tests/fixtures/e2e
    const char* pszReport; // the Linux build's Read.txt, below tests/fixtures/e2e
    const char* pszLoaded; // the final text of the program command
};

const ReportCase kCases[] = {
    {"PIC16F84A", "pic16f84a.hex", "pic16f84a.read.txt",
     "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК\n"},
    {"PIC18F452", "pic18f452.hex", "pic18f452.read.txt", "HEX файл успешно загружен\n\nПроверка:     ОК\n"},
};

bool EndsWith(const std::string& str, const std::string& strTail) {
    return str.size() >= strTail.size() &&
           str.compare(str.size() - strTail.size(), strTail.size(), strTail) == 0;
}

TEST(E2eReports, CyrillicHexPathProgramsVerifiesAndReadsTheSameReport) {
    for (const ReportCase& c : kCases) {
        SCOPED_TRACE(c.pszChip);
        CTempDir temp("zelkor-reports");
        ASSERT_TRUE(temp.IsValid());
        const std::string strFolder = "Прошивки и отчёты", strHex = strFolder + "/файл прошивки.hex";
        std::filesystem::create_directory(PathFromUtf8(temp / strFolder));
        std::filesystem::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/" + c.pszHex,
                                   PathFromUtf8(temp / strHex));
        auto run = [&](const std::string& strCommand) {
            return RunZelkorCli({"--port", "sim", "--sim-state", "chip.sim", "--no-settings", "-c", c.pszChip,
                                 "-f", strHex, "-y", strCommand},
                                temp.Path());
        };

        const CCliResult program = run("program");
        EXPECT_EQ(program.nExit, 0) << program.strOut << program.strErr;
        EXPECT_TRUE(EndsWith(program.strOut, c.pszLoaded)) << program.strOut;
        const CCliResult verify = run("verify");
        EXPECT_EQ(verify.nExit, 0) << verify.strOut << verify.strErr;
        EXPECT_TRUE(EndsWith(verify.strOut, "Данные в HEX файле и памяти МК совпадают.\n")) << verify.strOut;
        const CCliResult read = run("read");
        EXPECT_EQ(read.nExit, 0) << read.strOut << read.strErr;

        const std::string strReport = ReadFile(temp / "Read.txt");
        const std::string strExpected = ReadFile(std::string(ZELKOR_FIXTURES) + "/e2e/" + c.pszReport);
        ASSERT_FALSE(strExpected.empty());
        EXPECT_EQ(strReport.size(), strExpected.size());
        EXPECT_TRUE(strReport == strExpected) << "Read.txt differs from " << c.pszReport;
    }
}

} // namespace
