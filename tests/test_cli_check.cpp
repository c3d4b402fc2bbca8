// zelkor-cli's chip names and the check command, which looks at a HEX file for a chip without a port.
#include "cli/ChipMatch.h"
#include "cli/Options.h"
#include "support/CliRun.h"
#include "support/HexFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// MatchChip answers in two ways at once: the index it returns, and the candidates it leaves in the
// vector. A refusal with no candidates means an unknown chip, as for "PIC99X"; a refusal with
// candidates means a name that fits several, as "16f87" fits 11.
TEST(CliChipNames, MatchAsAUserTypesThem) {
    struct Case {
        const char* pszTyped;
        int nIndex; // -1: refused
        size_t nCandidates;
    };
    // 169 is accepted and 170 refused, so the indexes end at 169. "16F84" must give 83 although
    // PIC16F84A, index 84, begins with it too: an exact name wins over longer ones.
    const Case cases[] = {
        {"84", 84, 0},      {"084", 84, 0},    {"010", 10, 0}, // decimal, as Zelkor.ini stores them
        {"169", 169, 0},    {"170", -1, 0},    {"PIC16F84A", 84, 0}, {"pic16f84a", 84, 0},
        {"16f84a", 84, 0},  {"16F84", 83, 0}, // exact once "PIC" is put before it
        {"24c01a", 133, 0}, {"at24", 132, 0},  {"PIC16C63A", 33, 0}, {"pic18f8", -1, 4},
        {"16f87", -1, 11},  {"PIC99X", -1, 0}, {"", -1, 0},
    };
    for (const Case& c : cases) {
        // A new vector for each case, so that the count can't include names left by the case
        // before.
        std::vector<std::string> candidates;
        EXPECT_EQ(MatchChip(c.pszTyped, candidates), c.nIndex) << c.pszTyped;
        EXPECT_EQ(candidates.size(), c.nCandidates) << c.pszTyped;
    }
}

TEST(CliChipNames, AmbiguousNameListsTheCandidatesAndIsAUsageError) {
    CTempDir dir("zelkor-chipname");
    CCliResult r = RunZelkorCli({"-p", "sim", "-c", "pic18f8", "read"}, dir.Path());
    EXPECT_EQ(r.nExit, 2);
    // rfind with position 0 tests for a prefix, so the rest of the message stays open.
    EXPECT_EQ(r.strErr.rfind(
                  "zelkor-cli: chip 'pic18f8' is ambiguous: PIC18F8520 PIC18F8620 PIC18F8720 PIC18F8585", 0),
              0u)
        << r.strErr;
    // chips takes the same fragment as a filter, so what is an error for -c is a normal listing
    // here.
    r = RunZelkorCli({"chips", "18f8"}, dir.Path());
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(SplitLines(r.strOut).size(), 5u) << r.strOut;
    CCliOptions o;
    std::string strError;
    ASSERT_TRUE(ParseCliOptions({"-p", "COM1", "--vdd", "MAX", "read"}, o, strError)) << strError;
    EXPECT_EQ(o.nVddIndex, 0);
    // Parsed into fresh options: the index 1 can't be a leftover of the first parse.
    CCliOptions o5;
    ASSERT_TRUE(ParseCliOptions({"-p", "COM1", "--vdd", "+5v", "read"}, o5, strError)) << strError;
    EXPECT_EQ(o5.nVddIndex, 1);
}

class CliCheck : public ::testing::Test {
protected:
    // Each record becomes one line of the file, and the report counts these lines. An UpperRecord
    // takes a line of its own, which is why the numbers in the reports can skip.
    CCliResult Check(const std::string& strChip, const std::vector<CHexRecord>& records) {
        WriteHexFile(m_dir / "f.hex", records);
        return RunZelkorCli({"-c", strChip, "-f", m_dir / "f.hex", "check"}, m_dir.Path());
    }
    CTempDir m_dir{"zelkor-check"};
};

// HEX addresses count bytes and the chip's count words, so each is twice the word address:
// configuration word 0x2007 is at 0x400E. The low byte comes first, thus 0xF1, 0x3F is 0x3FF1. The
// ranges in the report include their last byte.
TEST_F(CliCheck, AFileThatFitsListsItsRegions) {
    const CCliResult r = Check("PIC16F84A", {{0x0000, 0, {0x01, 0x30, 0x02, 0x30}},
                                             {0x4000, 0, {0x01, 0x00}},
                                             {0x400E, 0, {0xF1, 0x3F}},
                                             {0x4200, 0, {0x55, 0x00}}});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_EQ(r.strOut, "line 1: 0x000000-0x000003 program memory\n"
                        "line 2: 0x004000-0x004001 ID\n"
                        "line 3: 0x00400E-0x00400F configuration\n"
                        "line 4: 0x004200-0x004201 data EEPROM\n");
    EXPECT_EQ(r.strErr, "");
}

