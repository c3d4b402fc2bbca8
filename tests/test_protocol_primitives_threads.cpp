// Send and receive, the set-parameter command, the I2C block switch, the pre-check and the closing
// step. Runs under ThreadSanitizer too: the peer serves the queues from its own thread.
#include "support/PeerFixture.h"

#include "platform/Signals.h"
#include "support/ThreadSleep.h"

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const kTimeoutText = "Программатор не отвечает.";

// Counts the repaint calls made during a wait, which tells a test whether ReceiveByte really
// waited or returned at once.
class CPaintCountingHost : public CScriptedHost {
public:
    void KeepPainting() override { ++m_nPaints; }
    std::atomic<int> m_nPaints{0};
};

// No peer here: the tests put bytes straight into the receive queue. The 200 ms limit keeps the
// time-out tests short. The host is declared before the dialog because the dialog is built with
// its address and must be destroyed first.
class Receive : public ::testing::Test {
protected:
    Receive() { dlg.m_nReplyTimeoutMs = 200; }
    CPaintCountingHost host;
    CZelkorDlg dlg{&host};
};

TEST_F(Receive, QueuedByteIsTakenAtOnce) {
    dlg.m_link.m_rxQueue.Put(0x5A);
    BYTE by = 0;
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    EXPECT_EQ(by, 0x5A);
    EXPECT_EQ(host.m_nPaints, 0);
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(Receive, TimeOutShowsTheMessageAndLetsTheWindowPaintMeanwhile) {
    dlg.m_nReplyTimeoutMs = 1000;
    BYTE by = 0x77;
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kTimedOut);
    EXPECT_EQ(by, 0x77);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kTimeoutText});
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
    // 1000 ms in slices of 50 ms: repaints, never more than one per slice. A loaded machine may
    // give fewer, but it would have to stall the whole second to give none.
    EXPECT_GE(host.m_nPaints, 1);
    EXPECT_LE(host.m_nPaints, 20);
}

TEST_F(Receive, ByteArrivingLateIsStillTaken) {
    dlg.m_nReplyTimeoutMs = 60000;
    std::atomic<long> nReceiver{0};
    std::thread peer([&] {
        WaitUntilThreadSleeps(nReceiver);
        dlg.m_link.m_rxQueue.Put(0x42);
    });
    BYTE by = 0;
    nReceiver = ThisThreadId();
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    peer.join();
    EXPECT_EQ(by, 0x42);
    EXPECT_TRUE(host.m_boxes.empty());
}

// The engine's thread away for longer than the time-out (the process stopped, a debugger): the
// time it was away does not count against the programmer, whose reply comes after it.
TEST(ReceiveAway, TimeTheHostWasAwayIsGivenBack) {
    class CAwayHost : public CScriptedHost {
    public:
        void KeepPainting() override {
            if (++m_nPaints == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // the absence itself
            else if (m_nPaints == 2 && m_pQueue)
                m_pQueue->Put(0x85);
        }
        int m_nPaints = 0;
        CByteQueue* m_pQueue = nullptr;
    };
    for (bool bReply : {true, false}) {
        SCOPED_TRACE(bReply);
        CAwayHost host;
        CZelkorDlg dlg{&host};
        dlg.m_nReplyTimeoutMs = 300;
        host.m_pQueue = bReply ? &dlg.m_link.m_rxQueue : nullptr;
        BYTE by = 0;
        if (bReply) {
            EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
            EXPECT_EQ(by, 0x85);
            EXPECT_TRUE(host.m_boxes.empty());
        } else {
            // A programmer that stays silent still times out, once the time-out has run while
            // the host listened.
            EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kTimedOut);
            EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kTimeoutText});
            EXPECT_GE(host.m_nPaints, 2);
        }
    }
}

