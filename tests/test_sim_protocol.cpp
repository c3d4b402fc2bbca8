// The simulator as a byte state machine: what it answers to the host's bytes, per family.
#include "sim/Simulator.h"
#include "support/SimRows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Bytes = std::vector<BYTE>;

// Feeds host bytes straight into the simulator's state machine, without threads or a dialog, and
// compares the exact replies. The helpers build the set-up packet, the data chunks and the
// expected streams, so a test mostly reads as a list of commands. A set-up exchange comes before
// the commands, since it chooses the chip, the memory area and the supply level. Cells keep their
// contents across set-ups, which lets a test program an area and read it back later.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Adds modulo 256, as the set-up packet, the chunks and the read streams need it: 0xFF + 0x3F is
// 0x13E and gives 0x3E.
BYTE Sum(const Bytes& bytes) {
    BYTE by = 0;
    for (BYTE b : bytes)
        by = static_cast<BYTE>(by + b);
    return by;
}

// The host's set-up exchange: reset, status, the packet. bySixth -1: the size byte of the row.
Bytes SetupBytes(const CChipRow& row, BYTE byMode, BYTE bySupply = 0, int nSixth = -1) {
    // The fifth byte has two uses: the bus code from family 7 up, the supply level for the PICs
    // below that.
    BYTE byFifth = row.nAlgorithm >= 7 ? row.byBusCode : bySupply;
    // The size counts in steps of 32768 cells, so 131072 cells give 4 and a small chip gives 0.
    // PIC18 tests pass nSixth instead, where the byte picks a segment such as 0x20 or 0x30.
    BYTE bySixth = nSixth >= 0 ? static_cast<BYTE>(nSixth) : static_cast<BYTE>(row.nProgSize >> 15);
    return {0x01, 0x00, 0x02, row.byChipSub, row.byChipCode, byMode, byFifth, bySixth};
}

Bytes SetupReply(const CChipRow& row, BYTE byMode, BYTE bySupply = 0, int nSixth = -1) {
    Bytes packet = SetupBytes(row, byMode, bySupply, nSixth);
    // Echo of the reset, the status of a seated chip, and the sum of the five bytes after 0x02.
    // For the codes 0x33 and 0xA0 that is 0xD3.
    return {0x01, 0x81, Sum(Bytes(packet.begin() + 3, packet.end()))};
}

// Count, address low, address high, the data, the sum of all of them. Built at its full size: GCC 12
// takes an insert after the three header bytes for a write past them (-Warray-bounds).
Bytes Chunk(WORD wAddr, const Bytes& data) {
    // Three header bytes and one for the sum. The count is a single byte, so data may have at most
    // 255 bytes. The word 0x2805 at address 0 becomes 02 00 00 05 28 2F.
    Bytes c(data.size() + 4);
    c[0] = static_cast<BYTE>(data.size());
    c[1] = static_cast<BYTE>(wAddr & 0xFF);
    c[2] = static_cast<BYTE>(wAddr >> 8);
    std::copy(data.begin(), data.end(), c.begin() + 3);
    c.back() = static_cast<BYTE>(c[0] + c[1] + c[2] + Sum(data));
    return c;
}

Bytes Repeat(const Bytes& unit, size_t n) {
    Bytes out;
    for (size_t i = 0; i < n; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// Holds one simulator per test and fails the test afterwards if that simulator recorded an
// unexpected byte. A test that provokes such bytes must clear the list itself, and simulators made
// inside a test have to be checked there.
class SimProtocol : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& s : sim.m_protocolErrors)
            ADD_FAILURE() << "protocol error: " << s;
    }
    // Runs a set-up exchange and checks its replies.
    void DoSetup(const CChipRow& row, BYTE byMode, BYTE bySupply = 0, int nSixth = -1) {
        // ASSERT leaves only this helper when it fails; the calling test goes on.
        ASSERT_EQ(sim.ReceiveAll(SetupBytes(row, byMode, bySupply, nSixth)),
                  SetupReply(row, byMode, bySupply, nSixth));
    }
    CSimulator sim;
};

TEST_F(SimProtocol, SetupExchangeAnswersStatusAndSum) {
    struct Case {
        const CChipRow* pRow;
        Bytes host, reply;
    };
    // The last two cases begin with the packet itself, without reset and status request, so the
    // sum is their only reply.
    const Case cases[] = {
        {&simrows::kPic16F84A, {0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00}, {0x01, 0x81, 0x30}},
        {&simrows::kI2C2K, {0x01, 0x00, 0x02, 0x00, 0x00, 0x33, 0xA0, 0x00}, {0x01, 0x81, 0xD3}},
        {&simrows::kSpi128K, {0x02, 0x20, 0x00, 0x15, 0x00, 0x04}, {0x39}},
        {&simrows::kPic18F452, {0x02, 0x00, 0xB0, 0x00, 0x00, 0x30}, {0xE0}},
    };
    for (const Case& c : cases) {
        CSimulator s;
        s.SetSocketRow(*c.pRow);
        EXPECT_EQ(s.ReceiveAll(c.host), c.reply) << c.pRow->pszName;
        EXPECT_TRUE(s.m_protocolErrors.empty()) << c.pRow->pszName;
    }
}

