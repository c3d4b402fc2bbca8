// Verification against the HEX file, byte for byte: chunks per family and region, announcements,
// the data-EEPROM switch, I2C blocks, and the mismatch messages with their titles per level.
#include "support/VerifyFixture.h"

#include <unistd.h>

namespace {

using VerifyHex = CVerifyTest;

// Both result strings are compared literally. The first stands for a pass without a report, the
// second for a pass whose mismatch boxes were answered with OK.
const char kMatch[] = "Данные в HEX файле и памяти МК совпадают.";
const char kMatchExcept[] = "Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.";

// Records the Vdd combo's selections, so the level shown during a pass can be checked.
class CComboHost : public CScriptedHost {
public:
    // Holds the selections in the order they were made. The test empties it once the settings are
    // applied, so that what remains comes from the pass itself.
    std::vector<int> m_vddSels;
    // Forwards to the scripted host after recording, so that the base class still sees the
    // selection.
    void SetComboSel(int nId, int nIndex) override {
        if (nId == IDC_VDD_COMBO)
            m_vddSels.push_back(nIndex);
        CScriptedHost::SetComboSel(nId, nIndex);
    }
};

// The dialog takes its host in the constructor, so this test builds its own pair instead of using
// the fixture's. That way the recording host is in place from the start.
TEST(VerifyRun, MatchingFileSendsEveryRecordAndShowsTheLevelDuringThePass) {
    CComboHost host;
    CZelkorDlg dlg(&host);
    // The process ID keeps two simultaneous runs of the test binary from writing into, or
    // removing, the same directory.
    const std::string strDir = ::testing::TempDir() + "zelkor-verify-match-" + std::to_string(getpid());
    std::filesystem::create_directories(strDir);
    dlg.m_szAppDir = strDir;
    dlg.m_pfnStartEditor = [](const std::string&) { return true; };
    dlg.m_nReplyTimeoutMs = 200;
    // The port is marked open by hand, since the scripted peer sits directly on the dialog's link.
    dlg.m_bPortOpen = 1;
    // Words are stored low byte first, so 05 28 is the program word 0x2805. Besides program memory
    // the file has records at 0x4000 (ID), at 0x400E (CFG) and two from 0x4200 on (data EEPROM).
    // The second of these leaves a gap, which shows that chunks follow the records and gaps are
    // not filled.
    WriteHexFile(strDir + "/f84a.hex", {{0x0000, 0, {0x05, 0x28, 0xFF, 0x3F}},
                                        {0x4000, 0, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}},
                                        {0x400E, 0, {0xF2, 0x3F}},
                                        {0x4200, 0, {0x11, 0x00, 0x22, 0x00}},
                                        {0x4210, 0, {0x33, 0x00}}});
    // The chip, the file and the level "max", as the console hands them in.
    CSessionSettings settings;
    settings.nChip = kPIC16F84A;
    settings.strHexPath = strDir + "/f84a.hex";
    settings.nVddIndex = 0;
    dlg.ApplySettings(settings);
    // A precondition for the checks at the end: the level must start away from 1, or the return to
    // 1 after the pass would prove nothing.
    ASSERT_EQ(dlg.m_nVddIndex, 0);
    host.m_vddSels.clear();

