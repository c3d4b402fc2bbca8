// zelkor-cli end to end on the built-in simulator: exit status, the boxes' answers, the fault
// settings, the trace and the state file.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

class CliSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    std::string Path(const char* pszName) const { return m_strDir + "/" + pszName; }
    std::string ReadText(const char* pszName) const {
        std::ifstream in(Path(pszName), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    CCliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "sim"});
        return RunZelkorCli(args, m_strDir);
    }
    CTempDir m_temp{"zelkor-clisim"};
    const std::string m_strDir = m_temp.Path();
};

const char* const kConfirmCFG =
    "При выполнении этой операции содержимое памяти программ, ID и CFG будет стерто!\n";
const char* const kDoneCFG = "Операция стирания памяти МК завершена.\n[OK*] -> OK\n";

TEST_F(CliSim, EveryEraseButtonOfEachFamilyCompletes) {
    struct Case {
        const char* pszChip;
        const char* pszCommand;
    };
    const Case cases[] = {
        {"PIC16F84A", "erase-pm"}, {"PIC16F84A", "erase-dm"}, {"PIC16F877A", "erase-cfg"},
        {"PIC16F74", "erase-cfg"}, {"PIC18F452", "erase-dm"}, {"PIC18F452", "erase-cfg"},
        {"MKW 1Kx16", "erase-dm"},
    };
    for (const Case& c : cases) {
        const CCliResult r = Run({"-c", c.pszChip, "-y", c.pszCommand});
        EXPECT_EQ(r.nExit, 0) << c.pszChip << " " << c.pszCommand << "\n" << r.strOut << r.strErr;
        EXPECT_NE(r.strOut.find("завершена.\n[OK*] -> OK\n"), std::string::npos) << r.strOut;
    }
}