TEST_F(SimProtocol, StatusAndSumFaults) {
    sim.SetSocketRow(simrows::kPic16F84A);
    const Bytes setup = SetupBytes(simrows::kPic16F84A, 0);
    // The top bit of the status says that the chip is seated and the low bits carry the firmware
    // code: 0x81 becomes 0x01 here, and code 2 gives 0x82 below.
    sim.m_faults.bNotSeated = true;
    EXPECT_EQ(sim.ReceiveAll(setup), (Bytes{0x01, 0x01, 0x30}));
    sim.m_faults.bNotSeated = false;
    sim.m_faults.byFirmwareCode = 2;
    EXPECT_EQ(sim.ReceiveAll(setup), (Bytes{0x01, 0x82, 0x30}));
    sim.m_faults.bWrongSetupSum = true;
    Bytes reply = sim.ReceiveAll(setup);
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_NE(reply[2], 0x30);
}

TEST_F(SimProtocol, ReadStreamsPerFamilyWithChecksum) {
    struct Case {
        const CChipRow* pRow;
        BYTE byMode;
        int nSixth;
        Bytes command; // after the set-up
        Bytes cells;   // the stream before its checksum
    };
    const BYTE* pFactory = Pic18FactoryConfig(2, nullptr);
    // The two bytes after 0x03 give the span, low byte first, with two addresses per cell. So
    // 0x0800 means 1024 words, and with the five ID and configuration words after them 1029. In
    // the same way 0x0080 covers 64 EEPROM bytes.
    const Case cases[] = {
        // Program words, then four ID words and the configuration word.
        {&simrows::kPic16F84A, 0x00, -1, {0x0A, 0x50, 0x00, 0x03, 0x00, 0x08}, Repeat({0xFF, 0x3F}, 1029)},
        {&simrows::kPic16C54C, 0x00, -1, {0x03, 0x00, 0x04}, Repeat({0xFF, 0x0F}, 517)},
        {&simrows::kPic16F84A, 0x10, -1, {0x03, 0x80, 0x00}, Repeat({0xFF}, 64)},
        {&simrows::kPic18F452, 0x00, 0x30, {0x03, 0x0E, 0x00}, Bytes(pFactory, pFactory + 14)},
        {&simrows::kPic18F452, 0x00, 0x20, {0x03, 0x08, 0x00}, Repeat({0xFF}, 8)},
        {&simrows::kMkw64x16, 0x09, -1, {0x03, 0x80, 0x00}, Repeat({0xFF, 0xFF}, 64)},
        // Byte cells, then the STATUS register.
        {&simrows::kSpi256, 0x35, -1, {0x03, 0x00, 0x02}, Cat({Repeat({0xFF}, 256), {0x00}})},
    };
    for (const Case& c : cases) {
        CSimulator s;
        s.SetSocketRow(*c.pRow);
        ASSERT_EQ(s.ReceiveAll(SetupBytes(*c.pRow, c.byMode, 0, c.nSixth)).size(), 3u);
        // Command 0x0A echoes its slot byte at once, ahead of the stream. The checksum below is
        // taken over the cells alone and leaves that echo out.
        Bytes expected = c.command[0] == 0x0A ? Bytes{0x50} : Bytes{};
        expected = Cat({expected, c.cells, {Sum(c.cells)}});
        EXPECT_EQ(s.ReceiveAll(c.command), expected) << c.pRow->pszName << " mode " << int(c.byMode);
        EXPECT_TRUE(s.m_protocolErrors.empty()) << c.pRow->pszName;
    }
}

