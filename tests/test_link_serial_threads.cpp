// The serial link with its writer and reader threads: over a real pseudo-terminal, and over a fake
// port for what a pty cannot show (a received break).
#include "app/ZelkorDlg.h"
#include "support/Processors.h"
#include "support/PtyPair.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/ThreadSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Waits for the number of running worker threads to settle at nExpected (a thread that is
// ending may still be on its way out).
bool RunningThreadsBecome(int nExpected) {
    for (int i = 0; i < 200 && CWorkerThread::RunningCount() != nExpected; ++i)
        std::this_thread::sleep_for(10ms);
    return CWorkerThread::RunningCount() == nExpected;
}

// The number of bytes a queue holds.
int QueuedCount(CByteQueue& queue) {
    CSingleLock lock(queue.m_cs);
    return (queue.m_nIn - queue.m_nOut + queue.m_nSize) % queue.m_nSize;
}

// Takes bytes from a queue the way the protocol layer does: one wait, one Get.
std::vector<BYTE> TakeBytes(CByteQueue& queue, size_t nCount, DWORD dwTimeoutMs = 2000) {
    std::vector<BYTE> bytes;
    CEvent* pEvent = &queue.m_evData;
    while (bytes.size() < nCount && WaitForAnyEvent(&pEvent, 1, dwTimeoutMs) == 0) {
        BYTE by;
        if (queue.Get(by))
            bytes.push_back(by);
    }
    return bytes;
}

std::vector<BYTE> AllByteValues() {
    std::vector<BYTE> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<BYTE>(i));
    return bytes;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        m_dlg.m_szAppDir = m_strDir;
    }
    void TearDown() override { m_dlg.StopThreads(); }

    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
    CTempDir m_temp{"zelkor-link"};
    const std::string m_strDir = m_temp.Path();
};

class LinkOverPty : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(m_pty.IsOpen());
    }
    CPtyPair m_pty;
};

TEST_F(LinkOverPty, CarriesEveryByteValueBothWaysInOrder) {
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    const std::vector<BYTE> all = AllByteValues();
    for (BYTE by : all)
        m_dlg.m_link.m_txQueue.Put(by);
    EXPECT_EQ(m_pty.ReadMaster(all.size()), all);

    // FF 00 00 is what a break looks like inside the driver: as data it must stay three bytes.
    std::vector<BYTE> received = all;
    received.insert(received.end(), {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x41, 0xFF});
    ASSERT_TRUE(m_pty.WriteMaster(received));
    EXPECT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, received.size()), received);
    EXPECT_TRUE(TakeBytes(m_dlg.m_link.m_rxQueue, 1, 100).empty());
}

