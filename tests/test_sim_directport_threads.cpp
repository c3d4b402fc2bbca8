// The simulator behind a port object (how zelkor-cli serves "-p sim"): the link's
// threads write and read it as a COM port, with no terminal in between.
#include "app/ControlIds.h"
#include "app/ZelkorDlg.h"
#include "sim/SimDirectPort.h"
#include "support/Processors.h"
#include "support/ScriptedHost.h"
#include "support/SimHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

CSimulator* g_pSim = nullptr;

std::unique_ptr<CSerialPort> CreatePort() {
    return std::make_unique<CSimDirectPort>(*g_pSim);
}

bool NoEditor(const std::string&) {
    return true;
}

TEST(SimDirectPort, LinkThreadsProgramAndReadTheChip) {
    CTempDir temp{"zelkor-direct"};
    ASSERT_TRUE(temp.IsValid());
    CSimulator sim;
    sim.SetSocketChip(84);
    g_pSim = &sim;
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    dlg.m_szAppDir = temp.Path();
    dlg.m_pfnStartEditor = &NoEditor;
    host.m_comboSel[IDC_CHIP_COMBO] = 84;
    dlg.OnChipCloseUp();
    dlg.m_link.SetPortFactory(&CreatePort);
    const std::string strProcessors = ThisThreadsProcessors();
    ASSERT_TRUE(dlg.StartThreads("sim"));
    dlg.m_bPortOpen = 1;
    // The engine shares one processor with the link's threads while they run.
    const std::string strBound = ThisThreadsProcessors();
    EXPECT_TRUE(IsOneProcessor(strBound)) << strBound;

    std::ofstream(temp / "a.hex", std::ios::binary)
        << CSimHarness::HexFromWords({{0x0000, 0x2805}, {0x0002, 0x3FFF}, {0x0004, 0x0123}});
    host.m_texts[IDC_HEX_EDIT] = temp / "a.hex";
    host.m_boxAnswers = {kAnswerOk};
    dlg.OnLoad();
    EXPECT_EQ(sim.CellAt(0x0000), 0x2805);
    EXPECT_EQ(sim.CellAt(0x0004), 0x0123);
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << dlg.m_strLastStatus;

    dlg.OnRead();
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << dlg.m_strLastStatus;
    dlg.StopThreads();
    dlg.m_bPortOpen = 0;
    EXPECT_EQ(ThisThreadsProcessors(), strProcessors) << "the engine stayed bound after the stop";
    EXPECT_TRUE(sim.m_protocolErrors.empty());
    g_pSim = nullptr;
}

// A reply waiting wins over the stop; the stop ends an empty wait; a close from another thread
// ends a wait with kFailed, as a port that goes away does.
TEST(SimDirectPort, WaitReportsRepliesStopAndClose) {
    CSimulator sim;
    sim.SetSocketChip(84);
    CSimDirectPort port(sim);
    EXPECT_FALSE(port.Open("COM2"));
    ASSERT_TRUE(port.Open("sim"));
    CEvent stop(false, true);
    ASSERT_TRUE(port.WriteByte(0x01));
    ASSERT_TRUE(port.WriteByte(0x00));
    stop.SetEvent();
    EXPECT_EQ(port.WaitEvent(stop), CSerialPort::kReceived);
    BYTE buf[8];
    EXPECT_EQ(port.Read(buf, sizeof buf), 2);
    EXPECT_EQ(port.WaitEvent(stop), CSerialPort::kStopped);
    stop.ResetEvent();

    std::thread closer([&port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        port.Close();
    });
    EXPECT_EQ(port.WaitEvent(stop), CSerialPort::kFailed);
    closer.join();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Read(buf, sizeof buf), -1);
}

// Paced, the replies keep to the line rate: two reply bytes take at least two byte times.
TEST(SimDirectPort, PacedRepliesKeepToTheLineRate) {
    CSimulator sim;
    sim.SetSocketChip(84);
    CSimDirectPort port(sim, true);
    ASSERT_TRUE(port.Open("sim"));
    CEvent stop(false, true);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.WriteByte(0x01));
    ASSERT_TRUE(port.WriteByte(0x00));
    int nGot = 0;
    BYTE buf[8];
    while (nGot < 2 && port.WaitEvent(stop) == CSerialPort::kReceived)
        nGot += port.Read(buf + nGot, 8 - nGot);
    EXPECT_EQ(nGot, 2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(2 * kByteTimeNs));
}

} // namespace