TEST_F(SimProtocol, ProgramThenReadBackFamily4) {
    const CChipRow& row = simrows::kPic16F84A;
    sim.SetSocketRow(row);
    DoSetup(row, 0x00);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, Chunk(0x0000, {0x05, 0x28, 0xFF, 0x3F, 0x83, 0x16})})),
              Bytes{0x85});
    // The program stream is still open, so the next chunk comes without another 0x04. It ends with
    // 0xFF, which gets no reply.
    EXPECT_EQ(sim.ReceiveAll(Chunk(0x4000, {0x01, 0x00, 0x02, 0x00})), Bytes{0x85});
    EXPECT_EQ(sim.ReceiveAll({0xFF}), Bytes{});
    // The mode byte selects the area: 0x80 for the configuration word, 0x10 for data EEPROM. In
    // data mode the chunk address starts from the beginning of the EEPROM, so 0x0002 ends up at
    // 0x4202.
    DoSetup(row, 0x80);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, Chunk(0x400E, {0xF1, 0x3F}), {0xFF}})), Bytes{0x85});
    DoSetup(row, 0x10);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, Chunk(0x0002, {0xAB, 0x00, 0xCD, 0x00}), {0xFF}})), Bytes{0x85});

    EXPECT_EQ(sim.CellAt(0x0000), 0x2805);
    EXPECT_EQ(sim.CellAt(0x0004), 0x1683);
    EXPECT_EQ(sim.CellAt(0x4002), 0x0002);
    EXPECT_EQ(sim.CellAt(0x400E), 0x3FF1);
    EXPECT_EQ(sim.CellAt(0x4202), 0xAB);
    EXPECT_EQ(sim.CellAt(0x4204), 0xCD);

    DoSetup(row, 0x00);
    Bytes read = sim.ReceiveAll({0x03, 0x00, 0x08});
    ASSERT_EQ(read.size(), 2u * 1029 + 1);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 6), (Bytes{0x05, 0x28, 0xFF, 0x3F, 0x83, 0x16}));
    // The 1024 program words take 2048 bytes. After them come two programmed and two blank ID
    // words, then the configuration word 0x3FF1, each low byte first.
    EXPECT_EQ(Bytes(read.begin() + 2048, read.end() - 1),
              (Bytes{0x01, 0x00, 0x02, 0x00, 0xFF, 0x3F, 0xFF, 0x3F, 0xF1, 0x3F}));
    EXPECT_EQ(read.back(), Sum(Bytes(read.begin(), read.end() - 1)));
    DoSetup(row, 0x00);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x05}, Chunk(0x0000, {0x05, 0x28, 0xFF, 0x3F, 0x83, 0x16}), {0xFF}})),
              Bytes{0x85});
}

TEST_F(SimProtocol, ProgramPic18SegmentsAndI2CBlocks) {
    const CChipRow& row = simrows::kPic18F452;
    sim.SetSocketRow(row);
    DoSetup(row, 0x00, 0, 0x00);
    // Sixteen bytes from address 0x0010, so the last word is at 0x001E. Each pair 12 34 is the
    // word 0x3412.
    Bytes block = Repeat({0x12, 0x34}, 8);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, Chunk(0x0010, block)})), Bytes{0x85});
    // Slot 25 moves the stream to the ID locations.
    EXPECT_EQ(sim.ReceiveAll(Cat({{0xFF, 0x0A, 0x19}, {0x20, 0x04}, Chunk(0x0000, {0x11, 0x22}), {0xFF}})),
              (Bytes{0x19, 0x85}));
    DoSetup(row, 0x80, 0, 0x30);
    // Unimplemented configuration bits do not stick.
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, Chunk(0x0000, {0x22, 0x27, 0x0E, 0x0F}), {0xFF}})), Bytes{0x85});
    // Segment 0xF0 is the data EEPROM. Its chunk address counts bytes while CellAt takes two
    // addresses per byte, so 0x0008 is checked at 0xF00010.
    DoSetup(row, 0x10, 0, 0xF0);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, Chunk(0x0008, {0x5A, 0x00}), {0xFF}})), Bytes{0x85});
    EXPECT_EQ(sim.CellAt(0x0010), 0x3412);
    EXPECT_EQ(sim.CellAt(0x001E), 0x3412);
    EXPECT_EQ(sim.CellAt(0x200000), 0x2211);
    // The word sent was 0x2722, and its low byte has no implemented bits on this chip.
    EXPECT_EQ(sim.CellAt(0x300000), 0x2700);
    EXPECT_EQ(sim.CellAt(0x300002), 0x0F0E);
    EXPECT_EQ(sim.CellAt(0xF00010), 0x5A);
    // The host's verify sends configuration words masked.
    DoSetup(row, 0x00, 0, 0x30);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x05}, Chunk(0x0000, {0x00, 0x27}), {0xFF}})), Bytes{0x85});

    CSimulator i2c;
    i2c.SetSocketRow(simrows::kI2C1K);
    i2c.ReceiveAll(SetupBytes(simrows::kI2C1K, 0x33));
    // HEX address 0x0410 is byte 0x208, which is in the third 256-byte block. Slot 29 therefore
    // sets the control byte 0xA4, that is 0xA0 with block number 2 above the lowest bit. The
    // stream has to be closed with 0xFF before the slot command and opened again after it.
    EXPECT_EQ(i2c.ReceiveAll(Cat({{0x04},
                                  Chunk(0x0010, {0x11, 0x00}),
                                  {0xFF, 0x0A, 0x1D, 0xA4, 0x04},
                                  Chunk(0x0410, {0x22, 0x00}),
                                  {0xFF}})),
              (Bytes{0x85, 0x1D, 0x85}));
    EXPECT_EQ(i2c.CellAt(0x0010), 0x11);
    EXPECT_EQ(i2c.CellAt(0x0410), 0x22);
    EXPECT_TRUE(i2c.m_protocolErrors.empty());
}

