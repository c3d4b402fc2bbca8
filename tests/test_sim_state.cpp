// The simulator's state file: the chip's memories survive a save and a load.
#include "sim/Simulator.h"
#include "support/SimRows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class SimState : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes files
    // without a valid directory.
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    std::string Path(const char* pszName) const { return m_temp / pszName; }
    CTempDir m_temp{"zelkor-simstate"};
    // Initialised from m_temp, so it must stay declared after it: members are built in declaration
    // order.
    const std::string m_strDir = m_temp.Path();
};

TEST_F(SimState, RoundTripKeepsEveryMemory) {
    struct Case {
        const CChipRow* pRow;
        // On the PIC16 rows an address counts two HEX bytes per word, so 0x07FE is word 0x3FF and
        // 0x1FFE is word 0xFFF.
        std::vector<std::pair<uint32_t, WORD>> cells; // HEX address, value
    };
    const Case cases[] = {
        {&simrows::kPic16F84A,
         {{0x0000, 0x2805}, {0x07FE, 0x0001}, {0x4006, 0x000C}, {0x400E, 0x3FF1}, {0x427E, 0x5A}}},
        {&simrows::kPic16C54C, {{0x0002, 0x0ABC}, {0x0404, 0x0007}, {0x1FFE, 0x0FF9}}},
        {&simrows::kPic18F452,
         {{0x0000, 0xEF12}, {0x7FFE, 0x1234}, {0x200006, 0xBEEF}, {0x30000C, 0x4000}, {0xF000FE, 0x99}}},
        {&simrows::kSpi128K, {{0x0000, 0x11}, {0x3FFFE, 0x22}}},
        {&simrows::kMkw64x16, {{0x007E, 0xCAFE}}},
    };
    for (const Case& c : cases) {
        CSimulator a;
        a.SetSocketRow(*c.pRow);
        for (const auto& [nAddr, w] : c.cells)
            a.SetCellAt(nAddr, w);
        // Rows of algorithm 9 get a status value that is set apart from the cells, so the
        // StatusRegister comparison below shows that the file carries it too.
        if (c.pRow->nAlgorithm == 9)
            a.Chip().m_byStatus = 0x8C;
        ASSERT_TRUE(a.SaveState(Path("state.hex"))) << c.pRow->pszName;

        CSimulator b;
        b.SetSocketRow(*c.pRow);
        // No case lists 0x0004, so a zero left behind by the load would escape the per-cell loop
        // and show up in the whole-memory comparisons after it.
        b.SetCellAt(0x0004, 0x0000); // the load starts from an erased chip
        ASSERT_TRUE(b.LoadState(Path("state.hex"))) << c.pRow->pszName;
        for (const auto& [nAddr, w] : c.cells)
            EXPECT_EQ(b.CellAt(nAddr), w) << c.pRow->pszName << " " << std::hex << nAddr;
        // These compare whole memories, so they also catch a stray write to a cell that the case
        // does not name.
        EXPECT_EQ(b.Chip().m_prog, a.Chip().m_prog) << c.pRow->pszName;
        EXPECT_EQ(b.Chip().m_id, a.Chip().m_id) << c.pRow->pszName;
        EXPECT_EQ(b.Chip().m_cfg, a.Chip().m_cfg) << c.pRow->pszName;
        EXPECT_EQ(b.Chip().m_data, a.Chip().m_data) << c.pRow->pszName;
        EXPECT_EQ(b.StatusRegister(), a.StatusRegister()) << c.pRow->pszName;
    }
}

TEST_F(SimState, FileIsIntelHexInTheHostsAddressMap) {
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic16F84A);
    sim.SetCellAt(0x0010, 0x2805);
    sim.SetCellAt(0x4200, 0xAB);
    ASSERT_TRUE(sim.SaveState(Path("state.hex")));
    std::ifstream file(Path("state.hex"), std::ios::binary);
    std::stringstream ss;
    ss << file.rdbuf();
    const std::string strText = ss.str();
    // Count 02, address 0010, type 00, then 05 28, low byte first. The bytes add up to 0x3F, and
    // the checksum is its two's complement, 0xC1.
    EXPECT_NE(strText.find(":020010000528C1\r\n"), std::string::npos) << strText;
    // A data memory byte takes a whole word in the file, AB followed by 00. The sum 02 + 42 + AB =
    // 0xEF gives the checksum 0x11.
    EXPECT_NE(strText.find(":02420000AB0011\r\n"), std::string::npos) << strText;
    // The end record is 11 characters plus CR LF, hence 13. On a shorter text the subtraction
    // would wrap and substr would throw, which also fails the test.
    EXPECT_EQ(strText.substr(strText.size() - 13), ":00000001FF\r\n");
}