// The first record has three bytes, 0x0 to 0x2, hence odd; the second starts at 0x2 and so
// overlaps it by one byte. UpperRecord(0x30) moves the following record to 0x300000, and
// UpperRecord(0x31) to 0x310000.
TEST_F(CliCheck, EveryKindOfProblemIsNamed) {
    const CCliResult r = Check("PIC18F452", {{0x0000, 0, {0x01, 0x02, 0x03}},
                                             {0x0002, 0, {0xAA, 0xBB}},
                                             UpperRecord(0x30),
                                             {0x0000, 0, {0xFF, 0xFF}},
                                             UpperRecord(0x31),
                                             {0x0000, 0, {0x12, 0x34}}});
    EXPECT_EQ(r.nExit, 1);
    const std::vector<std::string> lines = SplitLines(r.strOut);
    const std::vector<std::string> expected = {
        "line 1: 0x000000-0x000002 program memory; odd record",
        "line 2: 0x000002-0x000003 program memory; overlaps an earlier record",
        "line 4: 0x300000-0x300001 configuration",
        "line 6: 0x310000-0x310001 outside the chip; 2 byte(s) outside the chip from 0x310000",
    };
    ASSERT_GE(lines.size(), expected.size() + 1) << r.strOut;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[lines.size() - expected.size() - 6 + i], expected[i]) << r.strOut;
    // The file gives only the two bytes at 0x300000, so the word after them is reported as
    // missing.
    EXPECT_NE(r.strOut.find("configuration word at 0x300002 is missing\n"), std::string::npos) << r.strOut;
    EXPECT_EQ(r.strErr, "zelkor-cli: check failed: " + m_dir / "f.hex" + " does not fit PIC18F452\n");
}

TEST_F(CliCheck, OverlapsAcrossSegmentsAndLineNumbersPastABlankLine) {
    // PIC18: a record that runs over a 64 KiB boundary, and records that meet its bytes again
    // from the next segment, within one 64-bit word of the address bits and across two.
    CCliResult r = Check("PIC18F452", {{0xFFF8, 0, std::vector<BYTE>(16, 0x11)},
                                       UpperRecord(0x01),
                                       {0x0007, 0, {0x22}},
                                       {0x0008, 0, {0x33, 0x44}},
                                       {0x003E, 0, {1, 2, 3, 4}},
                                       {0x0041, 0, {5}}});
    EXPECT_EQ(r.nExit, 1);
    std::vector<std::string> lines = SplitLines(r.strOut);
    ASSERT_GE(lines.size(), 5u) << r.strOut;
    lines.resize(5);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "line 1: 0x00FFF8-0x010007 outside the chip; 16 byte(s) outside the chip from 0x00FFF8",
                  "line 3: 0x010007-0x010007 outside the chip; 1 byte(s) outside the chip from 0x010007; "
                  "odd record; overlaps an earlier record",
                  "line 4: 0x010008-0x010009 outside the chip; 2 byte(s) outside the chip from 0x010008",
                  "line 5: 0x01003E-0x010041 outside the chip; 4 byte(s) outside the chip from 0x01003E",
                  "line 6: 0x010041-0x010041 outside the chip; 1 byte(s) outside the chip from 0x010041; "
                  "odd record; overlaps an earlier record",
              }));

    // A record beyond the chip fails the check but leaves the text to list: a blank line after
    // it counts, and so do the lines before a record that is no record.
    const std::string strText =
        ":020000000130CD\r\n:022000000100DD\r\n\r\n:0400000001020304F2\n:02000000AABB99\r\n"
        "x\r\n";
    std::ofstream(m_dir / "blank.hex", std::ios::binary) << strText;
    r = RunZelkorCli({"-c", "PIC16F84A", "-f", m_dir / "blank.hex", "check"}, m_dir.Path());
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(
        r.strOut.find("line 1: 0x000000-0x000001 program memory\n"
                      "line 2: 0x002000-0x002001 outside the chip; 2 byte(s) outside the chip from 0x002000\n"
                      "line 4: 0x000000-0x000003 program memory; overlaps an earlier record\n"
                      "line 5: 0x000000-0x000001 program memory; overlaps an earlier record\n"
                      "configuration word at 0x00400E is missing\n"),
        std::string::npos)
        << r.strOut;

    // Errors only: the same outcome without the listing.
    r = RunZelkorCli({"-q", "-c", "PIC16F84A", "-f", m_dir / "blank.hex", "check"}, m_dir.Path());
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strOut.find("line "), std::string::npos) << r.strOut;
}

TEST_F(CliCheck, AFileTheCheckRejectsFailsWithItsBox) {
    std::string strText = ":0200000001300D\r\n"; // wrong checksum
    FILE* p = std::fopen((m_dir / "bad.hex").c_str(), "wb");
    std::fputs(strText.c_str(), p);
    std::fclose(p);
    const CCliResult r = RunZelkorCli({"-c", "PIC16F84A", "-f", m_dir / "bad.hex", "check"}, m_dir.Path());
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.strOut.rfind("Ошибка контрольной суммы в строке 1 HEX файла.\n", 0), 0u) << r.strOut;
    const CCliResult missing =
        RunZelkorCli({"-c", "PIC16F84A", "-f", m_dir / "none.hex", "check"}, m_dir.Path());
    EXPECT_EQ(missing.nExit, 1);
    // Far larger than any chip: refused before it is read (a sparse file takes no disk).
    std::filesystem::resize_file(m_dir / "bad.hex", (std::uintmax_t{64} << 20) + 1);
    for (const char* pszCommand : {"check", "verify"}) {
        const CCliResult huge = RunZelkorCli(
            {"--no-settings", "-p", "sim", "-c", "PIC18F8720", "-f", m_dir / "bad.hex", pszCommand},
            m_dir.Path());
        EXPECT_EQ(huge.nExit, 1) << pszCommand;
        EXPECT_NE(huge.strOut.find("HEX файл больше 64 МБ: такого объёма данных нет ни в одной микросхеме."),
                  std::string::npos)
            << pszCommand << ": " << huge.strOut;
    }
}

} // namespace