    CScriptedPeer peer(dlg.m_link);
    // Appends the 8-bit sum of count, address and data, with the carry dropped at each step. For
    // 02 0E 40 F2 3F the running sum is 02, 10, 50, 42 (from 0x142) and 81, so 0x81 goes last.
    auto Chunk = [](std::vector<BYTE> bytes) {
        BYTE bySum = 0;
        for (BYTE by : bytes)
            bySum = static_cast<BYTE>(bySum + by);
        bytes.push_back(bySum);
        return bytes;
    };
    // The set-up comes first, then the 5 that precedes a run of chunks. A run is closed with 0xFF
    // before any further set-up or parameter.
    peer.ExpectSetup({0x00, 0x30, 0x00, 0x03, 0x00}).Expect({5});
    // A chunk starts with its count in bytes, then the address low byte first. The reply 0x85
    // closes a chunk with nothing more to report.
    peer.Expect(Chunk({4, 0x00, 0x00, 0x05, 0x28, 0xFF, 0x3F})).Reply({0x85});
    peer.Expect(Chunk({8, 0x00, 0x40, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00})).Reply({0x85});
    peer.Expect(Chunk({2, 0x0E, 0x40, 0xF2, 0x3F})).Reply({0x85});
    // The data EEPROM: a set-up of its own, addresses relative to 0x4200.
    peer.Expect({0xFF}).ExpectSetup({0x00, 0x30, 0x10, 0x03, 0x00}).Expect({5});
    peer.Expect(Chunk({4, 0x00, 0x00, 0x11, 0x00, 0x22, 0x00})).Reply({0x85});
    // The record at 0x4210 goes out as 0x4210 - 0x4200 = 0x0010.
    peer.Expect(Chunk({2, 0x10, 0x00, 0x33, 0x00})).Reply({0x85});
    // The exchange of 0x01 and 0x00 belongs to the whole operation started by Run. The tests that
    // call VerifyHex directly end their script at the 0xFF.
    peer.Expect({0xFF}).Expect({0x01}).Reply({0x00});
    peer.Start();
    const COperationResult result = dlg.Run(EOperation::kVerify);
    peer.Finish();

    EXPECT_EQ(result.nOutcome, EOutcome::kDone);
    EXPECT_EQ(result.strText, kMatch);
    EXPECT_TRUE(host.m_boxes.empty());
    EXPECT_EQ(host.m_statusTexts.front(), "Сверка.");
    EXPECT_EQ(host.m_strStatus, kMatch);
    // The pass first shows its own level, 0, and then moves the combo to 1. It does not go back to
    // the level that the settings had chosen.
    EXPECT_EQ(host.m_vddSels, (std::vector<int>{0, 1}));
    EXPECT_EQ(dlg.m_nVddIndex, 1);
    EXPECT_EQ(dlg.m_nVerifyMismatch, 0);
    EXPECT_EQ(dlg.HexText().Data(), nullptr); // released
    std::filesystem::remove_all(strDir);
}

// One record, one mismatch report answered with OK.
struct MismatchCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and made of
    // characters that GoogleTest accepts there.
    const char* pszName;
    int nChip;
    // 0 is Vddmax, 1 is +5V and 2 is Vddmin. The same number picks the set-up packet, the title's
    // level line and the expected flag.
    int nLevel;
    // True for verification as an operation of its own, false for the pass after programming. The
    // two differ in the set-up's last argument (0x81 or 0x01) and in where the level comes from.
    bool bFull;
    std::vector<CHexRecord> records;
    BYTE byUpper;            // announced with slot 25 before the chunk (0: none)
    bool bEepromSetup;       // the data-EEPROM set-up precedes the chunk
    std::vector<BYTE> chunk; // count, address, data as sent (without the sum)
    // Bytes from the differing word to the end of the chunk, that word included. The cell's
    // address is therefore the record's address plus the count minus this distance: for 16 bytes
    // at 0x0010 and a distance of 12 it is 0x0010 + 16 - 12 = 0x0014.
    BYTE byDistance;
    // In a data-EEPROM case the low byte alone reaches the message: 05 3F is shown as 5, not as
    // 3F05.
    std::vector<BYTE> content; // the chip's word, low byte first
    std::string strBox;
};

class VerifyMismatch : public CVerifyTest, public ::testing::WithParamInterface<MismatchCase> {};