TEST_F(Receive, StopEventEndsTheWaitAsAFailureWithoutAMessage) {
    dlg.m_nReplyTimeoutMs = 60000;
    std::atomic<long> nReceiver{0};
    std::thread stopper([&] {
        WaitUntilThreadSleeps(nReceiver);
        dlg.m_hStopEvent.SetEvent();
    });
    BYTE by = 0x77;
    nReceiver = ThisThreadId();
    // Nothing received, and no time-out (that would be kTimedOut with its message).
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kNothing);
    stopper.join();
    EXPECT_EQ(by, 0x77);
    EXPECT_TRUE(host.m_boxes.empty());
    dlg.m_hStopEvent.ResetEvent();
}

// The queue is looked at before the stop event, so a reply that has already arrived is not lost.
// The second call finds the queue empty and ends without a byte.
TEST_F(Receive, QueuedByteWinsOverTheStopEvent) {
    dlg.m_link.m_rxQueue.Put(0x11);
    dlg.m_hStopEvent.SetEvent();
    BYTE by = 0;
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    EXPECT_EQ(by, 0x11);
    EXPECT_NE(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    dlg.m_hStopEvent.ResetEvent();
}

TEST_F(Receive, StopSignalEndsTheWaitWithoutAMessageAndWinsOverQueuedBytes) {
    dlg.m_nReplyTimeoutMs = 60000;
    RouteStopSignals(&dlg.m_hInterruptEvent);
    std::atomic<long> nReceiver{0};
    std::thread sender([&] {
        WaitUntilThreadSleeps(nReceiver);
        kill(getpid(), SIGINT);
    });
    BYTE by = 0x77;
    nReceiver = ThisThreadId();
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kNothing);
    sender.join();
    EXPECT_EQ(CaughtStopSignal(), SIGINT);
    // Every later wait ends at once too, even with a reply queued.
    dlg.m_link.m_rxQueue.Put(0x11);
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kNothing);
    EXPECT_EQ(by, 0x77);
    EXPECT_TRUE(host.m_boxes.empty());
    RouteStopSignals(nullptr);
}

TEST_F(Receive, ResetDropsStaleBytes) {
    dlg.m_link.m_rxQueue.Put(0x01);
    dlg.m_link.m_rxQueue.Put(0x02);
    dlg.ResetReceive();
    // Running into the time-out is the expected result here, so the wait is cut to 50 ms.
    dlg.m_nReplyTimeoutMs = 50;
    BYTE by;
    EXPECT_EQ(dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kTimedOut);
}

struct TraceRecord {
    std::vector<std::pair<int, BYTE>> bytes;
    // Static because the dialog takes a plain function pointer; the record itself comes back
    // through the context pointer. bSent is 1 for a byte to the programmer and 0 for one from it.
    static void Hook(void* pContext, int bSent, BYTE by) {
        static_cast<TraceRecord*>(pContext)->bytes.emplace_back(bSent, by);
    }
};

using Primitives = CPeerTest;

TEST_F(Primitives, TraceHookSeesEveryByteInOrder) {
    TraceRecord trace;
    dlg.m_pfnTraceByte = &TraceRecord::Hook;
    dlg.m_pTraceContext = &trace;
    peer.ExpectParam(0x50, 0x01);
    peer.Start();
    EXPECT_TRUE(dlg.SetParam(0x50, 0x01));
    peer.Finish();
    // The reply 0x00 stands between the slot byte 0x50 and the value 0x01: SetParam holds the
    // value back until the slot has been answered.
    const std::vector<std::pair<int, BYTE>> expected = {{1, 0x0A}, {1, 0x50}, {0, 0x00}, {1, 0x01}};
    EXPECT_EQ(trace.bytes, expected);
}

TEST_F(Primitives, SetParamSendsTheValueAfterTheReply) {
    peer.ExpectParam(0x19, 0x30);
    peer.Start();
    EXPECT_TRUE(dlg.SetParam(0x19, 0x30));
    peer.Finish();
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(Primitives, SetParamWithoutReplyKeepsTheValue) {
    // The script gives no reply to the slot byte, so SetParam must time out, return false and keep
    // 0x18 to itself.
    peer.Expect({0x0A, 0x51});
    peer.Start();
    EXPECT_FALSE(dlg.SetParam(0x51, 0x18));
    peer.Finish(); // the value byte never went out
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kTimeoutText});
}

