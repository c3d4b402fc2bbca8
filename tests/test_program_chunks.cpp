// The programming pass byte for byte: record and block chunks, mode changes inside the file, the
// replies to a chunk, the word-by-word path and the STATUS register of SPI EEPROMs.
#include "chips/Catalogue.h"
#include "support/HexRecords.h"
#include "support/PeerFixture.h"

#include "ops/SpiStatusDlg.h"

#include <fstream>
#include <vector>

namespace {

// Catalogue indexes beyond the shared ones.
enum : int {
    kPIC16F818 = 85,
    kPIC16F88 = 98,
    kAT24C01 = 132,
    kSPI256x8 = 146,
};

using Bytes = std::vector<BYTE>;

// Builds a chunk as it goes over the line: count, address low and high, data, checksum. The count
// is one byte, so data may hold at most 255 bytes.
Bytes Chunk(BYTE byLow, BYTE byHigh, const Bytes& data) {
    Bytes chunk = {static_cast<BYTE>(data.size()), byLow, byHigh};
    // The checksum starts with the three header bytes and wraps at 256. For {0x33, 0x00, 0x44,
    // 0x00} at 0x0010 it is 0x04 + 0x10 + 0x33 + 0x44 = 0x8B.
    BYTE bySum = static_cast<BYTE>(data.size() + byLow + byHigh);
    for (BYTE by : data) {
        chunk.push_back(by);
        bySum = static_cast<BYTE>(bySum + by);
    }
    chunk.push_back(bySum);
    return chunk;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Stands for the bytes of a block or word that the file leaves out; they are sent as 0xFF. The
// parentheses in the constructor matter, since braces would ask for a list of two elements.
Bytes Fill(int nCount) {
    return Bytes(static_cast<size_t>(nCount), 0xFF);
}

// Fixture for ProgramHex. A test selects the chip, writes a HEX file with UseHex, queues the
// exchange in the order the pass sends it, then starts the peer and runs the pass. The usual frame
// is set-up, overrides, 0x04 to begin programming, chunks each answered with 0x85, and 0xFF to
// end. A change of memory area closes that frame with 0xFF and opens another.
class ProgramPass : public CPeerTest {
protected:
    void UseHex(const std::string& strText) {
        const std::string strPath = m_strTempDir + "/image.hex";
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the path is handed on. Binary mode keeps file offsets equal to indexes
        // in strText, which the test of m_nCfgRecordPos relies on.
        std::ofstream(strPath, std::ios::binary) << strText;
        dlg.SetHexPath(strPath);
    }
    // The set-up exchange of the programming pass and the chip's overrides, from its catalogue row
    // (not from the profile the engine filled, so that a field the fill loses shows on the line).
    const CChipRow& Row() const { return ChipRow(dlg.m_nChipIndex); }
    // Set-up bytes in order: chip sub, chip code, mode (0x00 for program memory, 0x10 for data
    // EEPROM), supply or bus code, and the sixth byte, which is the upper address on PIC18.
    void ExpectStart(BYTE byMode, BYTE bySixth = 0) {
        peer.ExpectSetup({Row().byChipSub, Row().byChipCode, byMode, SupplyOrBus(), bySixth});
        ExpectOverrides();
    }
    // Slots 81 to 83 go out in ascending order, and only where the catalogue differs from the
    // defaults 0x08, 0x0E and 0x01. The PIC16F88 differs in all three and sends 0x18, 0x17 and
    // 0x0A; the PIC16C61 sends none.
    void ExpectOverrides() {
        if (Row().cmdBeginProg != 0x08)
            peer.ExpectParam(81, Row().cmdBeginProg);
        if (Row().cmdEndProg != 0x0E)
            peer.ExpectParam(82, Row().cmdEndProg);
        if (Row().cmdProgAux != 0x01)
            peer.ExpectParam(83, Row().cmdProgAux);
    }
    // The fourth set-up byte has two uses: rows with algorithm 7 or above put their bus code
    // there, the others 0x00 while programming.
    BYTE SupplyOrBus() const { return Row().nAlgorithm >= 7 ? Row().byBusCode : 0x00; }
    void ExpectChunk(const Bytes& chunk) { peer.Expect(chunk).Reply({0x85}); }
};

TEST_F(ProgramPass, SixteenByteRecordAtZeroIsOneChunkAtFiveVolts) {
    UseChip(dlg, kPIC16C61);
    // Starts from another index so that the move to 1, in the dialog and in the combo box alike,
    // can be seen after the pass.
    dlg.m_nVddIndex = 2;
    UseHex(HexRecord(0, HexBytes(16, 0x30)) + HexEnd());
    // No overrides: the chip uses the programmer's default codes.
    peer.ExpectSetup({0x00, 0x10, 0x00, 0x00, 0x00}).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, HexBytes(16, 0x30)));
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    EXPECT_EQ(dlg.m_nVddIndex, 1);
    EXPECT_EQ(host.m_comboSel[IDC_VDD_COMBO], 1);
    // The file has no configuration word, and the pass has to leave that on record for the
    // configuration step that follows it.
    EXPECT_TRUE(dlg.m_bNoCfgInHex);
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(ProgramPass, RecordWiderThanAChunkGoesAsTwoChunks) {
    UseChip(dlg, kPIC16C61);
    // 255 bytes at an odd address are read as 256 bytes from 0: one more than a count byte holds.
    const Bytes data = HexBytes(255, 1);
    UseHex(HexRecord(0x0001, data) + HexEnd());
    peer.ExpectSetup({0x00, 0x10, 0x00, 0x00, 0x00}).Expect({0x04});
    // The first chunk takes 254 bytes, one filler and 253 from the file, so that no word is split.
    // The remaining two bytes, data[253] and data[254], belong to 0xFE and 0xFF.
    ExpectChunk(Chunk(0x00, 0x00, Join({Fill(1), Bytes(data.begin(), data.begin() + 253)})));
    ExpectChunk(Chunk(0xFE, 0x00, Bytes(data.begin() + 253, data.end())));
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
}

TEST_F(ProgramPass, ConfigurationWordsStayOutOfTheImage) {
    // Each case gives a file, the chunk that may leave for the chip, and the two words the dialog
    // must hold afterwards. In the first, 0x1FFE yields word 1 as 0x0FF5, the record's next word
    // goes out at 0x2000, and word 2 reads 0x0FFF, the erased value of a 12-bit chip.
    struct Case {
        int nChip;
        std::string strHex;
        Bytes chunk; // what goes out of the image, empty for nothing
        WORD wCfg1, wCfg2;
    };
    const Case cases[] = {
        // 12-bit: word 0xFFF; the word after it in the same record is still programmed.
        // (0x2000 lies outside the chip: the user goes on.)
        {kPIC16C54C, HexRecord(0x1FFE, {0xF5, 0x0F, 0x34, 0x12}), Chunk(0x00, 0x20, {0x34, 0x12}), 0x0FF5,
         0x0FFF},
        // Two words in one record.
        {kPIC16F88, HexRecord(0x400E, {0x30, 0x3F, 0x7C, 0x3F}), {}, 0x3F30, 0x3F7C},
        // Word 1 only: word 2 stays erased.
        {kPIC16F88, HexRecord(0x400E, {0x30, 0x3F}), {}, 0x3F30, 0x3FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nChip);
        // Each case has a peer of its own on the fixture's link, so one case's script cannot run
        // into the next.
        CScriptedPeer casePeer(dlg.m_link);
        UseChip(dlg, c.nChip);
        dlg.m_wCfgWord2 = 0x1234; // left from an earlier file
        UseHex(c.strHex + HexEnd());
        // Meant for the question about 0x2000 in the first case. Assigning the list anew drops an
        // answer a previous case left unused.
        host.m_boxAnswers = {kAnswerOk};
        casePeer.ExpectSetup({ChipRow(c.nChip).byChipSub, ChipRow(c.nChip).byChipCode, 0x00, 0x00, 0x00});
        if (c.nChip == kPIC16F88)
            casePeer.ExpectParam(81, 0x18).ExpectParam(82, 0x17).ExpectParam(83, 0x0A);
        casePeer.Expect({0x04});
        // Without a chunk the pass still opens and closes programming, so 0x04 is followed at once
        // by 0xFF.
        if (!c.chunk.empty())
            casePeer.Expect(c.chunk).Reply({0x85});
        casePeer.Expect({0xFF});
        casePeer.Start();
        EXPECT_TRUE(dlg.ProgramHex(FALSE));
        casePeer.Finish();
        EXPECT_FALSE(dlg.m_bNoCfgInHex);
        EXPECT_EQ(dlg.m_wCfgWord1, c.wCfg1);
        EXPECT_EQ(dlg.m_wCfgWord2, c.wCfg2);
    }
}

// HEX addresses from 0x4200 on are data EEPROM. The chunk address is counted from there but stays
// in HEX bytes, two to a cell: the record at 0x4210 goes to 0x10.
TEST_F(ProgramPass, DataEepromSwitchSetsUpAgainAndSendsCellAddresses) {
    UseChip(dlg, kPIC16F84A);
    UseHex(HexRecord(0, {0x01, 0x30, 0x02, 0x30}) + HexRecord(0x4200, {0x11, 0x00, 0x22, 0x00}) +
           HexRecord(0x4210, {0x33, 0x00, 0x44, 0x00}) + HexEnd());
    ExpectStart(0x00);
    peer.Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, {0x01, 0x30, 0x02, 0x30}));
    peer.Expect({0xFF});
    // The area is part of the set-up packet, so the switch takes a new exchange with mode 0x10,
    // overrides included, and a new 0x04.
    ExpectStart(0x10);
    peer.Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, {0x11, 0x00, 0x22, 0x00}));
    ExpectChunk(Chunk(0x10, 0x00, {0x33, 0x00, 0x44, 0x00})); // EEPROM byte 8
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
}