TEST_F(SimProtocol, FailureReportsWaitForTheDecision) {
    const CChipRow& row = simrows::kPic16F84A;
    sim.SetSocketRow(row);
    sim.m_faults.stuckCells = {0x0002};
    const Bytes chunk = Chunk(0x0000, {0x05, 0x28, 0x06, 0x28, 0x07, 0x28});
    DoSetup(row, 0x00);
    // The second word does not program: 4 bytes before the end, read back blank.
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, chunk})), (Bytes{0x04, 0xFF, 0x3F}));
    // 0x00 means go on: the third word is programmed and the chunk gets its normal closing 0x85.
    EXPECT_EQ(sim.ReceiveAll({0x00}), Bytes{0x85});
    // Stop: the stream ends, the next byte is a command again.
    EXPECT_EQ(sim.ReceiveAll(chunk), (Bytes{0x04, 0xFF, 0x3F}));
    // The 0x01 is used up as the stop decision and gets no echo. Only the 0x00 after it is
    // answered, with the status.
    EXPECT_EQ(sim.ReceiveAll({0x01, 0x00}), Bytes{0x81});
    // No decision at all: the host's next chunk is taken as such.
    DoSetup(row, 0x00);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04}, chunk})), (Bytes{0x04, 0xFF, 0x3F}));
    // The chunk starts with its count 0x02, which is neither decision, so the simulator can tell
    // that the host moved on.
    EXPECT_EQ(sim.ReceiveAll(Cat({Chunk(0x0010, {0x01, 0x00}), {0xFF}})), Bytes{0x85});
    EXPECT_EQ(sim.CellAt(0x0010), 0x0001);

    // Verify: the word that differs, then the next report of the same chunk.
    DoSetup(row, 0x00);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x05}, Chunk(0x0000, {0x05, 0x28, 0x06, 0x28, 0x08, 0x28})})),
              (Bytes{0x04, 0xFF, 0x3F}));
    // The third word was sent as 0x2808 but programmed as 0x2807, so it is reported next: 2 bytes
    // before the end, then the value read back.
    EXPECT_EQ(sim.ReceiveAll({0x00}), (Bytes{0x02, 0x07, 0x28}));
    EXPECT_EQ(sim.ReceiveAll({0x00, 0xFF}), Bytes{0x85});
}

TEST_F(SimProtocol, ByteByByteEepromReportsWithoutADecision) {
    // 128-byte I2C parts: the program stream gets the distance alone, the verify stream the
    // distance and the byte read back; the stream goes on with the next chunk.
    const CChipRow& row = simrows::k24C01A;
    sim.SetSocketRow(row);
    sim.m_faults.stuckCells = {0x0002};
    DoSetup(row, 0x33);
    // The middle cell is stuck, so its chunk of two data bytes is answered by the distance 0x02 in
    // place of 0x85. No decision is sent, and the third chunk still programs.
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x04},
                                  Chunk(0x0000, {0x11, 0x00}),
                                  Chunk(0x0002, {0x22, 0x00}),
                                  Chunk(0x0004, {0x33, 0x00}),
                                  {0xFF}})),
              (Bytes{0x85, 0x02, 0x85}));
    DoSetup(row, 0x33);
    EXPECT_EQ(sim.ReceiveAll(Cat({{0x05}, Chunk(0x0002, {0x22, 0x00}), Chunk(0x0004, {0x33, 0x00}), {0xFF}})),
              (Bytes{0x02, 0xFF, 0x85}));
}