TEST_F(LinkOverPty, RepliesThatArriveUnaskedWaitInTheQueue) {
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    ASSERT_TRUE(m_pty.WriteMaster({0x85, 0xAA}));
    // Nobody takes them: the reader puts them into the queue, where they wait.
    CByteQueue& queue = m_dlg.m_link.m_rxQueue;
    for (int i = 0; i < 1000 && QueuedCount(queue) < 2; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(QueuedCount(queue), 2);
    EXPECT_EQ(TakeBytes(queue, 2), (std::vector<BYTE>{0x85, 0xAA}));
}

// On a terminal the line sets the pace: an operation binds neither the engine nor the link's
// threads to a processor, and the link carries bytes as before.
TEST_F(LinkOverPty, AnOperationBindsNoThread) {
    const std::string strAll = ThisThreadsProcessors();
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    {
        const COperationBinding binding(m_dlg);
        EXPECT_FALSE(m_dlg.m_operationProcessor.IsBound());
        EXPECT_EQ(ThisThreadsProcessors(), strAll);
        EXPECT_EQ(WorkerThreadsProcessors(*m_dlg.m_pWriterThread), strAll);
        EXPECT_EQ(WorkerThreadsProcessors(*m_dlg.m_pReaderThread), strAll);
        m_dlg.m_link.m_txQueue.Put(0x5A);
        EXPECT_EQ(m_pty.ReadMaster(1), std::vector<BYTE>{0x5A});
    }
    EXPECT_EQ(ThisThreadsProcessors(), strAll);
}

TEST_F(LinkOverPty, IdleLinkSleeps) {
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    CSerialLink& link = m_dlg.m_link;
    // A byte each way first: both workers have been round their loops and are back in their waits.
    link.m_txQueue.Put(0x11);
    ASSERT_EQ(m_pty.ReadMaster(1), std::vector<BYTE>{0x11});
    ASSERT_TRUE(m_pty.WriteMaster({0x22}));
    ASSERT_EQ(TakeBytes(link.m_rxQueue, 1), std::vector<BYTE>{0x22});
    EXPECT_EQ(link.m_nWriterWakeups.load(), 1u);
    const unsigned long nReaderRounds = link.m_pPort->WaitRounds();
    EXPECT_GE(nReaderRounds, 1u);

    // Both workers sleep in waits: a polling loop, however slow, would count on meanwhile.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(link.m_nWriterWakeups.load(), 1u);
    EXPECT_EQ(link.m_pPort->WaitRounds(), nReaderRounds);
}

TEST_F(LinkOverPty, BytesQueuedRightBeforeTheStopAllGoOut) {
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    const std::vector<BYTE> ten = {1, 2, 3, 4, 5, 0xFF, 7, 8, 9, 10};
    for (BYTE by : ten)
        m_dlg.m_link.m_txQueue.Put(by);
    m_dlg.StopThreads();
    EXPECT_EQ(m_pty.ReadMaster(ten.size() + 1, 200), ten);
    EXPECT_EQ(m_dlg.m_pWriterThread, nullptr);
    EXPECT_EQ(m_dlg.m_pReaderThread, nullptr);
    EXPECT_FALSE(m_dlg.m_link.IsOpen());
    EXPECT_EQ(CWorkerThread::RunningCount(), 0);
}

TEST_F(LinkOverPty, SwitchingPortsLeavesOneWriterAndOneReaderOnTheLastPort) {
    CPtyPair other;
    ASSERT_TRUE(other.IsOpen());
    // As a port change does it (stop, then start), and a start without the stop.
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    m_dlg.StopThreads();
    ASSERT_TRUE(m_dlg.StartThreads(other.m_strSlavePath));
    ASSERT_TRUE(m_dlg.StartThreads(other.m_strSlavePath));
    EXPECT_EQ(CWorkerThread::RunningCount(), 2);

    // The first port is free again and no longer read.
    auto pProbe = CreateSystemSerialPort();
    EXPECT_TRUE(pProbe->Open(m_pty.m_strSlavePath));
    pProbe->Close();
    ASSERT_TRUE(m_pty.WriteMaster({0x11}));

    ASSERT_TRUE(other.WriteMaster({0x22, 0x33}));
    EXPECT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, 3, 300), (std::vector<BYTE>{0x22, 0x33}));
    m_dlg.m_link.m_txQueue.Put(0x44);
    EXPECT_EQ(other.ReadMaster(2, 300), std::vector<BYTE>{0x44});
    EXPECT_TRUE(m_pty.ReadMaster(1, 100).empty());
}

TEST_F(LinkOverPty, OtherEndClosingMidRunNeitherSpinsNorBlocksTheStop) {
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    ASSERT_TRUE(m_pty.WriteMaster({0x41}));
    ASSERT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, 1), std::vector<BYTE>{0x41});

    CSerialLink& link = m_dlg.m_link;
    const unsigned long nWriterBefore = link.m_nWriterWakeups.load();
    const unsigned long nReaderBefore = link.m_pPort->WaitRounds();
    m_pty.CloseMaster();
    for (int i = 0; i < 20; ++i)
        link.m_txQueue.Put(static_cast<BYTE>(i)); // lost: nobody is there
    EXPECT_TRUE(TakeBytes(link.m_rxQueue, 1, 300).empty());
    // The reader sees the hang-up once or twice and then sleeps on the stop; the writer wakes at
    // most once for each byte. A thread spinning on the hung-up port counts on all the 300 ms.
    EXPECT_LE(link.m_pPort->WaitRounds() - nReaderBefore, 2u);
    EXPECT_LE(link.m_nWriterWakeups.load() - nWriterBefore, 20u);

    m_dlg.StopThreads();
    EXPECT_EQ(m_dlg.m_pReaderThread, nullptr);
    EXPECT_EQ(CWorkerThread::RunningCount(), 0);
}