TEST_F(ProgramPass, DataEepromSetupClearsTheBlockBitAndEachRecordIsABlock) {
    UseChip(dlg, kPIC16F818); // chip code 0x34: block programming
    UseHex(HexRecord(0, HexBytes(8)) + HexRecord(0x4200, {0x11, 0x00, 0x22, 0x00}) +
           HexRecord(0x4208, {0x33, 0x00}) + HexEnd());
    peer.ExpectSetup({0x00, 0x34, 0x00, 0x00, 0x00});
    ExpectOverrides();
    peer.Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, HexBytes(8)));
    peer.Expect({0xFF});
    // 0x34 without the block bit 0x04 is 0x30.
    peer.ExpectSetup({0x00, 0x30, 0x10, 0x00, 0x00});
    ExpectOverrides();
    peer.Expect({0x04});
    // The two records fill the lower and upper half of one 16-byte group, yet each goes as its own
    // 8-byte block. In program memory the same layout grows into one 16-byte block, as the case
    // LowerHalfGrowsTo16 shows.
    ExpectChunk(Chunk(0x00, 0x00, Join({{0x11, 0x00, 0x22, 0x00}, Fill(4)})));
    ExpectChunk(Chunk(0x08, 0x00, Join({{0x33, 0x00}, Fill(6)})));
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    EXPECT_EQ(dlg.m_chip.byChipCode, 0x34);
}