TEST_F(SimProtocol, CellsThatDifferOnlyAtOneSupplyLevel) {
    const CChipRow& row = simrows::kPic16F84A;
    sim.SetSocketRow(row);
    sim.SetCellAt(0x0000, 0x2805);
    sim.SetCellAt(0x0002, 0x2806);
    sim.m_faults.weakAtVddMin = {0x0000};
    sim.m_faults.weakAtVddMax = {0x0002};
    const Bytes verify = Cat({{0x05}, Chunk(0x0000, {0x05, 0x28, 0x06, 0x28})});
    struct Case {
        BYTE bySupply;
        Bytes reply;
    };
    // A weak cell reads with its lowest bit flipped. At the low supply the first word reads
    // 0x2804, 4 bytes before the end; at the high supply the second reads 0x2807, 2 bytes before
    // the end. At 5 V both match.
    const Case cases[] = {
        {kSupply5V, {0x85}}, {kSupplyMin, {0x04, 0x04, 0x28}}, {kSupplyMax, {0x02, 0x07, 0x28}}};
    for (const Case& c : cases) {
        DoSetup(row, 0x00, c.bySupply);
        EXPECT_EQ(sim.ReceiveAll(verify), c.reply) << "supply " << int(c.bySupply);
        // Gets out of the verify stream before the next set-up; after a failure report this byte
        // is the stop decision.
        sim.ReceiveAll({0x01});
    }
}

TEST_F(SimProtocol, InjectedFaultsGiveTheirBytes) {
    const CChipRow& row = simrows::kPic16F84A;
    {
        CSimulator s;
        s.SetSocketRow(row);
        s.m_faults.nSilentFromByte = 3;
        EXPECT_EQ(s.ReceiveAll(SetupBytes(row, 0)), (Bytes{0x01, 0x81}));
        EXPECT_EQ(s.ReceiveAll({0x01, 0x00}), Bytes{});
    }
    {
        CSimulator s;
        s.SetSocketRow(row);
        s.m_faults.nErrorOnChunk = 2;
        s.m_faults.byErrorCode = 0x17;
        s.ReceiveAll(SetupBytes(row, 0));
        EXPECT_EQ(s.ReceiveAll(Cat({{0x04}, Chunk(0, {1, 0}), Chunk(2, {2, 0})})), (Bytes{0x85, 0xAA, 0x17}));
        EXPECT_EQ(s.ReceiveAll({0x01}), Bytes{0x01}); // the stream has ended
        s.ReceiveAll(SetupBytes(row, 0));
        Bytes bad = Chunk(0, {1, 0});
        bad.back() ^= 0x10;
        EXPECT_EQ(s.ReceiveAll(Cat({{0x04}, bad})), (Bytes{0xAA, 0x15}));
    }
    {
        // Word cells too: 0xAA, the code and one more byte, then silence.
        CSimulator s;
        s.SetSocketRow(row);
        s.m_faults.nErrorInReadAt = 2;
        s.m_faults.byErrorCode = 0x04;
        s.ReceiveAll(SetupBytes(row, 0));
        EXPECT_EQ(s.ReceiveAll({0x03, 0x00, 0x08}), (Bytes{0xFF, 0x3F, 0xAA, 0x04, 0x00}));
        EXPECT_EQ(s.ReceiveAll({0x01}), Bytes{0x01});
    }
    {
        CSimulator s;
        s.SetSocketRow(simrows::kSpi256);
        s.m_faults.nErrorInReadAt = 3;
        s.ReceiveAll(SetupBytes(simrows::kSpi256, 0x35));
        EXPECT_EQ(s.ReceiveAll({0x03, 0x00, 0x02}), (Bytes{0xFF, 0xFF, 0xAA, 0x03, 0x00}));
        s.m_faults.nErrorInReadAt = 0;
        s.m_faults.bBadReadChecksum = true;
        s.ReceiveAll(SetupBytes(simrows::kSpi256, 0x35));
        Bytes read = s.ReceiveAll({0x03, 0x00, 0x02});
        ASSERT_EQ(read.size(), 258u);
        EXPECT_NE(read.back(), Sum(Bytes(read.begin(), read.end() - 1)));
    }
    {
        // One reply doubled: the sum of the second set-up, the 0x85 of the third chunk; the
        // others stay single.
        CSimulator s;
        s.SetSocketRow(row);
        s.m_faults.nDoubleSumAt = 2;
        s.m_faults.nDoubleDoneAt = 3;
        const Bytes sum = SetupReply(row, 0);
        EXPECT_EQ(s.ReceiveAll(SetupBytes(row, 0)), sum);
        EXPECT_EQ(s.ReceiveAll(SetupBytes(row, 0)), Cat({sum, {sum.back()}}));
        const Bytes stream =
            Cat({{0x04}, Chunk(0, {1, 0}), Chunk(2, {2, 0}), Chunk(4, {3, 0}), Chunk(6, {4, 0})});
        EXPECT_EQ(s.ReceiveAll(stream), (Bytes{0x85, 0x85, 0x85, 0x85, 0x85}));
        s.ReceiveAll({0xFF});
        EXPECT_EQ(s.ReceiveAll(SetupBytes(row, 0)), sum);
    }
    {
        // Garbage: the same seed gives the same bytes, and they are not the clean replies.
        CSimulator clean, a, b;
        for (CSimulator* p : {&clean, &a, &b})
            p->SetSocketRow(simrows::kSpi256);
        a.m_faults.dGarbageRate = b.m_faults.dGarbageRate = 0.5;
        a.m_faults.nGarbageSeed = b.m_faults.nGarbageSeed = 7;
        const Bytes host = Cat({SetupBytes(simrows::kSpi256, 0x35), {0x03, 0x00, 0x02}});
        Bytes ra = a.ReceiveAll(host);
        EXPECT_EQ(ra, b.ReceiveAll(host));
        EXPECT_NE(ra, clean.ReceiveAll(host));
    }
}