TEST_F(LinkOverPty, ClosingThePortWakesAReaderWaitingWithoutAStop) {
    auto pPort = CreateSystemSerialPort();
    ASSERT_TRUE(pPort->Open(m_pty.m_strSlavePath));
    CEvent neverStop(false, true);
    CSerialPort::WaitResult result = CSerialPort::kReceived;
    std::atomic<long> nReader{0};
    std::thread reader([&] {
        nReader = ThisThreadId();
        result = pPort->WaitEvent(neverStop);
    });
    WaitUntilThreadSleeps(nReader);
    EXPECT_EQ(pPort->WaitRounds(), 0u) << "the wait has not slept";
    pPort->Close();
    reader.join();
    EXPECT_EQ(result, CSerialPort::kFailed);
    BYTE by;
    EXPECT_EQ(pPort->Read(&by, 1), -1);
}

TEST_F(LinkOverPty, StopCompletesWhileThePeerFloodsTheLine) {
    ASSERT_TRUE(m_dlg.StartThreads(m_pty.m_strSlavePath));
    std::atomic<bool> bFlood{true};
    std::thread flooder([&] {
        const std::vector<BYTE> burst(512, 0x55);
        while (bFlood.load())
            if (write(m_pty.m_nMasterFd, burst.data(), burst.size()) < 0)
                std::this_thread::sleep_for(1ms); // full: nobody reads after the stop
    });
    ASSERT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, 1), std::vector<BYTE>{0x55});
    m_dlg.StopThreads();
    EXPECT_EQ(CWorkerThread::RunningCount(), 0);
    bFlood.store(false);
    flooder.join();
}

TEST_F(LinkTest, MissingDeviceStartsNoThread) {
    EXPECT_FALSE(m_dlg.StartThreads("/nonexistent/zelkor-tty"));
    EXPECT_EQ(m_dlg.m_pWriterThread, nullptr);
    EXPECT_EQ(m_dlg.m_pReaderThread, nullptr);
    EXPECT_FALSE(m_dlg.m_link.IsOpen());
    EXPECT_EQ(CWorkerThread::RunningCount(), 0);
}

// A port whose input the test scripts: bytes and a break, and which records what is done to it.
class CFakePort final : public CSerialPort {
public:
    bool Open(const std::string&) override {
        std::lock_guard lock(m_mutex);
        m_bOpen = true;
        return true;
    }
    bool IsOpen() const override {
        std::lock_guard lock(m_mutex);
        return m_bOpen;
    }
    void SetBreak() override {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("SetBreak");
    }
    void Close() override {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back("Close");
            m_bOpen = false;
        }
        m_evInput.SetEvent();
    }
    bool WriteByte(BYTE by) override { return Write(&by, 1) == 1; }
    int Write(const BYTE* pData, int nCount) override {
        std::lock_guard lock(m_mutex);
        m_written.insert(m_written.end(), pData, pData + nCount);
        m_writeSizes.push_back(nCount);
        return nCount;
    }
    WaitResult WaitEvent(CEvent& stopEvent) override {
        CEvent* waitSet[2] = {&m_evInput, &stopEvent};
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_bOpen)
                    return kFailed;
                if (!m_input.empty()) {
                    if (m_input.front() >= 0)
                        return kReceived;
                    m_input.pop_front();
                    return kBreak;
                }
            }
            if (WaitForAnyEvent(waitSet, 2, INFINITE_WAIT) != 0)
                return kStopped;
        }
    }
    int Read(BYTE* pBuffer, int nMax) override {
        std::lock_guard lock(m_mutex);
        int n = 0;
        while (n < nMax && !m_input.empty() && m_input.front() >= 0) {
            pBuffer[n++] = static_cast<BYTE>(m_input.front());
            m_input.pop_front();
        }
        return n;
    }

    // -1 stands for a break.
    void Receive(std::initializer_list<int> input) {
        {
            std::lock_guard lock(m_mutex);
            m_input.insert(m_input.end(), input);
        }
        m_evInput.SetEvent();
    }
    std::vector<BYTE> Written() {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The byte count of each write, in order.
    std::vector<int> WriteSizes() {
        std::lock_guard lock(m_mutex);
        return m_writeSizes;
    }

private:
    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    std::deque<int> m_input;
    std::vector<BYTE> m_written;
    std::vector<int> m_writeSizes;
    std::vector<std::string> m_calls;
    CEvent m_evInput{false, false};
};