TEST_F(ProgramPass, DataEepromRecordsOfOneBlockGoInTheFirstOfThem) {
    UseChip(dlg, kPIC16F877A); // 16-byte blocks
    UseHex(HexRecord(0x4200, {0x11, 0x00, 0x22, 0x00}) + HexRecord(0x4208, {0x33, 0x00}) + HexEnd());
    ExpectStart(0x00);
    // The file has no program memory, but the pass opens with the program-memory set-up all the
    // same, and 0xFF closes it before the switch.
    peer.Expect({0x04, 0xFF});
    peer.ExpectSetup({0xC0, 0x30, 0x10, 0x00, 0x00});
    ExpectOverrides();
    peer.Expect({0x04, 0xFF}).ExpectParam(16, 0x40).Expect({0x04});
    // The block is put together by offset: four bytes at 0, filler at 4, the second record's two
    // bytes at 8, filler from 10 to 15. Sent separately, the second block's filler would fall on
    // cells already written.
    ExpectChunk(Chunk(0x00, 0x00, Join({{0x11, 0x00, 0x22, 0x00}, Fill(4), {0x33, 0x00}, Fill(6)})));
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
}

// The chunks are listed in the order they must be sent, which follows the first record of each
// block in the file.
struct BlockCase {
    const char* pszName;
    int nChip;
    std::string strHex;
    std::vector<Bytes> chunks;
};

void PrintTo(const BlockCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class BlockMode : public ProgramPass, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockMode, ChunksAreBlocksOfTheirGroup) {
    const BlockCase& c = GetParam();
    UseChip(dlg, c.nChip);
    UseHex(c.strHex + HexEnd());
    ExpectStart(0x00);
    // One 0x04 serves the whole list: inside program memory, passing from block to block needs no
    // new command.
    peer.Expect({0x04});
    for (const Bytes& chunk : c.chunks)
        ExpectChunk(chunk);
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
}

// Each half counts up from a value of its own, 0xA0 or 0xB0, so a swapped or shifted half shows in
// the merged block.
const Bytes kA = HexBytes(8, 0xA0);
const Bytes kB = HexBytes(8, 0xB0);