TEST_F(SimProtocol, BlankScanReportsCellsAndEndMarkers) {
    const CChipRow& row = simrows::kPic16F84A;
    sim.SetSocketRow(row);
    sim.SetCellAt(0x0006, 0x1234);
    sim.SetCellAt(0x4204, 0x77);
    DoSetup(row, 0x40);
    // Word 3 of a 2048-byte span: N = 2048 - 6 - 2.
    EXPECT_EQ(sim.ReceiveAll({0x0A, 0x50, 0x00, 0x03, 0x00, 0x08}), (Bytes{0x50, 0xF8, 0x07, 0x34, 0x12}));
    // Two 0xFF bytes mark the end of the scan, and then the ID and configuration words follow with
    // their sum. The sum leaves the marker out, hence the offset of 2.
    Bytes tail = Cat({{0xFF, 0xFF}, Repeat({0xFF, 0x3F}, 5)});
    tail.push_back(Sum(Bytes(tail.begin() + 2, tail.end())));
    EXPECT_EQ(sim.ReceiveAll({0x00}), tail);
    DoSetup(row, 0x50);
    // Mode 0x50 is the scan bit 0x40 with the data area 0x10. Address 0x4204 is 4 into a span of
    // 128, so N = 128 - 4 - 2 = 0x7A. This area ends with the marker alone.
    EXPECT_EQ(sim.ReceiveAll({0x03, 0x80, 0x00}), (Bytes{0x7A, 0x00, 0x77, 0x00}));
    EXPECT_EQ(sim.ReceiveAll({0x00}), (Bytes{0xFF, 0xFF}));
    // Stop after a report.
    DoSetup(row, 0x40);
    EXPECT_EQ(sim.ReceiveAll({0x03, 0x00, 0x08}), (Bytes{0xF8, 0x07, 0x34, 0x12}));
    EXPECT_EQ(sim.ReceiveAll({0x01, 0x00}), Bytes{0x81});

    // Family 9: N, the byte, a spare byte; the end carries STATUS.
    CSimulator spi;
    spi.SetSocketRow(simrows::kSpi256);
    spi.SetCellAt(0x000A, 0x42);
    spi.ReceiveAll(SetupBytes(simrows::kSpi256, 0x35));
    // Command 0x09 writes the STATUS register. The value differs from the blank 0x00, so the end
    // of the scan below can show that it was really read.
    EXPECT_EQ(spi.ReceiveAll({0x09, 0x8C}), Bytes{0x85});
    spi.ReceiveAll(SetupBytes(simrows::kSpi256, 0x75));
    // The cell is 10 addresses into a span of 512, so N = 512 - 10 - 2 = 500, sent as F4 01.
    EXPECT_EQ(spi.ReceiveAll({0x03, 0x00, 0x02}), (Bytes{0xF4, 0x01, 0x42, 0x00}));
    EXPECT_EQ(spi.ReceiveAll({0x00}), (Bytes{0x8C, 0xFF, 0xFF}));
    EXPECT_TRUE(spi.m_protocolErrors.empty());
}