CFakePort* g_pFakePort = nullptr;

std::unique_ptr<CSerialPort> CreateFakePort() {
    auto pPort = std::make_unique<CFakePort>();
    g_pFakePort = pPort.get();
    return pPort;
}

class LinkOnFakePort : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        m_dlg.m_link.SetPortFactory(&CreateFakePort);
    }
};

TEST_F(LinkOnFakePort, BreakEndsTheReaderWhileTheWriterGoesOn) {
    ASSERT_TRUE(m_dlg.StartThreads("fake"));
    CFakePort& port = *g_pFakePort;
    port.Receive({0x01, 0xFF, -1, 0x02});
    EXPECT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, 3, 300), (std::vector<BYTE>{0x01, 0xFF}));
    EXPECT_TRUE(RunningThreadsBecome(1));

    port.Receive({0x03});
    m_dlg.m_link.m_txQueue.Put(0x5A);
    for (int i = 0; i < 200 && port.Written().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(port.Written(), std::vector<BYTE>{0x5A});
    EXPECT_TRUE(TakeBytes(m_dlg.m_link.m_rxQueue, 1, 100).empty());

    // The stop still closes the port with a break, after the writer has ended.
    m_dlg.StopThreads();
    EXPECT_EQ(port.Calls(), (std::vector<std::string>{"SetBreak", "Close"}));
}

// Bytes queued before the writer starts are waiting together: they go to the port in one write,
// or in writes as large as the writer's buffer, in order.
TEST_F(LinkOnFakePort, WriterHandsEverythingQueuedToThePortAtOnce) {
    struct Case {
        int nQueued;
        std::vector<int> writeSizes;
    };
    for (const Case& c : {Case{10, {10}}, Case{5000, {4096, 904}}}) {
        SCOPED_TRACE(c.nQueued);
        std::vector<BYTE> queued;
        for (int i = 0; i < c.nQueued; ++i)
            queued.push_back(static_cast<BYTE>(i * 7));
        for (BYTE by : queued)
            m_dlg.m_link.m_txQueue.Put(by);
        ASSERT_TRUE(m_dlg.StartThreads("fake"));
        CFakePort& port = *g_pFakePort;
        for (int i = 0; i < 200 && port.Written().size() < queued.size(); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(port.Written(), queued);
        EXPECT_EQ(port.WriteSizes(), c.writeSizes);
        m_dlg.StopThreads();
    }
}

TEST_F(LinkOnFakePort, StopWithoutThreadsOnlyPulsesTheStopEvent) {
    m_dlg.StopThreads(); // nothing ever started
    ASSERT_TRUE(m_dlg.m_link.Open("fake"));
    m_dlg.StopThreads();
    EXPECT_TRUE(g_pFakePort->Calls().empty());
    EXPECT_TRUE(m_dlg.m_link.IsOpen());
    EXPECT_FALSE(m_dlg.m_hStopEvent.TryAcquire());
    m_dlg.m_link.Close();
}

TEST_F(LinkOnFakePort, StopEndsBothThreadsAndResetsTheStopEvent) {
    ASSERT_TRUE(m_dlg.StartThreads("fake"));
    CFakePort& port = *g_pFakePort;
    EXPECT_EQ(CWorkerThread::RunningCount(), 2);
    m_dlg.StopThreads();
    EXPECT_EQ(port.Calls(), (std::vector<std::string>{"SetBreak", "Close"}));
    EXPECT_EQ(CWorkerThread::RunningCount(), 0);
    EXPECT_FALSE(m_dlg.m_hStopEvent.TryAcquire());

    // The link starts again after a stop.
    ASSERT_TRUE(m_dlg.StartThreads("fake"));
    g_pFakePort->Receive({0x7E});
    EXPECT_EQ(TakeBytes(m_dlg.m_link.m_rxQueue, 1), std::vector<BYTE>{0x7E});
}

} // namespace