INSTANTIATE_TEST_SUITE_P(
    Records, BlockMode,
    ::testing::Values(
        // 16-byte blocks (bit 7 of the chip sub): two halves merge into one block.
        BlockCase{"TwoHalvesMerge",
                  kPIC16F877A,
                  HexRecord(0x10, kA) + HexRecord(0x18, kB),
                  {Chunk(0x10, 0x00, Join({kA, kB}))}},
        // 8-byte blocks: a lone record in the upper half is padded in front.
        BlockCase{"LoneUpperHalf",
                  kPIC16F818,
                  HexRecord(0x0C, {1, 2, 3, 4}),
                  {Chunk(0x08, 0x00, Join({Fill(4), {1, 2, 3, 4}}))}},
        BlockCase{"LowerHalfGrowsTo16",
                  kPIC16F818,
                  HexRecord(0x00, {1, 2, 3, 4}) + HexRecord(0x08, {5, 6}),
                  {Chunk(0x00, 0x00, Join({{1, 2, 3, 4}, Fill(4), {5, 6}, Fill(6)}))}},
        // Two records inside the upper half stay one 8-byte block at its own address.
        BlockCase{"UpperHalfMerge",
                  kPIC16F818,
                  HexRecord(0x08, {1, 2, 3, 4}) + HexRecord(0x0C, {5, 6, 7, 8}),
                  {Chunk(0x08, 0x00, {1, 2, 3, 4, 5, 6, 7, 8})}},
        // Records running past their group are split over the blocks they touch.
        BlockCase{"SplitEightByteBlocks",
                  kPIC16F818,
                  HexRecord(0x08, HexBytes(12)),
                  {Chunk(0x08, 0x00, HexBytes(8)), Chunk(0x10, 0x00, Join({HexBytes(4, 8), Fill(4)}))}},
        BlockCase{"SplitSixteenByteBlocks",
                  kPIC16F877A,
                  HexRecord(0x08, HexBytes(16)),
                  {Chunk(0x00, 0x00, Join({Fill(8), HexBytes(8)})),
                   Chunk(0x10, 0x00, Join({HexBytes(8, 8), Fill(8)}))}},
        BlockCase{"LongRecordOverThreeGroups",
                  kPIC16F877A,
                  HexRecord(0x1C, HexBytes(24)),
                  {Chunk(0x10, 0x00, Join({Fill(12), HexBytes(4)})), Chunk(0x20, 0x00, HexBytes(16, 4)),
                   Chunk(0x30, 0x00, Join({HexBytes(4, 20), Fill(12)}))}},
        // A record of another group is not merged; it becomes the next block.
        BlockCase{"NextGroupNotMerged",
                  kPIC16F877A,
                  HexRecord(0x10, kA) + HexRecord(0x20, kB),
                  {Chunk(0x10, 0x00, Join({kA, Fill(8)})), Chunk(0x20, 0x00, Join({kB, Fill(8)}))}},
        // A record of the group further on in the file goes with the group's block, not again.
        BlockCase{"LaterRecordOfTheGroupRidesAlong",
                  kPIC16F877A,
                  HexRecord(0x10, kA) + HexRecord(0x100, kB) + HexRecord(0x18, kB),
                  {Chunk(0x10, 0x00, Join({kA, kB})), Chunk(0x00, 0x01, Join({kB, Fill(8)}))}},
        BlockCase{"LaterRecordInTheOtherHalfWaits",
                  kPIC16F818,
                  HexRecord(0x00, {1, 2, 3, 4}) + HexRecord(0x100, {5, 6}) + HexRecord(0x04, {7, 8}) +
                      HexRecord(0x08, {9, 10}),
                  {Chunk(0x00, 0x00, {1, 2, 3, 4, 7, 8, 0xFF, 0xFF}),
                   Chunk(0x00, 0x01, Join({{5, 6}, Fill(6)})), Chunk(0x08, 0x00, Join({{9, 10}, Fill(6)}))}}),
    [](const ::testing::TestParamInfo<BlockCase>& p) { return std::string(p.param.pszName); });

TEST_F(ProgramPass, Slot16PrecedesEveryChunkFromTheIdLocationsOn) {
    UseChip(dlg, kPIC16F877A); // bit 7 of the chip sub set
    UseHex(HexRecord(0, {1, 2, 3, 4}) + HexRecord(0x4000, HexBytes(8)) + HexRecord(0x400E, {0x72, 0x3F}) +
           HexRecord(0x4200, {0x10, 0x00}) + HexEnd());
    ExpectStart(0x00);
    peer.Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, Join({{1, 2, 3, 4}, Fill(12)})));
    // The ID words: an 8-byte block; the configuration word is kept for later, without slot 16.
    peer.Expect({0xFF}).ExpectParam(16, 0x40).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x40, HexBytes(8)));
    // The data EEPROM: set up without the block bit, then slot 16 again; its cells go in 16-byte
    // blocks from address 0.
    peer.Expect({0xFF}).ExpectSetup({0xC0, 0x30, 0x10, 0x00, 0x00});
    ExpectOverrides();
    peer.Expect({0x04, 0xFF}).ExpectParam(16, 0x40).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, Join({{0x10, 0x00}, Fill(14)})));
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    // The record at 0x400E sent no chunk; its bytes 0x72, 0x3F were kept, low byte first.
    EXPECT_EQ(dlg.m_wCfgWord1, 0x3F72);
}

// A cell takes two HEX bytes, so a 256-cell block of the chip spans 0x200 in the file. The control
// byte in slot 29 is 0xA0 plus twice the block number: 0x0200 gives 0xA2, 0x0600 gives 0xA6. Block
// 0 needs no slot, because the set-up packet already carries 0xA0. Each later change needs 0xFF
// first, to leave programming, and 0x04 after it.
TEST_F(ProgramPass, I2cBlocksAreSelectedWhenTheFileReachesThem) {
    UseChip(dlg, kI2C1Kx8);
    std::string strHex;
    for (unsigned nAddr : {0x0000u, 0x0010u, 0x0200u, 0x0210u, 0x0400u, 0x0600u})
        strHex += HexRecord(nAddr, HexBytes(16, static_cast<int>(nAddr >> 4)));
    UseHex(strHex + HexEnd());
    peer.ExpectSetup({0x00, 0x00, 0x33, 0xA0, 0x00}).Expect({0x04});
    // Each record's data starts with its address divided by 16, such as 0x21 for 0x0210, so data
    // sent under a wrong address would be noticed.
    ExpectChunk(Chunk(0x00, 0x00, HexBytes(16, 0x00)));
    ExpectChunk(Chunk(0x10, 0x00, HexBytes(16, 0x01)));
    peer.Expect({0xFF}).ExpectParam(29, 0xA2).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x02, HexBytes(16, 0x20)));
    ExpectChunk(Chunk(0x10, 0x02, HexBytes(16, 0x21)));
    peer.Expect({0xFF}).ExpectParam(29, 0xA4).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x04, HexBytes(16, 0x40)));
    peer.Expect({0xFF}).ExpectParam(29, 0xA6).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x06, HexBytes(16, 0x60)));
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
}

