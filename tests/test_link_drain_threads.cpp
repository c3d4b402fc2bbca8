// The reply wait's handshake with the reader thread: bytes that reached the port before the
// time-out are taken even when the reader had not been woken for them, while a silent port still
// times out, and a reader that has ended holds nothing up.
#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kTimeoutText = "Программатор не отвечает.";

// A port whose bytes can arrive without waking the reader: they are there for a Read, as bytes
// still in the driver's buffer are for a reader that has not run since they came.
class CQuietPort final : public CSerialPort {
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
    void SetBreak() override {}
    void Close() override {
        {
            std::lock_guard lock(m_mutex);
            m_bOpen = false;
        }
        m_evInput.SetEvent();
    }
    bool WriteByte(BYTE) override { return true; }
    WaitResult WaitEvent(CEvent& stopEvent) override {
        CEvent* waitSet[2] = {&m_evInput, &stopEvent};
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_bOpen)
                    return kFailed;
                if (m_bBreak) {
                    m_bBreak = false;
                    return kBreak;
                }
                if (m_bLoud && !m_input.empty())
                    return kReceived;
            }
            if (WaitForAnyEvent(waitSet, 2, INFINITE_WAIT) != 0)
                return kStopped;
        }
    }
    int Read(BYTE* pBuffer, int nMax) override {
        std::lock_guard lock(m_mutex);
        int n = 0;
        while (n < nMax && !m_input.empty()) {
            pBuffer[n++] = m_input.front();
            m_input.pop_front();
        }
        m_bLoud = false;
        ++m_nReads;
        return n;
    }

    // Bytes that wake the reader, as received bytes do.
    void Receive(std::vector<BYTE> bytes) {
        {
            std::lock_guard lock(m_mutex);
            m_input.insert(m_input.end(), bytes.begin(), bytes.end());
            m_bLoud = true;
        }
        m_evInput.SetEvent();
    }
    // Bytes that are there without waking the reader.
    void ReceiveQuietly(std::vector<BYTE> bytes) {
        std::lock_guard lock(m_mutex);
        m_input.insert(m_input.end(), bytes.begin(), bytes.end());
    }
    void ReceiveBreak() {
        {
            std::lock_guard lock(m_mutex);
            m_bBreak = true;
        }
        m_evInput.SetEvent();
    }
    int Reads() {
        std::lock_guard lock(m_mutex);
        return m_nReads;
    }

private:
    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    bool m_bLoud = false;
    bool m_bBreak = false;
    int m_nReads = 0;
    std::deque<BYTE> m_input;
    CEvent m_evInput{false, false};
};

class ReaderDrain : public ::testing::Test {
protected:
    void SetUp() override {
        m_dlg.m_link.SetPortFactory([this] {
            auto pPort = std::make_unique<CQuietPort>();
            m_pPort = pPort.get();
            return pPort;
        });
        m_dlg.m_nReplyTimeoutMs = 150;
        ASSERT_TRUE(m_dlg.StartThreads("quiet"));
    }
    void TearDown() override { m_dlg.StopThreads(); }

    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
    CQuietPort* m_pPort = nullptr;
};

TEST_F(ReaderDrain, BytesThatCameUnnoticedAreTakenInsteadOfATimeOut) {
    m_pPort->ReceiveQuietly({0x85, 0x30});
    BYTE by = 0;
    ASSERT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    EXPECT_EQ(by, 0x85);
    // The rest of that read is in the queue: the next reply needs no handshake.
    const int nReads = m_pPort->Reads();
    ASSERT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    EXPECT_EQ(by, 0x30);
    EXPECT_EQ(m_pPort->Reads(), nReads);
    EXPECT_TRUE(m_host.m_boxes.empty());

    // Bytes that wake the reader go on as before.
    m_pPort->Receive({0x5A});
    ASSERT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    EXPECT_EQ(by, 0x5A);
}

TEST_F(ReaderDrain, SilentPortStillTimesOutAfterOneLookAtThePort) {
    const int nReads = m_pPort->Reads();
    BYTE by = 0x77;
    EXPECT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kTimedOut);
    EXPECT_EQ(by, 0x77);
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{kTimeoutText});
    EXPECT_EQ(m_pPort->Reads(), nReads + 1);
    // The handshake leaves nothing behind: bytes that come later are taken as usual.
    m_pPort->Receive({0x11});
    ASSERT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    EXPECT_EQ(by, 0x11);
}

TEST_F(ReaderDrain, ReaderEndedByABreakHoldsNothingUp) {
    m_pPort->ReceiveBreak();
    for (int i = 0; i < 200 && CWorkerThread::RunningCount() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(CWorkerThread::RunningCount(), 1);
    // No byte reaches the queue after a break, drained or not, and no request waits for it.
    for (int i = 0; i < 3; ++i) {
        BYTE by = 0x77;
        m_pPort->ReceiveQuietly({0x22});
        EXPECT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kTimedOut);
        EXPECT_EQ(by, 0x77);
    }
    EXPECT_EQ(m_host.m_boxes.size(), 3u);
}

TEST_F(ReaderDrain, StopEndsTheReaderWhetherOrNotARequestWasMade) {
    BYTE by;
    EXPECT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kTimedOut);
    m_dlg.StopThreads();
    EXPECT_EQ(CWorkerThread::RunningCount(), 0);
    // After a stop no reader answers: the time-out comes without a handshake.
    m_pPort->ReceiveQuietly({0x33});
    EXPECT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kTimedOut);
    // And the link starts again.
    ASSERT_TRUE(m_dlg.StartThreads("quiet"));
    m_pPort->ReceiveQuietly({0x44});
    ASSERT_EQ(m_dlg.ReceiveByte(&by), CZelkorDlg::EReceive::kReceived);
    EXPECT_EQ(by, 0x44);
}

} // namespace