TEST_F(SimState, SocketChipComesBackFromTheFile) {
    CSimulator a;
    a.SetSocketChip(0);
    a.SetCellAt(0x0000, 0x0123);
    ASSERT_TRUE(a.SaveState(Path("state.hex")));
    // No chip is set on this simulator, so LoadState alone has to leave chip 0 in the socket, with
    // the address map that CellAt needs.
    CSimulator b;
    ASSERT_TRUE(b.LoadState(Path("state.hex")));
    EXPECT_EQ(b.SocketChip(), 0);
    EXPECT_EQ(b.CellAt(0x0000), 0x0123);
}

TEST_F(SimState, ToolFileWithOddHalvesOfWordsLoadsEveryByte) {
    // As gpasm writes PIC18 configuration: one byte at an odd address, three from an odd start.
    std::ofstream(Path("tool.hex"), std::ios::binary) << ":020000040030CA\n"
                                                         ":0100010022DC\n"
                                                         ":03000300FE0F816C\n"
                                                         ":00000001FF\n";
    // The type 04 record sets the base 0x300000. Byte 22 then falls on 0x300001, the high half of
    // the first word. FE falls on 0x300003, again a high half, while 0F and 81 fill 0x300004 and
    // 0x300005 and make the word 0x810F.
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic18F452);
    ASSERT_TRUE(sim.LoadState(Path("tool.hex")));
    // The same bytes set word by word, each missing half left at its blank value.
    CSimulator ref;
    ref.SetSocketRow(simrows::kPic18F452);
    ref.SetCellAt(0x300000, static_cast<WORD>((ref.CellAt(0x300000) & 0x00FF) | 0x2200));
    ref.SetCellAt(0x300002, static_cast<WORD>((ref.CellAt(0x300002) & 0x00FF) | 0xFE00));
    ref.SetCellAt(0x300004, 0x810F);
    // The range runs past the three words in the file, so the configuration words it does not
    // mention must keep their blank values.
    for (uint32_t nAddr = 0x300000; nAddr < 0x30000E; nAddr += 2)
        EXPECT_EQ(sim.CellAt(nAddr), ref.CellAt(nAddr)) << std::hex << nAddr;
}

TEST_F(SimState, ToolFileWithSegmentAndStartRecordsLoadsAsTheHostReadsIt) {
    // A segment base (type 02), the start addresses of 8086 and 32-bit tools (03, 05), then a
    // linear base (04) that replaces the segment base.
    std::ofstream(Path("tool.hex"), std::ios::binary) << ":020000020040BC\r\n"
                                                         ":020010000528C1\r\n"
                                                         ":0400000300001234B3\r\n"
                                                         ":0400000500001234B1\r\n"
                                                         ":020000040000FA\r\n"
                                                         ":02002000ABCD66\r\n"
                                                         ":00000001FF\r\n";
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic18F452);
    ASSERT_TRUE(sim.LoadState(Path("tool.hex")));
    EXPECT_EQ(sim.CellAt(0x0410), 0x2805); // 0x0040 x 16 + 0x0010
    // AB CD is stored low byte first. Had the segment base of 0x0400 still counted, the word would
    // be at 0x0420.
    EXPECT_EQ(sim.CellAt(0x0020), 0xCDAB);
}

TEST_F(SimState, BrokenFilesAreRefusedAndChangeNothing) {
    // In the last text segment 0x1234 gives the base 0x12340, and 0x12340 + 0xDCBF = 0x1FFFF, so
    // the record's second byte would land on 0x20000. Both of its checksums are right, so the
    // refusal has to come from the address.
    const char* texts[] = {
        ":020000000528D0\r\n:00000001FF\r\n",                    // checksum
        ":0200000005G8D1\r\n:00000001FF\r\n",                    // not a hex digit
        ":020000000528D1\r\n",                                   // no end record
        ":020000000528D1\r\n:00000001F",                         // ends inside the end record
        ":020000021234B6\r\n:02DCBF00052836\r\n:00000001FF\r\n", // leaves its 64 KiB segment
    };
    for (const char* pszText : texts) {
        std::ofstream(Path("bad.hex"), std::ios::binary) << pszText;
        CSimulator sim;
        sim.SetSocketRow(simrows::kPic16F84A);
        // The third and fourth texts begin with a valid record for this very cell. A loader that
        // stored records as it read them would leave 0x2805 here before it missed the end record,
        // so the file has to be checked in full first.
        sim.SetCellAt(0x0000, 0x0042);
        EXPECT_FALSE(sim.LoadState(Path("bad.hex"))) << pszText;
        EXPECT_EQ(sim.CellAt(0x0000), 0x0042) << pszText;
    }
    CSimulator sim;
    EXPECT_FALSE(sim.LoadState(Path("missing.hex")));
    // SaveState reports a path it cannot write to by returning false.
    EXPECT_FALSE(sim.SaveState(m_strDir + "/no/such/dir/state.hex"));
}

} // namespace