// The block's slot unanswered: no chunk goes into the value the programmer still waits for.
TEST_F(ProgramPass, UnansweredI2cBlockSlotEndsThePass) {
    UseChip(dlg, kI2C1Kx8);
    UseHex(HexRecord(0x0000, HexBytes(16, 0x08)) + HexRecord(0x0200, HexBytes(16, 0x08)) + HexEnd());
    peer.ExpectSetup({0x00, 0x00, 0x33, 0xA0, 0x00}).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, HexBytes(16, 0x08)));
    // The script ends after the slot number, where the pass waits for an answer. It has to give up
    // there: a chunk sent now would have its first byte taken as the slot's value.
    peer.Expect({0xFF, 0x0A, 29});
    peer.Start();
    EXPECT_FALSE(dlg.ProgramHex(FALSE));
    peer.Finish();
}

// Configuration bytes as gpasm's CONFIG directive writes them: odd addresses, odd counts.
const std::string kPic18Hex = HexRecord(0, {0x12, 0xEF, 0x00, 0xF0}) + HexUpper(0x20) +
                              HexRecord(0, HexBytes(8, 1)) + HexUpper(0x30) +
                              HexRecord(1, {0x02, 0x1F, 0x1E}) + HexRecord(5, {0x83, 0x81}) +
                              HexRecord(8, {0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}) + HexUpper(0xF0) +
                              HexRecord(0x10, {0x11, 0x00, 0x22, 0x00}) + HexEnd();

class Pic18Pass : public ProgramPass {
protected:
    // The exchange for the image part of kPic18Hex, shared by both tests. The records under upper
    // address 0x30 leave no trace in it: no slot 25 with 0x30 and no chunk between the ID
    // locations and the data EEPROM.
    void ExpectImagePass() {
        peer.ExpectSetup({0x00, 0xB0, 0x00, 0x00, 0x00}).Expect({0x04});
        ExpectChunk(Chunk(0x00, 0x00, Join({{0x12, 0xEF, 0x00, 0xF0}, Fill(12)})));
        // ID locations: the new upper byte, then a set-up exchange that carries it.
        peer.Expect({0xFF}).ExpectParam(25, 0x20).Expect({0x04, 0xFF});
        peer.ExpectSetup({0x00, 0xB0, 0x00, 0x00, 0x20}).Expect({0x04});
        ExpectChunk(Chunk(0x00, 0x00, HexBytes(8, 1)));
        // Data EEPROM: cell numbers, not HEX addresses.
        peer.Expect({0xFF}).ExpectParam(25, 0xF0).Expect({0x04, 0xFF});
        peer.ExpectSetup({0x00, 0xB0, 0x10, 0x00, 0xF0}).Expect({0x04});
        // The record at 0xF00010 holds 16-bit words, one per cell, so its chunk address is 0x10 /
        // 2 = 0x08.
        ExpectChunk(Chunk(0x08, 0x00, {0x11, 0x00, 0x22, 0x00}));
        peer.Expect({0xFF});
    }
};

TEST_F(Pic18Pass, ImagePassSkipsEveryConfigurationRecordAndSwitchesAreas) {
    UseChip(dlg, kPIC18F452);
    UseHex(kPic18Hex);
    ExpectImagePass();
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    EXPECT_FALSE(dlg.m_bNoCfgInHex);
    // Guards the index in the next line. A negative position turns into a very large value in the
    // cast and fails here as well.
    ASSERT_LT(static_cast<size_t>(dlg.m_nCfgRecordPos), kPic18Hex.size());
    EXPECT_EQ(kPic18Hex[static_cast<size_t>(dlg.m_nCfgRecordPos)], ':');
}

TEST_F(Pic18Pass, ConfigurationPassProgramsEverySplitRecord) {
    UseChip(dlg, kPIC18F452);
    UseHex(kPic18Hex);
    ExpectImagePass();
    // Each record is widened to whole words; the bytes the file leaves out are 0xFF.
    peer.ExpectSetup({0x00, 0xB0, 0x80, 0x00, 0x30}).Expect({0x04});
    // The record at 1 with three bytes becomes 0 to 3, with filler in front. The one at 5 with two
    // bytes becomes 4 to 7, with filler on both sides.
    ExpectChunk(Chunk(0x00, 0x00, {0xFF, 0x02, 0x1F, 0x1E}));
    ExpectChunk(Chunk(0x04, 0x00, {0xFF, 0x83, 0x81, 0xFF}));
    ExpectChunk(Chunk(0x08, 0x00, {0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}));
    // The configuration pass ends when the file leaves upper address 0x30; the data EEPROM record
    // further on was handled by the first pass.
    peer.Expect({0xFF});
    peer.Start();
    ASSERT_TRUE(dlg.ProgramHex(FALSE));
    // The second pass begins in the middle of the file, so the caller restores the upper address
    // and moves to the position the first pass noted. That is why the first pass has to succeed
    // before this point.
    dlg.m_hex.SetUpper(0x30);
    dlg.m_hex.Seek(dlg.m_nCfgRecordPos);
    EXPECT_TRUE(dlg.ProgramHex(TRUE));
    peer.Finish();
}