// Builds the peer's script from the case in the order of the wire: set-up, an optional upper
// address, an optional EEPROM set-up, then the chunk with its one report. After that it runs the
// pass and checks the box, the texts and the flag.
TEST_P(VerifyMismatch, NamesTheCellWithTheTitleOfItsRegionAndLevel) {
    const MismatchCase& c = GetParam();
    Choose(c.nChip);
    UseHex(c.records);
    // Rows with algorithm 5 or 6 carry the upper address byte inside the EEPROM set-up packet as
    // well; for the others that place is 0.
    const int bPic18 = Row().nAlgorithm == 5 || Row().nAlgorithm == 6;
    peer.ExpectSetup(PacketAt(Row().byBusParam, c.nLevel), c.bFull ? 0x81 : 0x01).Expect({5});
    // The open run has to be closed with 0xFF before the parameter can be sent, and a new 5
    // follows it. With both options set, the announcement comes before the EEPROM set-up.
    if (c.byUpper)
        peer.Expect({0xFF}).ExpectParam(25, c.byUpper).Expect({5});
    // The EEPROM set-up is the chip's bus parameter with 0x10 added, at the same level as the main
    // one.
    if (c.bEepromSetup)
        peer.Expect({0xFF})
            .ExpectSetup(
                PacketAt(static_cast<BYTE>(Row().byBusParam | 0x10), c.nLevel, bPic18 ? c.byUpper : 0))
            .Expect({5});
    // A report is the distance followed by the chip's word. The 0 sent back after the box tells
    // the peer to go on; its 0x85 then ends the chunk.
    std::vector<BYTE> reply = {c.byDistance};
    reply.insert(reply.end(), c.content.begin(), c.content.end());
    peer.Expect(WithSum(c.chunk)).Reply(reply).Expect({0}).Reply({0x85}).Expect({0xFF});
    peer.Start();
    // A full pass takes its level from m_nVddIndex. The argument stays 1 in these cases whatever
    // the level, so a pass that used it would send the wrong packet for levels 0 and 2.
    if (c.bFull) {
        dlg.m_bFullVerify = 1;
        dlg.m_nVddIndex = c.nLevel;
        EXPECT_TRUE(dlg.VerifyHex(1, FALSE));
    } else {
        // The pass after programming works on a file that is already checked and loaded, so the
        // test does that step itself. Here the level is the argument.
        ASSERT_TRUE(dlg.CheckHexFile());
        dlg.m_bFullVerify = 0;
        EXPECT_TRUE(dlg.VerifyHex(c.nLevel, FALSE));
    }
    peer.Finish();

    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].strText, c.strBox);
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOkCancel);
    // The last status keeps the text of the box, while the result text only says that there were
    // exceptions.
    EXPECT_EQ(dlg.m_strLastStatus, c.strBox);
    EXPECT_EQ(dlg.m_strVerifyResult, kMatchExcept);
    // A mismatch at Vddmin leaves 1, one at Vddmax leaves 2, and one at +5V leaves no flag.
    EXPECT_EQ(dlg.m_nVerifyMismatch, c.nLevel == 2 ? 1 : c.nLevel == 0 ? 2 : 0);
    // The index ends at 1 whatever level the pass ran at.
    EXPECT_EQ(dlg.m_nVddIndex, 1);
}

// The message's fixed parts, in the order file value, chip value, address label. Numbers follow
// the 0x in upper-case hex without leading zeros, so 0x0007 appears as 7.
const char kFile[] = "\nСчитываются из HEX файла  0x";
const char kChip[] = "\nСчитываются из памяти     0x";
const char kAddr[] = "\n\nАдрес (в HEX файле):  0x";

// The rest starts with the address digits, as the address label already ends in 0x. The caller
// adds the two value lines.
std::string Box(const std::string& strTitle, const std::string& strRest) {
    return strTitle + kAddr + strRest;
}

// Sixteen bytes at 0x0010: the words 0x0100 to 0x0107.
const std::vector<BYTE> kSixteen = {0x00, 0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01,
                                    0x04, 0x01, 0x05, 0x01, 0x06, 0x01, 0x07, 0x01};
// Builds a chunk without its sum. The count is passed separately and is in bytes, so it must be
// kept equal to the size of the data.
std::vector<BYTE> Head(BYTE byCount, BYTE byLow, BYTE byHigh, const std::vector<BYTE>& data) {
    std::vector<BYTE> chunk;
    chunk.reserve(3 + data.size());
    chunk.push_back(byCount);
    chunk.push_back(byLow);
    chunk.push_back(byHigh);
    for (BYTE by : data)
        chunk.push_back(by);
    return chunk;
}