TEST_F(Primitives, I2CBlockSwitchesOnlyWhenTheBlockChanges) {
    UseChip(dlg, kI2C2Kx8);
    peer.Expect({0xFF}).ExpectParam(0x1D, 0xA4).Expect({0x05});
    peer.Expect({0xFF}).ExpectParam(0x1D, 0xAE).Expect({0x04});
    peer.Start();
    BYTE byLast = 0;
    EXPECT_TRUE(dlg.SelectI2CBlock(byLast, 0x05,
                                   0x0400)); // the word at HEX address 0x0400: EEPROM byte 0x200, block 2
    EXPECT_EQ(byLast, 2);
    EXPECT_TRUE(dlg.SelectI2CBlock(byLast, 0x05, 0x0402));
    EXPECT_TRUE(dlg.SelectI2CBlock(byLast, 0x05, 0x05FC));
    EXPECT_TRUE(dlg.SelectI2CBlock(byLast, 0x04, 0x0FFC)); // last word of a 2Kx8 part: block 7
    EXPECT_EQ(byLast, 7);
    peer.Finish();
}

// The device address's slot unanswered: the programmer still waits for the value, so the stream
// command does not go out.
TEST_F(Primitives, I2CBlockWithoutSlotReplySendsNoStreamCommand) {
    UseChip(dlg, kI2C2Kx8);
    peer.Expect({0xFF, 0x0A, 0x1D});
    peer.Start();
    BYTE byLast = 0;
    EXPECT_FALSE(dlg.SelectI2CBlock(byLast, 0x04, 0x0400));
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kTimeoutText});
}

TEST_F(Primitives, EndOperationResetsTheProgressWhenAnswered) {
    peer.Expect({0x01}).Reply({0x00});
    peer.Start();
    // A non-zero start makes the reset visible; in the test without a reply the same 40 must
    // survive.
    host.m_nProgressPos = 40;
    dlg.EndOperation();
    peer.Finish();
    EXPECT_EQ(host.m_nProgressPos, 0);
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(Primitives, EndOperationWithoutReplyOnlyShowsTheTimeOut) {
    peer.Expect({0x01});
    peer.Start();
    host.m_nProgressPos = 40;
    dlg.EndOperation();
    peer.Finish();
    EXPECT_EQ(host.m_nProgressPos, 40);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kTimeoutText});
}

TEST_F(Primitives, CheckReadyClearsTheStatusAreaAndRefusesWithoutPortOrChip) {
    struct Case {
        int bPortOpen;
        WORD nChip;
        BOOL bResult;
        const char* pszBox;
    };
    const Case cases[] = {
        {0, kPIC16F84A, FALSE, "Выбраный порт занят!"},
        {0, 0xFFFF, FALSE, "Выбраный порт занят!"},
        {1, 0xFFFF, FALSE, "Укажите тип микроконтролера!"},
        {1, kPIC16F84A, TRUE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nChip);
        CScriptedHost localHost;
        CZelkorDlg local(&localHost);
        local.ShowStatus("old text");
        local.m_bPortOpen = c.bPortOpen;
        local.m_nChipIndex = c.nChip;
        EXPECT_EQ(local.CheckReady(EOperation::kRead), c.bResult);
        EXPECT_EQ(local.m_bStatusShown, 0);
        EXPECT_FALSE(localHost.m_bStatusVisible);
        if (c.pszBox) {
            EXPECT_EQ(localHost.BoxTexts(), std::vector<std::string>{c.pszBox});
        } else {
            EXPECT_TRUE(localHost.m_boxes.empty());
        }
        BYTE by;
        EXPECT_FALSE(local.m_link.m_txQueue.Get(by)); // nothing sent
    }
}

} // namespace