// The title names the area of the failed cell: plain cell, ID word or data EEPROM (ПД).
const char* const kCellTitle = "Неудается запрограммировать ячейку!\n\nАдрес (в HEX файле):  0x";
const char* const kIdTitle = "Неудается запрограммировать ячейку ID!\n\nАдрес (в HEX файле):  0x";
const char* const kDataTitle = "Неудается запрограммировать ячейку ПД!\n\nАдрес (в HEX файле):  0x";

// Address and words are passed as the finished digits, in upper case and without leading zeros:
// 0x0504 is "504", 0x0000 is "0".
std::string FailureText(const char* pszTitle, const char* pszAddr, const char* pszWord, const char* pszRead) {
    return std::string(pszTitle) + pszAddr + "\nПрограммируется слово     0x" + pszWord +
           "\nСчитывается из памяти     0x" + pszRead;
}

struct FailureCase {
    const char* pszName;
    int nChip;
    std::string strHex;
    Bytes before; // everything the pass sends after its set-up and overrides, up to the failing chunk
    // Distance in bytes from the failed cell to the end of the chunk's data, so the cell is chunk
    // address + count - reply. For eight bytes at 0x4000 and a reply of 2 that is 0x4006.
    BYTE byReply;
    std::string strBox;       // empty: the user is not asked, the pass goes on by itself
    std::string strOutside{}; // the question about data outside the chip, answered with OK
};

void PrintTo(const FailureCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class FailedCell : public ProgramPass, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedCell, IsNamedAndGoesOnWithOk) {
    const FailureCase& c = GetParam();
    UseChip(dlg, c.nChip);
    UseHex(c.strHex + HexEnd());
    ExpectStart(0x00);
    // After the distance come the bytes read, 0xFF and 0x3F, giving 0x3FFF. The programmer then
    // waits for a decision; 0x00 lets it go on, and 0x85 completes the same chunk.
    peer.Expect(c.before).Reply({c.byReply, 0xFF, 0x3F}).Expect({0x00}).Reply({0x85}).Expect({0xFF});
    host.m_boxAnswers = {kAnswerOk, kAnswerOk};
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    std::vector<std::string> boxes = host.BoxTexts();
    // The question about the address outside the chip comes first, when there is one. It is
    // checked and removed, so that what is left concerns the failed cell alone.
    if (!c.strOutside.empty()) {
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), c.strOutside);
        boxes.erase(boxes.begin());
    }
    // Even without a box the decision byte 0x00 was expected above; leaving it out would put both
    // sides out of step.
    if (c.strBox.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes, std::vector<std::string>{c.strBox});
        EXPECT_EQ(host.m_boxes.back().nType, kBoxOkCancel);
        EXPECT_EQ(host.m_strStatus, c.strBox);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, FailedCell,
    ::testing::Values(
        // 12 bytes before the end of a record at 0x10: the word at 0x14, its file value 0x0504.
        FailureCase{"ProgramMemory", kPIC16C61, HexRecord(0x10, HexBytes(16)),
                    Join({{0x04}, Chunk(0x10, 0x00, HexBytes(16))}), 12,
                    FailureText(kCellTitle, "14", "504", "3FFF")},
        FailureCase{"IdLocation", kPIC16C61, HexRecord(0x4000, HexBytes(8)),
                    Join({{0x04}, Chunk(0x00, 0x40, HexBytes(8))}), 2,
                    FailureText(kIdTitle, "4006", "706", "3FFF")},
        FailureCase{"TwelveBitIdLocation", kPIC16C54C, HexRecord(0x400, HexBytes(8)),
                    Join({{0x04}, Chunk(0x00, 0x04, HexBytes(8))}), 2,
                    FailureText(kIdTitle, "406", "706", "3FFF")},
        // A 12-bit cell beyond the ID words: nothing to show, but the decision byte keeps the box in
        // step.
        FailureCase{"TwelveBitBeyondIds", kPIC16C54C, HexRecord(0x1FFE, {0xF5, 0x0F, 0x34, 0x12}),
                    Join({{0x04}, Chunk(0x00, 0x20, {0x34, 0x12})}), 2, "",
                    "В строке 1 HEX файла адрес 0x2000 вне памяти выбранной микросхемы. Продолжить?"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.pszName); });

TEST_F(ProgramPass, FailedDataEepromCellIsNamedByItsHexAddress) {
    UseChip(dlg, kPIC16F84A);
    UseHex(HexRecord(0x4200, {0x11, 0x00, 0x22, 0x00}) + HexEnd());
    ExpectStart(0x00);
    peer.Expect({0x04, 0xFF});
    ExpectStart(0x10);
    // Four bytes at 0 and a distance of 2 give chunk address 0x02. The message adds 0x4200 back,
    // so the user can find 0x4202 in the file.
    peer.Expect({0x04}).Expect(Chunk(0x00, 0x00, {0x11, 0x00, 0x22, 0x00})).Reply({0x02, 0x00, 0x00});
    peer.Expect({0x00}).Reply({0x85}).Expect({0xFF});
    host.m_boxAnswers = {kAnswerOk};
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{FailureText(kDataTitle, "4202", "22", "0")});
}

