// zelkor-cli on the built-in simulator where every cell has something to report (a full file
// against a blank chip, a full chip blank-checked, cells that do not program): boxes answered
// without asking show the first --max-reports reports once each, one line counts the rest by
// memory, and the outcome line names that count.
#include "support/CliRun.h"
#include "support/HexFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/PtyPair.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

namespace {

size_t Count(const std::string& strText, const std::string& strPart) {
    size_t n = 0;
    for (size_t nAt = strText.find(strPart); nAt != std::string::npos; nAt = strText.find(strPart, nAt + 1))
        ++n;
    return n;
}

class CliFloods : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        // The whole program memory of a PIC16F84A, no word of it erased (0x3FFF).
        std::vector<CHexRecord> records;
        for (int nAddr = 0; nAddr < 0x800; nAddr += 16) {
            CHexRecord rec{static_cast<WORD>(nAddr), 0, {}};
            for (int i = 0; i < 16; i += 2)
                rec.data.insert(rec.data.end(), {static_cast<BYTE>((nAddr + i) / 2), 0x20});
            records.push_back(rec);
        }
        WriteHexFile(m_temp / "full.hex", records);
    }
    CCliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"-p", "sim", "--sim-state", "chip.sim", "--no-settings", "-c", "PIC16F84A",
                                   "-f", "full.hex"});
        return RunZelkorCli(args, m_temp.Path());
    }

    CTempDir m_temp{"zelkor-floods"};
};

const char kBox[] = "[OK*] [Cancel] -> OK\n";

TEST_F(CliFloods, ReportsBeyondTheLimitAreCountedOnOneLine) {
    struct Case {
        std::vector<std::string> args;
        size_t nShown;
    };
    // With --yes, and without a terminal (the report's default button is OK).
    const Case cases[] = {{{"-y", "verify"}, 10},
                          {{"--max-reports", "3", "verify"}, 3},
                          {{"-y", "--max-reports=0", "verify"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CCliResult verify = Run(c.args);
        EXPECT_EQ(verify.nExit, 1) << verify.strErr;
        EXPECT_EQ(Count(verify.strOut, kBox), c.nShown) << verify.strOut;
        const std::string strLine = "1024 mismatches in program memory 0x0000-0x07FE\n";
        EXPECT_EQ(Count(verify.strOut, strLine), 1u) << verify.strOut;
        EXPECT_EQ(Count(verify.strOut, "Не совпадают данные!"), c.nShown) << verify.strOut;
        // Each mismatch shown once: its status text is not repeated by its box.
        if (c.nShown > 0) {
            EXPECT_EQ(Count(verify.strOut, "Адрес (в HEX файле):  0x0\n"), 1u) << verify.strOut;
        }
        EXPECT_EQ(verify.strErr, "zelkor-cli: verify done with exceptions: " + strLine) << verify.strErr;
        EXPECT_LT(verify.strOut.size(), 4000u) << "not 1024 reports";
    }
}

TEST_F(CliFloods, ProgrammingAndBlankCheckReportsFollowTheSameRule) {
    // Two cells that do not program: fewer than the limit, each shown once, no counting line.
    const CCliResult stuck = Run({"-y", "--sim-stuck", "0x10,0x20", "program"});
    EXPECT_EQ(stuck.nExit, 1) << stuck.strOut << stuck.strErr;
    EXPECT_EQ(Count(stuck.strOut, "Неудается запрограммировать ячейку!"), 2u) << stuck.strOut;
    EXPECT_EQ(Count(stuck.strOut, "Адрес (в HEX файле):  0x10\n"), 3u) << "program, Vddmin, Vddmax";
    EXPECT_EQ(Count(stuck.strOut, " in program memory "), 0u) << stuck.strOut;
    EXPECT_EQ(stuck.strErr,
              "zelkor-cli: program done with exceptions: 2 cells not programmed in program memory "
              "0x0010-0x0020, 4 mismatches in program memory 0x0010-0x0020\n");

    // The chip now holds the file but the two cells: every other word is reported as not blank.
    const CCliResult blank = Run({"-y", "--max-reports", "2", "blank"});
    EXPECT_EQ(blank.nExit, 1) << blank.strOut << blank.strErr;
    EXPECT_EQ(Count(blank.strOut, "В памяти программ по адресу 0x"), 2u) << blank.strOut;
    EXPECT_EQ(Count(blank.strOut, "1022 cells not blank in program memory 0x0000-0x03FF\n"), 1u)
        << blank.strOut;
    EXPECT_EQ(blank.strErr,
              "zelkor-cli: blank failed: 1022 cells not blank in program memory 0x0000-0x03FF\n");
}

// batch shows no report (every box takes OK); the unit's line names their count.
TEST_F(CliFloods, BatchUnitLineCountsTheReports) {
    const CCliResult batch =
        RunZelkorCli({"batch", "-p", "sim", "-c", "PIC16F84A", "-f", "full.hex", "--repeat", "1", "verify"},
                     m_temp.Path());
    EXPECT_EQ(batch.nExit, 1) << batch.strOut << batch.strErr;
    EXPECT_NE(
        batch.strOut.find("sim#1: done_with_exceptions: 1024 mismatches in program memory 0x0000-0x07FE\n"),
        std::string::npos)
        << batch.strOut;
}

#ifndef _WIN32
// On a terminal, without --yes or --no, every report still asks, whatever the limit.
TEST_F(CliFloods, OnATerminalEveryReportAsks) {
    WriteHexFile(m_temp / "three.hex", {{0, 0, {0x00, 0x20, 0x01, 0x20, 0x02, 0x20}}});
    CPtyPair terminal;
    ASSERT_TRUE(terminal.IsOpen());
    ASSERT_TRUE(terminal.WriteMaster({'o', 'k', '\n', 'o', 'k', '\n', 'o', 'k', '\n'}));
    std::vector<std::string> args{ZELKOR_CLI_PATH, "-p", "sim",       "--no-settings", "-c",
                                  "PIC16F84A",     "-f", "three.hex", "--max-reports", "1",
                                  "verify"};
    std::vector<char*> argv;
    for (std::string& str : args)
        argv.push_back(str.data());
    argv.push_back(nullptr);
    const std::string strOut = m_temp / "out.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdOut < 0 || chdir(m_temp.Path().c_str()) != 0)
            _exit(127);
        dup2(terminal.m_nSlaveFd, 0);
        dup2(fdOut, 1);
        dup2(fdOut, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    std::ifstream in(strOut, std::ios::binary);
    const std::string strText((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << strText;
    EXPECT_EQ(Count(strText, "ok/cancel? "), 3u) << strText;
    EXPECT_EQ(Count(strText, "Не совпадают данные!"), 3u) << strText;
    // No counting line on the output; the outcome line names the three.
    EXPECT_EQ(Count(strText, "\n3 mismatches in "), 0u) << strText;
    EXPECT_EQ(Count(strText, "exceptions: 3 mismatches in program memory 0x0000-0x0004\n"), 1u) << strText;
}
#endif

} // namespace