TEST_F(SimProtocol, EraseCommandsPerFamily) {
    struct Case {
        const CChipRow* pRow;
        Bytes erase;
        std::vector<uint32_t> erased, kept; // HEX addresses
    };
    // The addresses stand on both sides of each border. The PIC18 boot block ends at 0x01FE, so
    // 0x0200 must survive its erase, and panel 2 runs from 0x2000 to 0x3FFE between two cells that
    // must stay.
    const Case cases[] = {
        {&simrows::kPic16F84A, {0x08, 0x89}, {0x0000, 0x07FE}, {0x4000, 0x400E, 0x4200}},
        {&simrows::kPic16F84A, {0x08, 0x8B}, {0x4200, 0x427E}, {0x0000, 0x4000, 0x400E}},
        {&simrows::kPic16F84A, {0x08, 0x00}, {0x0000, 0x4000, 0x400E}, {0x4200}},
        {&simrows::kPic16F74, {0x08, 0x09}, {0x0000, 0x4000, 0x400E}, {}},
        {&simrows::kPic18F452, {0x08, 0x83}, {0x0000, 0x01FE}, {0x0200, 0x200000, 0xF00000}},
        {&simrows::kPic18F452, {0x08, 0x89}, {0x2000, 0x3FFE}, {0x1FFE, 0x4000}},
        {&simrows::kPic18F452, {0x08, 0x81}, {0xF00000}, {0x0000, 0x300002}},
        {&simrows::kPic18F452, {0x08, 0x80}, {0x0000, 0x7FFE, 0x200000, 0x300002}, {0xF00000}},
        {&simrows::kMkw64x16, {0x08}, {0x0000, 0x007E}, {}},
    };
    for (const Case& c : cases) {
        CSimulator s;
        s.SetSocketRow(*c.pRow);
        for (const auto* pList : {&c.erased, &c.kept})
            for (uint32_t nAddr : *pList)
                s.SetCellAt(nAddr, 0x0001);
        // For the bus chips the mode byte carries the bus parameter, which the set-up needs.
        BYTE byMode = c.pRow->byBusParam;
        s.ReceiveAll(SetupBytes(*c.pRow, byMode));
        EXPECT_EQ(s.ReceiveAll(c.erase), Bytes{0x85}) << c.pRow->pszName;
        for (uint32_t nAddr : c.erased)
            EXPECT_NE(s.CellAt(nAddr), 0x0001) << c.pRow->pszName << " " << std::hex << nAddr;
        for (uint32_t nAddr : c.kept)
            EXPECT_EQ(s.CellAt(nAddr), 0x0001) << c.pRow->pszName << " " << std::hex << nAddr;
        EXPECT_TRUE(s.m_protocolErrors.empty()) << c.pRow->pszName;
    }
    // The PIC18 configuration returns to its factory values.
    CSimulator s;
    s.SetSocketRow(simrows::kPic18F452);
    s.SetCellAt(0x300002, 0);
    s.ReceiveAll(Cat({SetupBytes(simrows::kPic18F452, 0), {0x08, 0x80}}));
    EXPECT_EQ(s.CellAt(0x300002), 0x0F0F);
    // A chip without an erase refuses, and nothing changes.
    CSimulator otp;
    otp.SetSocketRow(simrows::kPic16C54C);
    otp.SetCellAt(0, 0x0123);
    // The first three bytes answer the set-up. The last, 0x12, refuses the erase, where a chip
    // that can be erased would answer 0x85.
    EXPECT_EQ(otp.ReceiveAll(Cat({SetupBytes(simrows::kPic16C54C, 0), {0x08}})),
              (Bytes{0x01, 0x81, 0x13, 0x12}));
    EXPECT_EQ(otp.CellAt(0), 0x0123);
}

TEST_F(SimProtocol, SocketFollowsTheHostsSetup) {
    // PIC12C508A's set-up bytes: a 12-bit chip with blank words 0xFFF.
    sim.SetSocketChip(-1);
    EXPECT_EQ(sim.ReceiveAll({0x01, 0x00, 0x02, 0x00, 0x12, 0x00, 0x00, 0x00}), (Bytes{0x01, 0x81, 0x12}));
    EXPECT_EQ(sim.Chip().Family(), 2u);
    Bytes read = sim.ReceiveAll({0x03, 0x00, 0x04});
    ASSERT_GE(read.size(), 2u);
    EXPECT_EQ(read[0], 0xFF);
    EXPECT_EQ(read[1], 0x0F);
}

TEST_F(SimProtocol, UnexpectedBytesAreRecorded) {
    sim.SetSocketRow(simrows::kPic16F84A);
    EXPECT_EQ(sim.ReceiveAll({0x07}), (Bytes{0xAA, 0x03}));
    // The second recorded error comes from a set-up for a chip other than the one in the socket.
    sim.ReceiveAll(SetupBytes(simrows::kPic16C54C, 0));
    EXPECT_EQ(sim.m_protocolErrors.size(), 2u);
    // Without this the fixture would count the two expected errors as failures.
    sim.m_protocolErrors.clear();
}

} // namespace