TEST_F(ProgramPass, FailedPic18CellIsNamedByItsFullAddress) {
    UseChip(dlg, kPIC18F452);
    UseHex(HexUpper(0x20) + HexRecord(0, HexBytes(8)) + HexEnd());
    // The pass opens with upper address 0, finds no record there and closes. It then puts 0x20
    // into slot 25 and sets up again with 0x20 in the last byte.
    peer.ExpectSetup({0x00, 0xB0, 0x00, 0x00, 0x00})
        .Expect({0x04, 0xFF})
        .ExpectParam(25, 0x20)
        .Expect({0x04, 0xFF});
    peer.ExpectSetup({0x00, 0xB0, 0x00, 0x00, 0x20}).Expect({0x04});
    peer.Expect(Chunk(0x00, 0x00, HexBytes(8))).Reply({0x04, 0xFF, 0x00});
    peer.Expect({0x00}).Reply({0x85}).Expect({0xFF});
    host.m_boxAnswers = {kAnswerOk};
    peer.Start();
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    // 0x200000 + 8 - 4 = 0x200004: the upper byte has to be part of the address shown. On PIC18
    // the ID locations get the plain cell title.
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{FailureText(kCellTitle, "200004", "504", "FF")});
}

TEST_F(ProgramPass, CancelInTheFailureBoxStopsTheProgrammer) {
    UseChip(dlg, kPIC16C61);
    UseHex(HexRecord(0x10, HexBytes(16)) + HexRecord(0x20, HexBytes(16)) + HexEnd());
    ExpectStart(0x00);
    // Distance 2 names the last word of the chunk. Cancel answers with 0x01, and the record at
    // 0x20 must not follow.
    peer.Expect({0x04}).Expect(Chunk(0x10, 0x00, HexBytes(16))).Reply({0x02, 0x00, 0x00}).Expect({0x01});
    host.m_boxAnswers = {kAnswerCancel};
    host.m_nProgressPos = 7;
    peer.Start();
    EXPECT_FALSE(dlg.ProgramHex(FALSE));
    peer.Finish();
    EXPECT_EQ(host.m_boxes.size(), 1u);
    // The user chose to stop, so no error text is kept for later display, and the progress bar
    // goes back from 7 to 0.
    EXPECT_TRUE(dlg.m_strLastStatus.empty());
    EXPECT_EQ(host.m_nProgressPos, 0);
}

TEST_F(ProgramPass, CellOutsideEveryAreaOfA14BitPicEndsWithTheHexReadError) {
    UseChip(dlg, kPIC16C61);
    UseHex(HexRecord(0x4000, HexBytes(8)) + HexEnd());
    ExpectStart(0x00);
    // 0x4008 - 0x0A = 0x3FFE: neither program memory nor an ID word. The programmer is told to stop.
    peer.Expect({0x04}).Expect(Chunk(0x00, 0x40, HexBytes(8))).Reply({0x0A, 0x00, 0x00}).Expect({0x01});
    peer.Start();
    EXPECT_FALSE(dlg.ProgramHex(FALSE));
    peer.Finish();
    // The address cannot be looked up in the file, so there is nothing to ask the user; the error
    // goes to the status line instead of a box.
    EXPECT_TRUE(host.m_boxes.empty());
    EXPECT_EQ(dlg.m_strLastStatus, "Ошибка чтения HEX файла по адресу 0x3FFE\nЕсли ошибка будет повторяться, "
                                   "обратитесь к разработчику.");
    EXPECT_EQ(host.m_strStatus, dlg.m_strLastStatus);
}

TEST_F(ProgramPass, ErrorReplyShowsTheProgrammersTextAndAMissingCodeFailsToo) {
    struct Case {
        Bytes reply;
        std::vector<std::string> boxes;
    };
    // 0xAA announces an error code. 0x19 is 25, shown with its text. When the code does not
    // arrive, the wait runs out and the report says that the programmer does not answer.
    const Case cases[] = {
        {{0xAA, 0x19},
         {"Программирование: Ошибка 25. EEPROM I2C не принимает управляющее слово (в течение 30мс нет ask)"}},
        {{0xAA}, {"Программатор не отвечает."}},
    };
    for (const Case& c : cases) {
        // Host, dialog and peer are new for each case, so boxes and link state do not carry over.
        // The 200 ms timeout bounds the wait in the case without a code.
        CScriptedHost caseHost;
        CZelkorDlg caseDlg(&caseHost);
        caseDlg.m_nReplyTimeoutMs = 200;
        caseDlg.m_bPortOpen = 1;
        CScriptedPeer casePeer(caseDlg.m_link);
        UseChip(caseDlg, kI2C2Kx8);
        const std::string strPath = m_strTempDir + "/image.hex";
        std::ofstream(strPath, std::ios::binary)
            << HexRecord(0, HexBytes(16)) + HexRecord(0x10, HexBytes(16)) + HexEnd();
        caseDlg.SetHexPath(strPath);
        casePeer.ExpectSetup({0x00, 0x00, 0x33, 0xA0, 0x00}).Expect({0x04});
        // The file has a second record at 0x10, but after an error reply no further chunk may be
        // sent.
        casePeer.Expect(Chunk(0x00, 0x00, HexBytes(16))).Reply(c.reply);
        casePeer.Start();
        EXPECT_FALSE(caseDlg.ProgramHex(FALSE));
        casePeer.Finish();
        EXPECT_EQ(caseHost.BoxTexts(), c.boxes);
    }
}