// In the first case a distance of 12 in 16 bytes points at offset 4, address 0x14. The file's
// bytes there are 02 01, shown as 102, and the chip's FF 3F are shown as 3FFF. The ID titles
// differ between families, with a singular verb for the 14-bit and PIC18 chips and a plural one
// for the 12-bit chip, so they cannot be merged into one string.
INSTANTIATE_TEST_SUITE_P(
    Regions, VerifyMismatch,
    ::testing::Values(
        MismatchCase{
            "DataAt5V",
            kPIC16C61,
            1,
            true,
            {{0x0010, 0, kSixteen}},
            0,
            false,
            Head(16, 0x10, 0x00, kSixteen),
            12,
            {0xFF, 0x3F},
            Box("Проверка.\nНе совпадают данные!", std::string("14") + kFile + "102" + kChip + "3FFF")},
        MismatchCase{"DataAtMin",
                     kPIC16C61,
                     2,
                     true,
                     {{0x0010, 0, kSixteen}},
                     0,
                     false,
                     Head(16, 0x10, 0x00, kSixteen),
                     2,
                     {0x07, 0x00},
                     Box("Проверка при Vddmin.\nНе совпадают данные!",
                         std::string("1E") + kFile + "107" + kChip + "7")},
        MismatchCase{"DataAtMaxAfterProgramming",
                     kPIC16C61,
                     0,
                     false,
                     {{0x0010, 0, kSixteen}},
                     0,
                     false,
                     Head(16, 0x10, 0x00, kSixteen),
                     16,
                     {0x00, 0x00},
                     Box("Проверка при Vddmax.\nНе совпадают данные!",
                         std::string("10") + kFile + "100" + kChip + "0")},
        MismatchCase{
            "IdOf14BitPic",
            kPIC16C61,
            2,
            true,
            {{0x4000, 0, {1, 0, 2, 0, 3, 0, 4, 0}}},
            0,
            false,
            Head(8, 0x00, 0x40, {1, 0, 2, 0, 3, 0, 4, 0}),
            4,
            {0x0F, 0x00},
            Box("Проверка при Vddmin.\nНе совпадает ID!", std::string("4004") + kFile + "3" + kChip + "F")},
        MismatchCase{"CfgOf14BitPic",
                     kPIC16C61,
                     0,
                     true,
                     {{0x400E, 0, {0xF2, 0x3F}}},
                     0,
                     false,
                     Head(2, 0x0E, 0x40, {0xF2, 0x3F}),
                     2,
                     {0xFF, 0x3F},
                     Box("Проверка при Vddmax.\nНе совпадает CFG!", std::string("400E") + kFile + "3FF2" +
                                                                        kChip + "3FFF")},
        MismatchCase{
            "CfgOf14BitPicAt5V",
            kPIC16C61,
            1,
            true,
            {{0x400E, 0, {0xF2, 0x3F}}},
            0,
            false,
            Head(2, 0x0E, 0x40, {0xF2, 0x3F}),
            2,
            {0xFF, 0x3F},
            Box("Проверка.\nНе совпадает CFG!", std::string("400E") + kFile + "3FF2" + kChip + "3FFF")},
        MismatchCase{"IdOf12BitPic",
                     kPIC16C54C,
                     1,
                     true,
                     {{0x0400, 0, {1, 0, 2, 0, 3, 0, 4, 0}}},
                     0,
                     false,
                     Head(8, 0x00, 0x04, {1, 0, 2, 0, 3, 0, 4, 0}),
                     8,
                     {0xFF, 0x0F},
                     Box("Проверка.\nНе совпадают ID!", std::string("400") + kFile + "1" + kChip + "FFF")},
        // The +5V title of the 12-bit configuration word has no level line.
        MismatchCase{"CfgOf12BitPicAt5V",
                     kPIC16C54C,
                     1,
                     true,
                     {{0x1FFE, 0, {0xF9, 0x0F}}},
                     0,
                     false,
                     Head(2, 0xFE, 0x1F, {0xF9, 0x0F}),
                     2,
                     {0xFF, 0x0F},
                     Box("Не совпадает CFG!", std::string("1FFE") + kFile + "FF9" + kChip + "FFF")},
        MismatchCase{"CfgOf12BitPicAtMin",
                     kPIC16C54C,
                     2,
                     true,
                     {{0x1FFE, 0, {0xF9, 0x0F}}},
                     0,
                     false,
                     Head(2, 0xFE, 0x1F, {0xF9, 0x0F}),
                     2,
                     {0xFF, 0x0F},
                     Box("Проверка при Vddmin.\nНе совпадает CFG!",
                         std::string("1FFE") + kFile + "FF9" + kChip + "FFF")},
        MismatchCase{"CfgOf12BitPicAtMax",
                     kPIC16C54C,
                     0,
                     true,
                     {{0x1FFE, 0, {0xF9, 0x0F}}},
                     0,
                     false,
                     Head(2, 0xFE, 0x1F, {0xF9, 0x0F}),
                     2,
                     {0xFF, 0x0F},
                     Box("Проверка при Vddmax.\nНе совпадает CFG!",
                         std::string("1FFE") + kFile + "FF9" + kChip + "FFF")},
        // Family-4 data EEPROM: relative chunk address, the file's address in the message, a byte value.
        MismatchCase{"DataEepromOfFlashPic",
                     kPIC16F84A,
                     2,
                     true,
                     {{0x4210, 0, {0x01, 0x00, 0x02, 0x00}}},
                     0,
                     true,
                     Head(4, 0x10, 0x00, {0x01, 0x00, 0x02, 0x00}),
                     2,
                     {0x05, 0x3F},
                     Box("Проверка при Vddmin.\nНе совпадают данные в ПД!",
                         std::string("4212") + kFile + "2" + kChip + "5")},
        MismatchCase{
            "Pic18Program",
            kPIC18F452,
            1,
            true,
            {{0x0100, 0, {0x12, 0xEF, 0x00, 0xF0}}},
            0,
            false,
            Head(4, 0x00, 0x01, {0x12, 0xEF, 0x00, 0xF0}),
            2,
            {0xFF, 0xFF},
            Box("Проверка.\nНе совпадают данные!", std::string("102") + kFile + "F000" + kChip + "FFFF")},
        MismatchCase{"Pic18Id",
                     kPIC18F452,
                     0,
                     true,
                     {UpperRecord(0x20), {0x0000, 0, {1, 2, 3, 4, 5, 6, 7, 8}}},
                     0x20,
                     false,
                     Head(8, 0x00, 0x00, {1, 2, 3, 4, 5, 6, 7, 8}),
                     8,
                     {0xFF, 0xFF},
                     Box("Проверка при Vddmax.\nНе совпадает ID!",
                         std::string("200000") + kFile + "201" + kChip + "FFFF")},
        // PIC18F configuration: masked in the chunk, unmasked in the message, with the full address.
        MismatchCase{
            "Pic18ConfigMasked",
            kPIC18F452,
            1,
            true,
            {UpperRecord(0x30), {0x0000, 0, {0x22, 0x27, 0x0E, 0x0F}}},
            0x30,
            false,
            Head(4, 0x00, 0x00, {0x00, 0x27, 0x0E, 0x0F}),
            4,
            {0x00, 0x26},
            Box("Проверка.\nНе совпадает CFG!", std::string("300000") + kFile + "2722" + kChip + "2600")},
        // PIC18F data EEPROM: half the segment offset as the chunk address, a byte value.
        MismatchCase{"Pic18DataEeprom",
                     kPIC18F452,
                     2,
                     true,
                     {UpperRecord(0xF0), {0x0010, 0, {0x11, 0x00, 0x22, 0x00}}},
                     0xF0,
                     true,
                     Head(4, 0x08, 0x00, {0x11, 0x00, 0x22, 0x00}),
                     2,
                     {0x23, 0x00},
                     Box("Проверка при Vddmin.\nНе совпадают данные в ПД!",
                         std::string("F00012") + kFile + "22" + kChip + "23")}),
    [](const ::testing::TestParamInfo<MismatchCase>& p) { return std::string(p.param.pszName); });

