// The fixture other tests use to run the host against the simulator.
#include "support/SimHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<BYTE> Exchange(CSimHarness& h, const std::vector<BYTE>& host, size_t nReplies) {
    // The bytes go straight into the link's transmit queue, so no operation of the dialog takes
    // part.
    for (BYTE by : host)
        h.m_dlg.m_link.m_txQueue.Put(by);
    std::vector<BYTE> replies;
    CEvent* events[1] = {&h.m_dlg.m_link.m_rxQueue.m_evData};
    // The 2000 ms limit applies to each wait, not to the whole exchange. A silent peer ends the
    // loop with a short list, so the caller's comparison fails instead of hanging.
    while (replies.size() < nReplies && WaitForAnyEvent(events, 1, 2000) == 0) {
        BYTE by;
        // The queue is emptied on each wake, so the result can hold more than nReplies bytes, and
        // surplus replies show up in the comparison.
        while (h.m_dlg.m_link.m_rxQueue.Get(by))
            replies.push_back(by);
    }
    return replies;
}

TEST(SimHarness, ServesTheChipOnTheQueuesInAFreshDirectory) {
    std::string strDir;
    {
        CSimHarness h(0);
        ASSERT_TRUE(h.IsServing());
        EXPECT_EQ(h.m_dlg.m_bPortOpen, 1);
        EXPECT_EQ(h.m_dlg.m_szAppDir, h.m_strDir);
        EXPECT_TRUE(std::filesystem::is_directory(h.m_strDir));
        EXPECT_EQ(h.m_sim.SocketChip(), 0);
        EXPECT_EQ(h.m_dlg.m_nChipIndex, 0);
        EXPECT_FALSE(h.m_host.IsControlEnabled(IDC_ERSPM)); // the chip was chosen as a close-up does
        EXPECT_EQ(Exchange(h, {0x01, 0x00}, 2), (std::vector<BYTE>{0x01, 0x81}));
        std::string strPath = h.WriteHexFile(":00000001FF\r\n");
        EXPECT_EQ(h.m_host.m_texts[IDC_HEX_EDIT], strPath);
        // The path is copied out because the harness ends with this block, and the check below
        // needs it afterwards.
        strDir = h.m_strDir;
    }
    EXPECT_FALSE(std::filesystem::exists(strDir));
}

TEST(SimHarness, ServesThroughAPty) {
    for (auto transport : {CSimHarness::kPty, CSimHarness::kPtyPort}) {
        CSimHarness h(84, transport);
        ASSERT_TRUE(h.IsServing()) << h.m_strSlavePath;
        EXPECT_EQ(h.m_dlg.m_mapPortDevices["COM1"], h.m_strSlavePath);
        EXPECT_EQ(h.m_dlg.m_nChipIndex, 84);
        EXPECT_EQ(h.m_dlg.m_chip.nAlgorithm, 4u);
        EXPECT_EQ(Exchange(h, {0x01, 0x00}, 2), (std::vector<BYTE>{0x01, 0x81}));
    }
}

TEST(SimHarness, HexFromWordsWritesRecordsTheReaderAccepts) {
    EXPECT_EQ(CSimHarness::HexFromWords({{0x0000, 0x2805}}), ":020000000528D1\r\n:00000001FF\r\n");
    // A new record at each 16-byte line and each segment.
    EXPECT_EQ(CSimHarness::HexFromWords({{0x000E, 0x0001}, {0x0010, 0x0002}, {0x300000, 0x2722}}),
              ":02000E000100EF\r\n:020010000200EC\r\n:020000040030CA\r\n:020000002227B5\r\n:00000001FF\r\n");
}

} // namespace
