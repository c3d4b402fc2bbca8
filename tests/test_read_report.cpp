// The read report Read.txt: sizes, dump lines, the data-EEPROM section, the ID and configuration
// entries and the STATUS line, from reads scripted byte for byte.
#include "support/ParamNames.h"
#include "support/ReadOpsFixture.h"

#include <cstdio>

namespace {

using ReadReport = CReadOpsTest;

// Little-endian bytes of 16-bit words.
std::vector<BYTE> Words(const std::vector<WORD>& words) {
    std::vector<BYTE> bytes;
    for (WORD w : words) {
        // The low byte goes first, so 0x3FF1 becomes F1, 3F, the order in which the scripted
        // replies carry a word.
        bytes.push_back(static_cast<BYTE>(w & 0xFF));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    return bytes;
}

TEST_F(ReadReport, Pic16f84aHasDumpDataMemoryAndEntries) {
    Choose(kPIC16F84A);
    // Program words 0x1000 + n, then ID words 0x3F00..0x3F03, then the configuration word.
    std::vector<WORD> cells;
    for (int n = 0; n < 1024; ++n)
        cells.push_back(static_cast<WORD>(0x1000 + n));
    for (int j = 0; j < 4; ++j)
        cells.push_back(static_cast<WORD>(0x3F00 + j));
    cells.push_back(0x3FF1);
    std::vector<BYTE> eeprom;
    for (int n = 0; n < 64; ++n)
        eeprom.push_back(static_cast<BYTE>(0xA0 + n));

    // The count travels low byte first: 0x00, 0x08 is 0x0800, or 2048 bytes for 1024 program
    // words. The four ID words and the configuration word come in the same reply although the
    // count leaves them out, so the reply carries 1029 words.
    peer.ExpectSetup(Packet(0x00)).ExpectParam(80, 0).Expect({3, 0x00, 0x08}).Reply(WithSum(Words(cells)));
    // The count is two per cell here as well: 0x0080 is 128 for 64 data cells, while the reply
    // holds a single byte for each cell.
    peer.ExpectSetup(Packet(0x10)).Expect({3, 0x80, 0x00}).Reply(WithSum(eeprom));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    // googletest evaluates the streamed message only when the check fails, so the index is not
    // reached while the list is empty.
    EXPECT_TRUE(host.m_boxes.empty()) << BoxTexts()[0];
    EXPECT_EQ(host.m_strStatus, "Чтение завершено.");
    ASSERT_EQ(EditorCalls().size(), 1u);
    EXPECT_EQ(EditorCalls()[0], ReportPath());
    EXPECT_EQ(dlg.m_byCfgLow, 0xF1);
    EXPECT_EQ(dlg.m_byCfgHigh, 0x3F);
    EXPECT_EQ(dlg.m_pReportView, nullptr);

    const std::string strReport = ReadFile(ReportPath());
    ASSERT_EQ(strReport.size(), 6717u);
    EXPECT_EQ(strReport.substr(0, 49), "00000   1000 1001 1002 1003 1004 1005 1006 1007\r\n");
    EXPECT_EQ(strReport.substr(49, 49), "00010   1008 1009 100A 100B 100C 100D 100E 100F\r\n");
    EXPECT_EQ(strReport.substr(127 * 49, 49), "007F0   13F8 13F9 13FA 13FB 13FC 13FD 13FE 13FF\r\n");
    EXPECT_EQ(strReport.substr(128 * 49, 5), "DM:\r\n");
    EXPECT_EQ(strReport.substr(128 * 49 + 5, 49), "00000   00A0 00A1 00A2 00A3 00A4 00A5 00A6 00A7\r\n");
    EXPECT_EQ(strReport.substr(128 * 49 + 5 + 7 * 49, 47), "00070   00D8 00D9 00DA 00DB 00DC 00DD 00DE 00DF");
    EXPECT_EQ(strReport.substr(6667), "\r\nID0=3F00\r\nID1=3F01\r\nID2=3F02\r\nID3=3F03\r\nCFG=3FF1");
}

TEST_F(ReadReport, Pic18f452ReadsIdAndConfigurationSectionsWithTheirUpperBytes) {
    Choose(kPIC18F452);
    std::vector<WORD> cells;
    for (int n = 0; n < 16384; ++n)
        cells.push_back(static_cast<WORD>(n * 3));
    // 0xFF00 and 0x00FF would trade places in the report if the two bytes of a word were swapped.
    const std::vector<WORD> ids = {0xFFFF, 0x1234, 0xFF00, 0x00FF};
    const std::vector<WORD> cfgs = {0x2700, 0x0F0F, 0x0183, 0x0085, 0xC0FF, 0xE0FF, 0x40FF};
    std::vector<BYTE> eeprom(256, 0xFF);
    // The one byte that differs is in the last cell, so it has to appear in the last column of the
    // last data line.
    eeprom[255] = 0x42;

    peer.ExpectSetup(Packet(0x00, 0x00))
        .ExpectParam(80, 0)
        .Expect({3, 0x00, 0x80})
        .Reply(WithSum(Words(cells)));
    // In this family the ID and configuration words do not trail the program words. Each area has
    // a setup of its own, with 0x20 or 0x30 as the upper byte, and a count of two per word: 8 for
    // four words, 14 for seven.
    peer.ExpectSetup(Packet(0x00, 0x20)).Expect({3, 8, 0}).Reply(WithSum(Words(ids)));
    peer.ExpectSetup(Packet(0x00, 0x30)).Expect({3, 14, 0}).Reply(WithSum(Words(cfgs)));
    peer.ExpectSetup(Packet(0x10, 0x00)).Expect({3, 0x00, 0x02}).Reply(WithSum(eeprom));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_TRUE(host.m_boxes.empty());
    EXPECT_EQ(host.m_strStatus, "Чтение завершено.");
    // The read has passed through the upper bytes 0x20 and 0x30, and the dialog must not be left
    // on either.
    EXPECT_EQ(dlg.m_hex.Upper(), 0);
    const std::string strReport = ReadFile(ReportPath());
    // 2048 program lines (100352), the heading (5) and 32 data lines (1568), less the last line
    // end (2), plus eleven entries of ten characters give 102033.
    ASSERT_EQ(strReport.size(), 102033u);
    EXPECT_EQ(strReport.substr(49, 49), "00010   0018 001B 001E 0021 0024 0027 002A 002D\r\n");
    EXPECT_EQ(strReport.substr(2047 * 49, 8), "07FF0   ");
    EXPECT_EQ(strReport.substr(2048 * 49, 5), "DM:\r\n");
    EXPECT_EQ(strReport.substr(2048 * 49 + 5 + 31 * 49, 47),
              "001F0   00FF 00FF 00FF 00FF 00FF 00FF 00FF 0042");
    EXPECT_EQ(
        strReport.substr(102033 - 110),
        "\r\nID0=FFFF\r\nID1=1234\r\nID2=FF00\r\nID3=00FF\r\nCF1=2700\r\nCF2=0F0F\r\nCF3=0183\r\nCF4=0085"
        "\r\nCF5=C0FF\r\nCF6=E0FF\r\nCF7=40FF");
}

TEST_F(ReadReport, SpiEepromEndsWithTheStatusLine) {
    Choose(146); // SPI 256x8
    std::vector<BYTE> bytes;
    for (int n = 0; n < 256; ++n)
        bytes.push_back(static_cast<BYTE>(n));
    bytes.push_back(0x8C); // STATUS register

    // The count 0x0200 is twice the 256 cells even though each cell is one byte. The STATUS byte
    // is the 257th of the same reply and is not counted.
    peer.ExpectSetup(Packet(0x35)).ExpectParam(80, 0).Expect({3, 0x00, 0x02}).Reply(WithSum(bytes));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(host.m_strStatus, "Чтение завершено.");
    const std::string strReport = ReadFile(ReportPath());
    // Byte cells are printed two to a group and sixteen to a line, so 256 of them fill 16 lines,
    // or 784 characters. The last line keeps its line end here, and the ten characters of the
    // STATUS line follow it.
    ASSERT_EQ(strReport.size(), 794u);
    EXPECT_EQ(strReport.substr(0, 49), "00000   0001 0203 0405 0607 0809 0A0B 0C0D 0E0F\r\n");
    EXPECT_EQ(strReport.substr(15 * 49, 49), "000F0   F0F1 F2F3 F4F5 F6F7 F8F9 FAFB FCFD FEFF\r\n");
    EXPECT_EQ(strReport.substr(784), "STATUS  8C");
}

TEST_F(ReadReport, TwelveBitPicReadsIdWordsAfterProgramMemory) {
    Choose(kPIC16C54C); // family 1, 512 words: 516 cells, then the configuration word
    std::vector<WORD> cells(512, 0x0FFF);
    for (WORD w : std::initializer_list<WORD>{0x0001, 0x0002, 0x0003, 0x0004, 0x0FF9})
        cells.push_back(w);

    peer.ExpectSetup(Packet(0x00)).ExpectParam(80, 0).Expect({3, 0x00, 0x04}).Reply(WithSum(Words(cells)));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    const std::string strReport = ReadFile(ReportPath());
    // The 48 is five entries of ten characters less the line end that the last dump line gives up.
    // With a single setup in the script there is no data memory and no DM section.
    ASSERT_EQ(strReport.size(), 64u * 49 + 48);
    EXPECT_EQ(strReport.substr(49, 49), "00010   0FFF 0FFF 0FFF 0FFF 0FFF 0FFF 0FFF 0FFF\r\n");
    EXPECT_EQ(strReport.substr(64 * 49 - 2), "\r\nID0=0001\r\nID1=0002\r\nID2=0003\r\nID3=0004\r\nCFG=0FF9");
}

TEST_F(ReadReport, TwoConfigurationWordChipEndsAfterTheOneWordReceived) {
    Choose(98); // PIC16F88: family 4 with two configuration words, of which a read gets one
    std::vector<WORD> cells(4096 + 4, 0x3FFF);
    cells.push_back(0x2F50);
    peer.ExpectSetup(Packet(0x00)).ExpectParam(80, 0).Expect({3, 0x00, 0x20}).Reply(WithSum(Words(cells)));
    peer.ExpectSetup(Packet(0x10)).Expect({3, 0x00, 0x02}).Reply(WithSum(std::vector<BYTE>(256, 0xFF)));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    const std::string strReport = ReadFile(ReportPath());
    // 512 program lines (25088), the heading (5) and 32 data lines (1568), less 2, plus five
    // entries (50). An entry for the second configuration word would make it ten longer.
    ASSERT_EQ(strReport.size(), 26709u);
    // A NUL would mean that the file's length covers more than the text put into it.
    EXPECT_EQ(strReport.find('\0'), std::string::npos);
    EXPECT_EQ(strReport.substr(strReport.size() - 10), "\r\nCFG=2F50");
}

TEST_F(ReadReport, MicrowireSixteenBitCellsShowFourDigitValues) {
    Choose(157); // MKW 64x16
    std::vector<WORD> cells;
    for (int n = 0; n < 64; ++n)
        cells.push_back(static_cast<WORD>(0xABC0 + n));
    peer.ExpectSetup(Packet(0x09)).ExpectParam(80, 0).Expect({3, 0x80, 0x00}).Reply(WithSum(Words(cells)));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    const std::string strReport = ReadFile(ReportPath());
    // No entries follow the dump, so all eight lines keep their line ends.
    ASSERT_EQ(strReport.size(), 8u * 49);
    EXPECT_EQ(strReport.substr(7 * 49), "00070   ABF8 ABF9 ABFA ABFB ABFC ABFD ABFE ABFF\r\n");
}

// Sizes of the report for the whole catalogue's kinds of profile, without a read.
struct SizeCase {
    int nChip;
    // Signed, because the chip with nothing to read expects -12.
    long long nSize;
};

// The fixture already has googletest's Test as a base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class ReportSizes : public CReadOpsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReportSizes, MatchTheLayout) {
    Choose(GetParam().nChip);
    EXPECT_EQ(dlg.ReportSize(), GetParam().nSize);
}

// The rows can be checked against each other: chip 98 exceeds chip 77 by 1573, the heading and 32
// data lines, and chip 146 exceeds chip 134 by the ten characters of STATUS.
INSTANTIATE_TEST_SUITE_P(Catalogue, ReportSizes,
                         ::testing::Values(SizeCase{84, 6717},    // PIC16F84A
                                           SizeCase{112, 102033}, // PIC18F452
                                           SizeCase{146, 794},    // SPI 256x8
                                           SizeCase{16, 3184},    // PIC16C54C
                                           SizeCase{77, 25136},   // PIC16F737, two words, one read
                                           SizeCase{98, 26709},   // PIC16F88, the same with EEPROM
                                           SizeCase{101, 100430}, // PIC18C252
                                           SizeCase{125, 407793}, // PIC18F8720
                                           SizeCase{155, 401418}, // SPI 128Kx8
                                           SizeCase{134, 784},    // I2C 256x8
                                           SizeCase{157, 392},    // MKW 64x16
                                           SizeCase{167, -12}),
                         [](const auto& p) {
                             // googletest wants instance names that are unique and made of
                             // letters, digits and underscores, so listing a chip twice would
                             // clash.
                             return ChipParamName(p.param.nChip);
                         }); // HCS365: nothing to read

TEST_F(ReadReport, ByteToHexGivesUpperCaseDigitsHighFirst) {
    char chHigh = 0, chLow = 0;
    dlg.ByteToHex(0x00, chHigh, chLow);
    EXPECT_EQ(std::string({chHigh, chLow}), "00");
    // A digit and a letter together show both the order of the two outputs and the step from 9 to
    // A.
    dlg.ByteToHex(0xA7, chHigh, chLow);
    EXPECT_EQ(std::string({chHigh, chLow}), "A7");
    dlg.ByteToHex(0xFF, chHigh, chLow);
    EXPECT_EQ(std::string({chHigh, chLow}), "FF");
}

} // namespace
