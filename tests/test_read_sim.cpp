// Reads end to end against the simulated programmer: chips loaded from gpasm-made HEX files, the
// report's layout, faults of the programmer, and the serial path through a pseudo-terminal.
#include "support/SimHexLoad.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string Fixture(const std::string& strName) {
    return std::string(ZELKOR_FIXTURES) + "/ops/" + strName;
}

std::string ReadFile(const std::string& strPath) {
    // Binary mode keeps each CR LF as two characters on every platform, which the sizes and
    // offsets below count on. A file that cannot be opened yields an empty string, and the size
    // assertions then stop the test.
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The editor hook is given as the address of a plain function, which has no object to count in, so
// the count is global and a test has to reset it before its run.
int g_nEditorStarts = 0;
bool CountEditor(const std::string&) {
    ++g_nEditorStarts;
    return true;
}

TEST(ReadSim, Pic16f84aFromGpasmFile) {
    CSimHarness h(84);
    ASSERT_TRUE(h.m_sim.LoadState(Fixture("pic16f84a.hex")));
    g_nEditorStarts = 0;
    h.m_dlg.m_pfnStartEditor = &CountEditor;
    h.Run(EOperation::kRead);
    h.Stop();

    EXPECT_TRUE(h.m_host.m_boxes.empty());
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    EXPECT_EQ(h.m_host.m_strStatus, "Чтение завершено.");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    EXPECT_EQ(h.m_result.strText, "Чтение завершено.");
    EXPECT_EQ(g_nEditorStarts, 1);
    const std::string strReport = ReadFile(h.PathOf("Read.txt"));
    ASSERT_EQ(strReport.size(), 6717u);
    EXPECT_EQ(strReport.substr(0, 49), "00000   2805 3FFF 3FFF 3FFF 0009 1683 30F0 0086\r\n");
    EXPECT_EQ(strReport.substr(49, 49), "00010   1283 0A86 2809 3FFF 3FFF 3FFF 3FFF 3FFF\r\n");
    EXPECT_EQ(strReport.substr(0x20 * 49, 49), "00200   3410 3420 3430 3FFF 3FFF 3FFF 3FFF 3FFF\r\n");
    // The 54 characters are the five of the heading and one full line of 49.
    EXPECT_EQ(strReport.substr(128 * 49, 54), "DM:\r\n00000   005A 0065 006C 006B 006F 0072 0000 00FF\r\n");
    EXPECT_EQ(strReport.substr(129 * 49 + 5, 49), "00010   005A 00FF 00FF 00FF 00FF 00FF 00FF 00FF\r\n");
    // 6667 is where the last data line's text ends: 128 * 49 + 5 + 8 * 49 - 2.
    EXPECT_EQ(strReport.substr(6667), "\r\nID0=0001\r\nID1=000A\r\nID2=0002\r\nID3=000B\r\nCFG=3FF1");
    EXPECT_EQ(h.m_dlg.m_byCfgLow, 0xF1);
    EXPECT_EQ(h.m_dlg.m_byCfgHigh, 0x3F);
}

TEST(ReadSim, Pic18f452FromGpasmFile) {
    CSimHarness h(112);
    ASSERT_TRUE(LoadChipFromHex(h, Fixture("pic18f452.hex")));
    h.Run(EOperation::kRead);
    h.Stop();

    EXPECT_TRUE(h.m_host.m_boxes.empty());
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    const std::string strReport = ReadFile(h.PathOf("Read.txt"));
    ASSERT_EQ(strReport.size(), 102033u);
    EXPECT_EQ(strReport.substr(0, 18), "00000   EF20 F000 ");
    EXPECT_EQ(strReport.substr(0x7FF * 49, 49), "07FF0   1234 5678 FFFF FFFF FFFF FFFF FFFF FFFF\r\n");
    EXPECT_EQ(strReport.substr(2048 * 49, 5), "DM:\r\n");
    // The ID bytes sit at 0x200000 and 0x200003; the chip keeps only the implemented bits of the
    // configuration.
    EXPECT_EQ(strReport.substr(102033 - 110, 50),
              "\r\nID0=FF05\r\nID1=0AFF\r\nID2=FFFF\r\nID3=FFFF\r\nCF1=2100");
}

TEST(ReadSim, SpiEepromThroughAPseudoTerminal) {
    CSimHarness h(146, CSimHarness::kPty);
    ASSERT_TRUE(h.IsServing());
    for (uint32_t n = 0; n < 256; ++n)
        h.m_sim.SetCellAt(2 * n, static_cast<WORD>(255 - n));
    h.Run(EOperation::kRead);
    h.Stop();

    EXPECT_TRUE(h.m_host.m_boxes.empty());
    EXPECT_EQ(h.m_host.m_strStatus, "Чтение завершено.");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    const std::string strReport = ReadFile(h.PathOf("Read.txt"));
    ASSERT_EQ(strReport.size(), 794u);
    EXPECT_EQ(strReport.substr(0, 49), "00000   FFFE FDFC FBFA F9F8 F7F6 F5F4 F3F2 F1F0\r\n");
    // Only the label is compared, because this test does not set the register's value.
    EXPECT_EQ(strReport.substr(784, 8), "STATUS  ");
}

TEST(ReadSim, ErrorInTheStreamShowsTheProgrammersCode) {
    for (int nChip : {146, 157, 84}) { // byte cells, 16-bit cells, a PIC
        SCOPED_TRACE(nChip);
        CSimHarness h(nChip);
        // The error breaks off the data, so the host has to wait out its reply time before it
        // reports anything; a short limit keeps the three runs quick.
        h.m_dlg.m_nReplyTimeoutMs = 200;
        h.m_sim.m_faults.nErrorInReadAt = 20;
        h.m_sim.m_faults.byErrorCode = 21;
        h.Run(EOperation::kRead);
        h.Stop();
        // The order matters: the box for the missing reply comes first, and the one with the
        // programmer's code after it.
        EXPECT_EQ(h.m_host.BoxTexts(),
                  (std::vector<std::string>{"Программатор не отвечает.",
                                            "Ошибка 21. При получении строки HEX файла не "
                                            "совпала КС"}));
        EXPECT_EQ(h.m_host.m_strStatus, "Чтение не удалось.");
        // The cause is the programmer's own error, not the time-out it led to.
        EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
        EXPECT_EQ(h.m_result.strText, "Ошибка 21. При получении строки HEX файла не совпала КС");
    }
}

TEST(ReadSim, BadChecksumAsksAndCancelFails) {
    CSimHarness h(84);
    h.m_sim.m_faults.bBadReadChecksum = true;
    // The answer decides the outcome: cancelling turns the bad sum into a failed read.
    h.m_host.m_boxAnswers = {kAnswerCancel};
    h.Run(EOperation::kRead);
    h.Stop();
    EXPECT_EQ(h.m_host.BoxTexts(), std::vector<std::string>{"Контрольная сумма не совпала!"});
    EXPECT_EQ(h.m_host.m_strStatus, "Чтение не удалось.");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    // The result carries the text of the box as the cause, while the status area shows only the
    // general failure.
    EXPECT_EQ(h.m_result.strText, "Контрольная сумма не совпала!");
}

} // namespace
