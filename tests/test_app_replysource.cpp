// The engine on a port whose programmer answers in the engine's own thread: no worker threads,
// every byte handed over in order, the reply time-outs the engine was given, and a silent
// programmer taken as the time-out at once.
#include "app/AnsweringHost.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "link/ReplySourcePort.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

// The simulator as the programmer, noting the time-out of every reply wait.
class CSimSource : public CReplySource {
public:
    void HostSent(BYTE by) override {
        m_sent.push_back(by);
        std::vector<BYTE> out;
        m_sim.Receive(by, out);
        m_replies.insert(m_replies.end(), out.begin(), out.end());
    }
    bool NextReply(DWORD nTimeoutMs, BYTE* pby) override {
        m_timeouts.push_back(nTimeoutMs);
        if (m_bSilent || m_replies.empty())
            return false;
        *pby = m_replies.front();
        m_replies.pop_front();
        return true;
    }
    void DropArrived(std::vector<BYTE>& dropped) override {
        dropped.assign(m_replies.begin(), m_replies.end());
        m_replies.clear();
    }

    CSimulator m_sim;
    std::vector<BYTE> m_sent;
    std::deque<BYTE> m_replies;
    std::vector<DWORD> m_timeouts;
    bool m_bSilent = false;
};

struct CEngineOnSource {
    explicit CEngineOnSource(const char* pszChip) {
        const int nChip = FindChipByName(pszChip);
        source.m_sim.SetSocketChip(nChip);
        host.m_answers.assign(4, true); // the confirmations: OK
        settings.nChip = nChip;
        settings.bNoSettingsFile = true;
        settings.bNoEditor = true;
        settings.answers = EAnswers::kYes;
        settings.portDevices["COM1"] = "in-thread";
        settings.fnPortFactory = [this]() -> std::unique_ptr<CSerialPort> {
            auto p = std::make_unique<CReplySourcePort>(source);
            pPort = p.get();
            return p;
        };
        dlg.ApplySettings(settings);
        dlg.SelectPort("COM1");
        dlg.ApplySettings(settings);
    }
    CSimSource source;
    CAnsweringHost host;
    CZelkorDlg dlg{&host};
    CSessionSettings settings;
    CReplySourcePort* pPort = nullptr;
};

} // namespace

TEST(ReplySource, TheEngineRunsWithoutThreadsAndHandsOverEveryByte) {
    CEngineOnSource e("PIC16F84A");
    ASSERT_TRUE(e.dlg.m_bPortOpen);
    ASSERT_NE(e.pPort, nullptr);
    EXPECT_EQ(e.dlg.m_pWriterThread, nullptr);
    EXPECT_EQ(e.dlg.m_pReaderThread, nullptr);
    const COperationResult r = e.dlg.Run(EOperation::kErasePM);
    EXPECT_EQ(r.nOutcome, EOutcome::kDone) << r.strText;
    // Set-up (reset, status, packet) and the erase command with its code, as on a line.
    EXPECT_EQ(e.source.m_sent,
              (std::vector<BYTE>{0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00, 0x08, 0x89}));
    EXPECT_TRUE(e.source.m_sim.m_protocolErrors.empty());
    // The link opens once and closes once.
    EXPECT_EQ(e.pPort->m_nOpens, 1);
    EXPECT_EQ(e.pPort->m_nCloses, 0);
    e.dlg.StopLink();
    EXPECT_EQ(e.pPort->m_nCloses, 1);
    EXPECT_FALSE(e.dlg.m_bPortOpen);
}

TEST(ReplySource, ASilentProgrammerIsTheTimeOutAtOnce) {
    CEngineOnSource e("PIC16F84A");
    e.source.m_bSilent = true;
    const COperationResult r = e.dlg.Run(EOperation::kBlank);
    EXPECT_EQ(r.nOutcome, EOutcome::kNoResponse);
    EXPECT_EQ(r.strText, "Программатор не отвечает.");
    // The first wait failed: the closing step's wait is the only other.
    EXPECT_EQ(e.source.m_timeouts.size(), 2u);
}

// The blank check of a large chip waits for the scan's answer as long as the time-outs given
// say, and puts the ordinary time-out back after it; the defaults are the box's 3 s and 60 s.
TEST(ReplySource, TheBlankScanWaitComesFromTheTimeOutsGiven) {
    for (const bool bDefaults : {true, false}) {
        CEngineOnSource e("PIC18F442"); // 8192 cells: 5 s announced
        CReplyTimeouts timeouts;
        if (!bDefaults) {
            timeouts.nReplyMs = 7;
            timeouts.nScanMinMs = 11;
            timeouts.nScanPerSecondMs = 3;
            e.dlg.SetReplyTimeouts(timeouts);
        }
        const COperationResult r = e.dlg.Run(EOperation::kBlank);
        EXPECT_EQ(r.nOutcome, EOutcome::kDone) << r.strText;
        const std::set<DWORD> waits(e.source.m_timeouts.begin(), e.source.m_timeouts.end());
        EXPECT_EQ(waits, (bDefaults ? std::set<DWORD>{3000, 60000} : std::set<DWORD>{7, 15}));
        EXPECT_EQ(e.source.m_timeouts.back(), bDefaults ? 3000u : 7u); // the closing step
        EXPECT_EQ(e.dlg.m_nReplyTimeoutMs, bDefaults ? 3000u : 7u);
    }
}