TEST_F(CliSim, Pic18EraseOptionsAndTraceOfTheExchanges) {
    const CCliResult r =
        Run({"-c", "PIC18F452", "-y", "--erase-options", "boot,2", "--trace", Path("t.txt"), "erase-pm"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find("Опции стирания ПП: [Bootblock] [Panel 2] -> OK\n"), std::string::npos)
        << r.strOut;
    // Two exchanges; the replies to 0x01 and 0x08 are the box's own business.
    const std::string strSetup =
        "> 01\n< [0-9A-F]{2}\n> 00\n< [89A-F][0-9A-F]\n> 02\n> 00\n> B0\n> 00\n> 00\n"
        "> 00\n< B0\n";
    const std::regex expected(strSetup + "> 08\n> 83\n< [0-9A-F]{2}\n" + strSetup +
                              "> 08\n> 89\n< [0-9A-F]{2}\n");
    EXPECT_TRUE(std::regex_match(ReadText("t.txt"), expected)) << ReadText("t.txt");
}

TEST_F(CliSim, SeatingQuestionTakesItsDefaultUnlessAnswered) {
    // -y answers both the confirmation and the seating question with OK.
    CCliResult r = Run({"-c", "PIC16F84A", "--sim-not-seated", "-y", "erase-cfg"});
    EXPECT_EQ(r.nExit, 0) << r.strOut;
    EXPECT_NE(r.strOut.find("Возможно неверно установлена микросхема в сокету.\n[OK] [Cancel*] -> OK\n"),
              std::string::npos)
        << r.strOut;
    // Without a terminal and without -y the confirmation already takes Cancel.
    r = Run({"-c", "PIC16F84A", "--sim-not-seated", "erase-cfg"});
    EXPECT_EQ(r.nExit, 5);
    EXPECT_EQ(r.strOut, std::string(kConfirmCFG) + "[OK] [Cancel*] -> Cancel\n");
}

TEST_F(CliSim, FaultsEndTheEraseWithTheirOwnReaction) {
    struct Case {
        std::vector<std::string> args;
        const char* pszOut; // everything after the confirmation
        int nExit;
    };
    const Case cases[] = {
        {{"-c", "PIC16F877A", "--sim-firmware", "2", "-y", "erase-cfg"},
         "Выбраный тип микроконтроллера или EEPROM данной версией прошивки программатора не поддерживается.\n"
         "[OK*] -> OK\n",
         1},
        {{"-c", "PIC16F877A", "--sim-wrong-sum", "-y", "erase-cfg"}, "", 1},
        {{"-c", "PIC16F877A", "--sim-silent-from", "1", "-y", "erase-cfg"},
         "Программатор не отвечает.\n[OK*] -> OK\n",
         4},
        {{"-c", "PIC16F877A", "--sim-silent-from", "9", "-y", "erase-cfg"},
         "Программатор не отвечает.\n[OK*] -> OK\n",
         4},
        // The old firmware serves chips with the flag.
        {{"-c", "PIC16F877", "--sim-firmware", "2", "-y", "erase-cfg"}, kDoneCFG, 0},
    };
    for (const Case& c : cases) {
        const CCliResult r = Run(c.args);
        EXPECT_EQ(r.nExit, c.nExit) << r.strOut;
        EXPECT_EQ(r.strOut, std::string(kConfirmCFG) + "[OK] [Cancel*] -> OK\n" + c.pszOut);
    }
}

TEST_F(CliSim, StateFileIsWrittenAtTheEnd) {
    const CCliResult r = Run({"-c", "PIC16F84A", "-y", "--sim-state", Path("chip.hex"), "erase-pm"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_TRUE(std::filesystem::exists(Path("chip.hex")));
    // And read back by the next run.
    EXPECT_EQ(Run({"-c", "PIC16F84A", "-y", "--sim-state", Path("chip.hex"), "erase-dm"}).nExit, 0);
}

// A small PIC16F84A program with its configuration word, and a file that differs in one word.
const char* const kHexA = ":08000000013086000328000016\r\n:02400E00F13F80\r\n:00000001FF\r\n";
const char* const kHexB = ":08000000023086000328000015\r\n:02400E00F13F80\r\n:00000001FF\r\n";

TEST_F(CliSim, OperationsJudgedByTheirFinalTexts) {
    std::ofstream(Path("a.hex"), std::ios::binary) << kHexA;
    std::ofstream(Path("b.hex"), std::ios::binary) << kHexB;
    const std::vector<std::string> chip = {"-c", "PIC16F84A", "--sim-state", Path("chip.hex")};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return Run(args);
    };

    CCliResult r = run({"blank"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    r = run({"-f", Path("a.hex"), "program"}); // the confirmation takes Cancel without a terminal
    EXPECT_EQ(r.nExit, 5) << r.strOut;
    r = run({"-f", Path("a.hex"), "-y", "program"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    r = run({"-f", Path("a.hex"), "verify"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find("Данные в HEX файле и памяти МК совпадают.\n"), std::string::npos) << r.strOut;
    // A mismatch box goes on with its default OK; the result names the exceptions, so: failure.
    r = run({"-f", Path("b.hex"), "verify"});
    EXPECT_EQ(r.nExit, 1) << r.strOut;
    r = run({"read"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    const std::vector<std::string> lines = SplitLines(r.strOut);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::filesystem::path(lines.back()).filename(), "Read.txt");
    EXPECT_TRUE(std::filesystem::exists(lines.back()));
    r = run({"blank"}); // programmed cells are reported: not blank
    EXPECT_EQ(r.nExit, 1) << r.strOut;
}

// One record of the longest legal length: programs and verifies cleanly.
TEST_F(CliSim, LongestRecordProgramsAndVerifies) {
    std::string strRecord = ":FF000000";
    unsigned nSum = 0xFF;
    for (unsigned i = 0; i < 255; ++i) {
        const unsigned by = i % 2 ? (i * 7) & 0x3F : (i * 5 + 1) & 0xFF;
        char sz[3];
        std::snprintf(sz, sizeof sz, "%02X", by);
        strRecord += sz;
        nSum += by;
    }
    char szSum[3];
    std::snprintf(szSum, sizeof szSum, "%02X", (0x100 - (nSum & 0xFF)) & 0xFF);
    std::ofstream(Path("long.hex"), std::ios::binary) << strRecord << szSum << "\r\n:00000001FF\r\n";
    const std::vector<std::string> chip = {"-c", "PIC16F84A",     "--sim-state", Path("chip.hex"),
                                           "-f", Path("long.hex")};
    std::vector<std::string> args = chip;
    args.insert(args.end(), {"-y", "program"});
    CCliResult r = Run(args);
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find("HEX файл успешно загружен\n"), std::string::npos) << r.strOut;
    args = chip;
    args.push_back("verify");
    r = Run(args);
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find("Данные в HEX файле и памяти МК совпадают.\n"), std::string::npos) << r.strOut;
}

// Two EEPROM records of one 16-byte block: neither overwrites the other, both levels verify.
TEST_F(CliSim, EepromRecordsOfOneBlockProgramCleanly) {
    std::ofstream(Path("eeprom.hex"), std::ios::binary)
        << ":0842000011002200330044000C\r\n:084208005500660077008800F4\r\n:00000001FF\r\n";
    const CCliResult r = Run({"-c", "PIC16F877A", "-f", Path("eeprom.hex"), "-y", "program"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(
        r.strOut.find("HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     "
                      "ОК\nHEX файл не содержит CFG!\n"),
        std::string::npos)
        << r.strOut;
}

TEST_F(CliSim, ReadAndProgramFaultsFailWithoutHanging) {
    std::ofstream(Path("a.hex"), std::ios::binary) << kHexA;
    struct Case {
        std::vector<std::string> args;
        const char* pszOut; // a text the output must hold
    };
    const Case cases[] = {
        // The default OK of the checksum box lets the read end, but the report is not to be trusted.
        {{"--sim-bad-checksum", "read"}, "Контрольная сумма не совпала!\n[OK*] [Cancel] -> OK\n"},
        {{"--sim-error-in-read", "5", "--sim-error-code", "4", "read"},
         "Программатор не отвечает.\n[OK*] -> OK\nОшибка 4. Ошибка приема байта (программаторм от "
         "компьютера)\n"},
        {{"--sim-error-on-chunk", "1", "--sim-error-code", "25", "-y", "-f", Path("a.hex"), "program"},
         "Программирование: Ошибка 25. EEPROM I2C не принимает управляющее слово (в течение 30мс нет ask)\n"},
        {{"--sim-weak-max", "2", "-y", "-f", Path("a.hex"), "program"}, "HEX файл загружен\n"},
        {{"--sim-stuck", "0", "-y", "-f", Path("a.hex"), "program"}, ""},
        {{"--sim-garbage", "1,3", "-y", "-f", Path("a.hex"), "program"}, ""},
        {{"--sim-garbage", "1,5", "read"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-c", "PIC16F84A"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CCliResult r = Run(args);
        EXPECT_EQ(r.nExit, 1) << r.strOut;
        EXPECT_NE(r.strOut.find(c.pszOut), std::string::npos) << r.strOut;
    }
}

// An SPI EEPROM that falls silent at the last chunk of the verification after programming: the
// console shows the time-out, never the match text of the pass it broke off.
TEST_F(CliSim, EepromSilentInTheVerificationShowsNoMatch) {
    std::ofstream(Path("e.hex"), std::ios::binary) << ":0400000011002200C9\r\n:00000001FF\r\n";
    const std::vector<std::string> args = {"-c", "SPI 256x8", "-y", "-f", Path("e.hex")};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> all = args;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // A clean load first, traced: the checksum of the verification's chunk is the third byte from
    // the end, before the 0xFF that ends the stream and the 0x01 of the closing step.
    CCliResult r = Run(with({"--trace", Path("trace.txt"), "program"}));
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    const std::vector<std::string> trace = SplitLines(ReadText("trace.txt"));
    const auto nSent =
        std::count_if(trace.begin(), trace.end(), [](const std::string& s) { return s[0] == '>'; });
    r = Run(with({"--sim-silent-from", std::to_string(nSent - 2), "program"}));
    EXPECT_EQ(r.nExit, 4) << r.strOut;
    const std::vector<std::string> lines = SplitLines(r.strOut);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Программатор не отвечает.") << r.strOut;
    EXPECT_EQ(r.strOut.find("совпадают"), std::string::npos) << r.strOut;
}

// A line that doubles one chunk reply: the run still ends "done", with the same texts, and the byte
// that no exchange took is in the trace where it was dropped and named with -v.
TEST_F(CliSim, DoubledChunkReplyIsReportedWhereItIsDropped) {
    std::ofstream(Path("e.hex"), std::ios::binary) << ":0400000011002200C9\r\n:00000001FF\r\n";
    const std::vector<std::string> args = {"-c",      "SPI 256x8",      "-y", "-f", Path("e.hex"),
                                           "--trace", Path("trace.txt")};
    std::vector<std::string> plain = args;
    plain.push_back("program");
    const CCliResult clean = Run(plain);
    ASSERT_EQ(clean.nExit, 0) << clean.strOut << clean.strErr;
    EXPECT_EQ(ReadText("trace.txt").find('!'), std::string::npos);
    // Chunk 1 is the program stream's, dropped by the set-up of the verification; chunk 2 the
    // verification's, dropped by the closing step before its reset.
    for (int nChunk : {1, 2}) {
        SCOPED_TRACE(nChunk);
        std::vector<std::string> faulty = args;
        faulty.insert(faulty.end(), {"--sim-double-done", std::to_string(nChunk), "program"});
        CCliResult r = Run(faulty);
        EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
        EXPECT_EQ(r.strOut, clean.strOut);
        EXPECT_EQ(r.strErr.find("left over"), std::string::npos) << r.strErr;
        const std::vector<std::string> trace = SplitLines(ReadText("trace.txt"));
        const auto it = std::find(trace.begin(), trace.end(), "! 85");
        ASSERT_NE(it, trace.end()) << ReadText("trace.txt");
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "! 85"), 1);
        ASSERT_TRUE(it != trace.begin() && it + 1 != trace.end());
        EXPECT_EQ(*(it - 1), "> FF");
        EXPECT_EQ(*(it + 1), "> 01");
        EXPECT_EQ(trace.back(), "< 01"); // the closing step's reply is its own

        faulty.insert(faulty.begin(), "-v");
        r = Run(faulty);
        EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
        EXPECT_NE(r.strErr.find("zelkor-cli: 1 byte from the programmer left over, dropped unread: 85\n"),
                  std::string::npos)
            << r.strErr;
    }
}

} // namespace
