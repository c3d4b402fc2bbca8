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
#include <latch>
#include <thread>
#include <vector>

namespace {

CSimulator* g_pSim = nullptr;

std::unique_ptr<CSerialPort> CreatePort() {
    return std::make_unique<CSimDirectPort>(*g_pSim);
}

bool NoEditor(const std::string&) {
    return true;
}

// The processors of the engine's thread and of its link's writer and reader, as one text.
std::string LinkProcessors(CZelkorDlg& dlg) {
    return ThisThreadsProcessors() + "| " + WorkerThreadsProcessors(*dlg.m_pWriterThread) + "| " +
           WorkerThreadsProcessors(*dlg.m_pReaderThread);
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
    CSessionSettings settings;
    settings.nChip = 84;
    settings.fnPortFactory = &CreatePort;
    dlg.ApplySettings(settings);
    const std::string strProcessors = ThisThreadsProcessors();
    const std::string strUnbound = strProcessors + "| " + strProcessors + "| " + strProcessors;
    ASSERT_TRUE(dlg.StartThreads("sim"));
    dlg.m_bPortOpen = 1;
    // Opening the port binds nothing: a window's thread keeps every processor.
    EXPECT_EQ(LinkProcessors(dlg), strUnbound);

    std::ofstream(temp / "a.hex", std::ios::binary)
        << CSimHarness::HexFromWords({{0x0000, 0x2805}, {0x0002, 0x3FFF}, {0x0004, 0x0123}});
    CSessionSettings file;
    file.strHexPath = temp / "a.hex";
    dlg.ApplySettings(file);
    host.m_boxAnswers = {kAnswerOk};
    // Bound for the operation, the engine and the link's threads share one processor.
    std::string strDuring;
    host.m_onProgressPos = [&](int) { strDuring = LinkProcessors(dlg); };
    COperationResult result;
    {
        const COperationBinding binding(dlg);
        ASSERT_TRUE(dlg.m_operationProcessor.IsBound());
        result = dlg.Run(EOperation::kProgram);
    }
    EXPECT_EQ(sim.CellAt(0x0000), 0x2805);
    EXPECT_EQ(sim.CellAt(0x0004), 0x0123);
    EXPECT_EQ(result.nOutcome, EOutcome::kDone) << result.strText;
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << dlg.m_strLastStatus;
    ASSERT_FALSE(strDuring.empty());
    const std::string strBound = strDuring.substr(0, strDuring.find('|'));
    EXPECT_TRUE(IsOneProcessor(strBound)) << strDuring;
    EXPECT_EQ(strDuring, strBound + "| " + strBound + "| " + strBound);
    EXPECT_EQ(LinkProcessors(dlg), strUnbound) << "still bound after the operation";

    // As a window runs it: nothing is bound.
    strDuring.clear();
    dlg.OnRead();
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << dlg.m_strLastStatus;
    EXPECT_EQ(strDuring, strUnbound);
    dlg.StopThreads();
    dlg.m_bPortOpen = 0;
    EXPECT_EQ(ThisThreadsProcessors(), strProcessors);
    EXPECT_TRUE(sim.m_protocolErrors.empty());
    g_pSim = nullptr;
}

// Engines that run operations at the same time (a batch's units) each get a processor of their
// own where the process has enough, and their links' threads go with them.
TEST(SimDirectPort, EnginesBoundAtOnceRunOnProcessorsOfTheirOwn) {
    const std::string strAll = ThisThreadsProcessors();
    if (IsOneProcessor(strAll))
        GTEST_SKIP() << "this process runs on one processor only";
    struct CEngine {
        CSimulator sim;
        CScriptedHost host;
        CZelkorDlg dlg{&host};
        std::string strProcessors;
    };
    CEngine engines[2];
    std::latch allBound(2);
    const int nFirst = std::stoi(strAll);
    std::vector<std::thread> threads;
    for (CEngine& engine : engines) {
        engine.sim.SetSocketChip(84);
        CSimulator* pSim = &engine.sim;
        engine.dlg.m_link.SetPortFactory([pSim] { return std::make_unique<CSimDirectPort>(*pSim); });
        ASSERT_TRUE(engine.dlg.StartThreads("sim"));
        threads.emplace_back([&engine, &allBound, nFirst] {
            StepOntoProcessor(nFirst); // both start where the other does
            const COperationBinding binding(engine.dlg);
            engine.strProcessors = LinkProcessors(engine.dlg);
            allBound.arrive_and_wait();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (CEngine& engine : engines) {
        const std::string strOne = engine.strProcessors.substr(0, engine.strProcessors.find('|'));
        EXPECT_TRUE(IsOneProcessor(strOne)) << engine.strProcessors;
        EXPECT_EQ(engine.strProcessors, strOne + "| " + strOne + "| " + strOne);
        engine.dlg.StopThreads();
    }
    EXPECT_NE(engines[0].strProcessors, engines[1].strProcessors);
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