namespace {

// A paced scan of an erased chip runs at the host's reckoning of 5 s per 8192 cells, so a chip the
// host announces a time for takes about that long; the others answer within the host's 3 s.
TEST(SimPacedScan, ScanTimeFollowsTheHostsReckoning) {
    for (int nChip = 0; nChip < kChipCount; ++nChip) {
        const CChipRow& row = ChipRow(nChip);
        CSimulator s;
        s.SetSocketChip(nChip);
        s.m_nScanMicrosPerCell = kDefaultScanMicrosPerCell;
        const bool bPic18 = row.nAlgorithm == 5 || row.nAlgorithm == 6;
        const DWORD nSpan = 2 * row.nProgSize;
        // Bit 0x40 turns the read into a blank scan. For PIC18 the sixth byte must name the
        // program segment 0, not the size.
        s.ReceiveAll(SetupBytes(row, static_cast<BYTE>(row.byBusParam | 0x40), 0, bPic18 ? 0 : -1));
        // The read command has only two bytes for the span, so slot 80 takes the bits above them
        // first. 65536 cells have the span 0x20000: 0x02 goes to the slot and 00 00 to the
        // command.
        s.ReceiveAll({0x0A, 80, static_cast<BYTE>(nSpan >> 16), 0x03, static_cast<BYTE>(nSpan & 0xFF),
                      static_cast<BYTE>(nSpan >> 8)});
        const double dSeconds = static_cast<double>(s.TakeBusyMicros()) / 1e6;
        // The exact rate is 5,000,000 / 8192 = 610.35 µs per cell, so the 1% leaves room for a
        // rounded constant. Shorter scans only need to stay well under 3 s.
        if (row.nProgSize >= 8192)
            EXPECT_NEAR(dSeconds, row.nProgSize * 5.0 / 8192, 0.01 * row.nProgSize * 5.0 / 8192)
                << row.pszName;
        else
            EXPECT_LT(dSeconds, 2.5) << row.pszName;
        EXPECT_TRUE(s.m_protocolErrors.empty()) << row.pszName;
    }
}

TEST_F(SimProtocol, BusyTimeCountsProgrammedWordsScannedCellsAndErases) {
    const CChipRow& row = simrows::kPic16F84A;
    sim.SetSocketRow(row);
    sim.m_nProgramMicrosPerWord = 100;
    sim.m_nScanMicrosPerCell = 10;
    DoSetup(row, 0x00);
    sim.ReceiveAll(Cat({{0x04}, Chunk(0x0000, {0x05, 0x28, 0x06, 0x28, 0x07, 0x28}), {0xFF}}));
    // Three words at 100 µs each. Taking the time also resets it, so the verify below can be seen
    // to add nothing.
    EXPECT_EQ(sim.TakeBusyMicros(), 300u);
    sim.ReceiveAll(Cat({{0x05}, Chunk(0x0000, {0x05, 0x28}), {0xFF}}));
    EXPECT_EQ(sim.TakeBusyMicros(), 0u);
    DoSetup(row, 0x40);
    sim.ReceiveAll({0x03, 0x00, 0x08});
    EXPECT_EQ(sim.TakeBusyMicros(), 10u * 1); // stops at the first programmed cell
    sim.ReceiveAll({0x00, 0x00, 0x00});       // two more reports, then the rest of the span
    // The first cell was already counted before the first report, so 1023 of the 1024 are left.
    EXPECT_EQ(sim.TakeBusyMicros(), 10u * 1023);
    DoSetup(row, 0x00);
    sim.ReceiveAll({0x08, 0x89});
    EXPECT_EQ(sim.TakeBusyMicros(), kEraseMicros);
}

} // namespace

namespace {

TEST(SimRobustness, RandomBytesNeverBreakTheStateMachine) {
    // The fixed seed gives the same bytes in every run. One generator serves all the chips, so
    // each of them meets a different part of the sequence.
    std::mt19937 rng(42);
    for (const CChipRow* pRow : {&simrows::kPic16F84A, &simrows::kPic18F452, &simrows::kSpi128K,
                                 &simrows::kMkw64x16, &simrows::kI2C1K, &simrows::kPic16C54C}) {
        CSimulator sim;
        sim.SetSocketRow(*pRow);
        std::vector<BYTE> out;
        for (int i = 0; i < 20000; ++i) {
            out.clear();
            // The replies and recorded errors are not looked at, since random bytes are bound to
            // cause errors. What counts is that the simulator can be reset afterwards.
            sim.Receive(static_cast<BYTE>(rng() & 0xFF), out);
        }
        // Whatever state the bytes left (a chunk takes at most 259 bytes), resets bring it back.
        sim.ReceiveAll(std::vector<BYTE>(300, 0x01));
        EXPECT_EQ(sim.ReceiveAll({0x01, 0x00}), (std::vector<BYTE>{0x01, 0x81})) << pRow->pszName;
    }
}

} // namespace