TEST_F(ProgramPass, SmallestI2cEepromGoesWordByWordAndItsFailureBlamesTheChip) {
    UseChip(dlg, kAT24C01);
    UseHex(HexRecord(0, {0x11, 0x00, 0x22, 0x00}) + HexEnd());
    peer.ExpectSetup({0x00, 0x04, 0x33, 0x01, 0x00}).Expect({0x04});
    // Each word travels as a chunk of its own, with count 2 and its own checksum: 0x02 + 0x11 =
    // 0x13. The next word waits for the 0x85.
    peer.Expect({0x02, 0x00, 0x00, 0x11, 0x00, 0x13}).Reply({0x85});
    peer.Expect({0x02, 0x02, 0x00, 0x22, 0x00}); // no answer to the second word's checksum
    peer.IgnoreRest();
    peer.Start();
    EXPECT_FALSE(dlg.ProgramHex(FALSE));
    peer.Finish();
    EXPECT_EQ(dlg.m_strLastStatus, "Микросхема укзана не верно, либо неисправна!");
}

// WPEN is bit 7 of the status byte, BP1 bit 3 and BP0 bit 2, so all three give 0x80 + 0x08 + 0x04
// = 0x8C. Closed without loading, the ticks do not count and the byte is 0x00.
struct StatusCase {
    const char* pszName;
    int bWpen, bBp1, bBp0;
    bool bLoad; // closed with "Загрузить"
    BYTE byStatus;
};

void PrintTo(const StatusCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class SpiStatusWrite : public ProgramPass, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SpiStatusWrite, FollowsTheImageWithTheChosenBits) {
    const StatusCase& c = GetParam();
    UseChip(dlg, kSPI256x8);
    UseHex(HexRecord(0, {0x5A, 0x00}) + HexEnd());
    // Plays the user at the dialog: it sets the three ticks, and its return value says whether the
    // dialog was closed with the load button.
    host.m_spiStatus = [&c](CSpiStatusDlg& status) {
        status.m_bWpen = c.bWpen;
        status.m_bBp1 = c.bBp1;
        status.m_bBp0 = c.bBp0;
        return c.bLoad;
    };
    peer.ExpectSetup({0x00, 0x00, 0x35, 0x00, 0x00}).Expect({0x04});
    ExpectChunk(Chunk(0x00, 0x00, {0x5A, 0x00}));
    peer.Expect({0xFF});
    // Status write: no presence check (the status byte 0x01 raises no question), the bus mode.
    peer.ExpectSetup({0x00, 0x00, 0x35, 0x00, 0x00}, 0x01).Expect({0x09, c.byStatus}).Reply({0x00});
    peer.Start();
    // The status write is part of the image pass: ProgramHex asks for the bits and sends them
    // after the image itself has been closed with 0xFF.
    EXPECT_TRUE(dlg.ProgramHex(FALSE));
    peer.Finish();
    EXPECT_TRUE(host.m_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, SpiStatusWrite,
                         ::testing::Values(StatusCase{"AllThree", 1, 1, 1, true, 0x8C},
                                           StatusCase{"Bp0Only", 0, 0, 1, true, 0x04},
                                           StatusCase{"WpenOnly", 1, 0, 0, true, 0x80},
                                           StatusCase{"TickedThenEscape", 1, 1, 1, false, 0x00}),
                         [](const ::testing::TestParamInfo<StatusCase>& p) {
                             return std::string(p.param.pszName);
                         });

TEST(SpiStatusDialog, StartsClearEveryTimeAndIsTakenOnlyOnLoad) {
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    int nShown = 0;
    bool bLoad = true;
    // The capture by reference lets one handler serve both showings, with bLoad changed in
    // between. The check at its start fails if ticks from the first showing reappear in the
    // second.
    host.m_spiStatus = [&](CSpiStatusDlg& status) {
        EXPECT_EQ(status.m_bWpen + status.m_bBp1 + status.m_bBp0, 0) << "showing " << nShown;
        status.m_bWpen = status.m_bBp1 = status.m_bBp0 = 1;
        ++nShown;
        return bLoad;
    };
    dlg.AskSpiStatus();
    EXPECT_EQ(dlg.m_bWpen + dlg.m_bBp1 + dlg.m_bBp0, 3);
    bLoad = false;
    dlg.AskSpiStatus();
    // The handler ticked all three again, so zero shows that closing without loading clears the
    // bits accepted the first time as well as ignoring the new ones.
    EXPECT_EQ(dlg.m_bWpen + dlg.m_bBp1 + dlg.m_bBp0, 0);
    EXPECT_EQ(nShown, 2);
}

} // namespace