// Every bit of the file's words is set, so what goes out shows the masks themselves.
TEST_F(VerifyHex, Pic18ConfigurationMasksEveryWordUpToTheSeventh) {
    Choose(kPIC18F452);
    std::vector<BYTE> words(16, 0xFF); // eight words of 0xFFFF at 0x300000
    UseHex({UpperRecord(0x30), {0x0000, 0, words}});
    // Low byte first: the first word goes out as 0x2700 and the seventh as 0x40FF. The eighth has
    // no mask and stays 0xFFFF.
    const std::vector<BYTE> masked = {0x00, 0x27, 0x0F, 0x0F, 0x83, 0x01, 0x85, 0x00,
                                      0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40, 0xFF, 0xFF};
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect({0xFF}).ExpectParam(25, 0x30).Expect({5});
    peer.Expect(Chunk(0x00, 0x00, masked)).Reply({0x85}).Expect({0xFF});
    host.m_boxAnswers = {kAnswerOk}; // the eighth word lies beyond the chip's seven
    peer.Start();
    dlg.m_bFullVerify = 1;
    EXPECT_TRUE(dlg.VerifyHex(1, FALSE));
    peer.Finish();
}

// The file spends two addresses on a byte, so a 256-byte block spans 0x200 of them. Slot 29 gets
// 0xA0 combined with the high address byte: 0x0600 gives 0xA6.
TEST_F(VerifyHex, I2cBlocksAreSelectedBeforeTheirFirstChunk) {
    Choose(kI2C1Kx8);
    UseHex({{0x0000, 0, {0x11, 0x00}},
            {0x0100, 0, {0x22, 0x00}},
            {0x0200, 0, {0x33, 0x00}},
            {0x0400, 0, {0x44, 0x00}},
            {0x0600, 0, {0x55, 0x00}}});
    peer.ExpectSetup(Packet(0x33)).Expect({5});
    peer.Expect(Chunk(0x00, 0x00, {0x11, 0x00})).Reply({0x85});
    // 0x0100 still lies in the first block, so nothing is announced before it.
    peer.Expect(Chunk(0x00, 0x01, {0x22, 0x00})).Reply({0x85});
    // The run is closed, the block selected and a new run opened. The chunk nevertheless keeps its
    // full address, 0x0200, and not one relative to the block.
    peer.Expect({0xFF})
        .ExpectParam(29, 0xA2)
        .Expect({5})
        .Expect(Chunk(0x00, 0x02, {0x33, 0x00}))
        .Reply({0x85});
    peer.Expect({0xFF})
        .ExpectParam(29, 0xA4)
        .Expect({5})
        .Expect(Chunk(0x00, 0x04, {0x44, 0x00}))
        .Reply({0x85});
    peer.Expect({0xFF})
        .ExpectParam(29, 0xA6)
        .Expect({5})
        .Expect(Chunk(0x00, 0x06, {0x55, 0x00}))
        .Reply({0x85});
    peer.Expect({0xFF});
    peer.Start();
    dlg.m_bFullVerify = 1;
    EXPECT_TRUE(dlg.VerifyHex(1, FALSE));
    peer.Finish();
    EXPECT_EQ(dlg.m_strVerifyResult, kMatch);
}

// The record at 0x400E leaves no trace in the script: neither a chunk nor a break in the run comes
// between the program chunk and the switch to the EEPROM.
TEST_F(VerifyHex, AfterProgrammingConfigurationRecordsArePassedOver) {
    Choose(98); // PIC16F88: two configuration words in one record
    UseHex({{0x0000, 0, {0x05, 0x28}}, {0x400E, 0, {0x50, 0x2F, 0xFC, 0x3F}}, {0x4200, 0, {0x77, 0x00}}});
    peer.ExpectSetup(PacketAt(0x00, 2), 0x01)
        .Expect({5})
        .Expect(Chunk(0x00, 0x00, {0x05, 0x28}))
        .Reply({0x85});
    peer.Expect({0xFF}).ExpectSetup(PacketAt(0x10, 2)).Expect({5}).Expect(Chunk(0x00, 0x00, {0x77, 0x00}));
    peer.Reply({0x85}).Expect({0xFF});
    peer.Start();
    ASSERT_TRUE(dlg.CheckHexFile());
    dlg.m_bFullVerify = 0;
    EXPECT_TRUE(dlg.VerifyHex(2, FALSE));
    peer.Finish();
    EXPECT_EQ(dlg.m_nVddIndex, 1);
}

TEST_F(VerifyHex, AfterProgrammingPic18ConfigurationIsNotAnnounced) {
    Choose(kPIC18F452);
    UseHex({{0x0000, 0, {0x12, 0xEF}},
            UpperRecord(0x30),
            {0x0000, 0, {0x00, 0x22}},
            UpperRecord(0xF0),
            {0x0004, 0, {0x99, 0x00}}});
    peer.ExpectSetup(PacketAt(0x00, 0), 0x01)
        .Expect({5})
        .Expect(Chunk(0x00, 0x00, {0x12, 0xEF}))
        .Reply({0x85});
    // The upper address 0x30 is passed over along with its record, so 0xF0 is the first one
    // announced.
    peer.Expect({0xFF}).ExpectParam(25, 0xF0).Expect({5});
    // The run opened after the announcement is closed again without a chunk, because the EEPROM
    // needs its own set-up.
    peer.Expect({0xFF}).ExpectSetup(PacketAt(0x10, 0, 0xF0)).Expect({5});
    // The segment offset 0x0004 is halved to the chunk address 0x0002.
    peer.Expect(Chunk(0x02, 0x00, {0x99, 0x00})).Reply({0x85}).Expect({0xFF});
    peer.Start();
    ASSERT_TRUE(dlg.CheckHexFile());
    dlg.m_bFullVerify = 0;
    EXPECT_TRUE(dlg.VerifyHex(0, FALSE));
    peer.Finish();
}

TEST_F(VerifyHex, ConfigurationModeStartsAtTheNotedRecord) {
    Choose(kPIC18F452);
    UseHex({{0x0000, 0, {0x12, 0xEF}}, UpperRecord(0x30), {0x0000, 0, {0x22, 0x27}}});
    ASSERT_TRUE(dlg.CheckHexFile());
    // The configuration record is the third line.
    dlg.m_nCfgRecordPos = static_cast<int>(FormatHexRecord({0x0000, 0, {0x12, 0xEF}}).size() +
                                           FormatHexRecord(UpperRecord(0x30)).size());
    dlg.m_bFullVerify = 1;
    // The record with the upper address lies before the start position and the upper address is
    // cleared here. The script still expects 0x30 to be announced, so the configuration pass has
    // to supply it without reading that record.
    dlg.m_hex.SetUpper(0);
    peer.ExpectSetup(PacketAt(0x00, 2), 0x81).Expect({5}).Expect({0xFF}).ExpectParam(25, 0x30).Expect({5});
    peer.Expect(Chunk(0x00, 0x00, {0x00, 0x27})).Reply({0x85}).Expect({0xFF});
    peer.Start();
    // With TRUE the level is the argument, 2, although this is a full verification; compare the
    // set-up packet expected above.
    EXPECT_TRUE(dlg.VerifyHex(2, TRUE));
    peer.Finish();
}

// One chunk can bring several reports. Distances 12 and 2 name the cells 0x14 and 0x1E, and each
// box is answered with a 0 before the next report comes.
TEST_F(VerifyHex, TwoMismatchesAtVddmaxLeaveOneFlag) {
    Choose(kPIC16C61);
    UseHex({{0x0010, 0, kSixteen}});
    peer.ExpectSetup(PacketAt(0x00, 0), 0x01).Expect({5}).Expect(Chunk(0x10, 0x00, kSixteen));
    peer.Reply({12, 0x00, 0x00}).Expect({0}).Reply({2, 0x00, 0x00}).Expect({0}).Reply({0x85}).Expect({0xFF});
    peer.Start();
    ASSERT_TRUE(dlg.CheckHexFile());
    dlg.m_bFullVerify = 0;
    dlg.m_nVerifyMismatch = 0;
    EXPECT_TRUE(dlg.VerifyHex(0, FALSE));
    peer.Finish();
    EXPECT_EQ(host.m_boxes.size(), 2u);
    // The flag is set and not added up: two mismatches at Vddmax leave 2, not 4.
    EXPECT_EQ(dlg.m_nVerifyMismatch, 2);
}

} // namespace
