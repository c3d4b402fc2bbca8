// Programming the largest chips through the simulator.
//
// Paced run: a model of the 19 200 baud line sits between the host's queues and the simulator.
// Every byte takes one byte time (10 bits) on the line in its direction, bytes queued together
// leave back to back, and a reply can only start once the request has arrived. The pure line time
// of a run is the number of bytes exchanged times the byte time; whatever the run takes beyond it
// is the host's own time (plus the model's wake-up latency, so the figure is an upper bound).
//
// Unpaced run: the simulator answers at once; the figure is the CPU time of the host's thread.
//
// Columns: bytes exchanged, their line time, the paced run's time and its excess over the line
// time; "model" this model's own lateness on the last byte of each reply (a sleeping thread wakes
// late), which delays the exchange that follows; "net" the excess without it; "turn" the time from
// each reply to the next byte taken off the line (the host's and this model's wake-ups and work);
// "host" the host's part of it, from the reply entering the receive queue to the next byte
// entering the transmit queue; "own" the host's work after taking the reply; the unpaced run's CPU
// time of the host's thread.
//
//   bench_program [CHIP ...]      chip names as in the chip list; default: the largest PIC18 and
//                                 the largest serial EEPROMs
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"
#include "bench/BenchImage.h"
#include "chips/Catalogue.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kByteSeconds = 10.0 / 19200.0;

// A window nobody looks at: every box is answered with OK.
// Every box answered with OK, the Vdd combo on "+5V", the STATUS dialog confirmed.
class CBenchHost : public CSilentHost {
public:
    CBenchHost() {
        m_nComboSel = 1;
        m_bDialogsOk = true;
    }
};

// The line model: takes the host's bytes from the transmit queue, hands each to the simulator when
// it has crossed the line, and puts the replies into the receive queue one byte time apart.
class CPacedLine {
public:
    CPacedLine(CSimulator& sim, CSerialLink& link) : m_sim(sim), m_link(link) {}
    ~CPacedLine() { Stop(); }
    void Start() { m_thread = std::thread(&CPacedLine::Run, this); }
    void Stop() {
        m_bStop = true;
        m_link.m_txQueue.m_evData.SetEvent();
        if (m_thread.joinable())
            m_thread.join();
    }
    uint64_t m_nTx = 0, m_nRx = 0;
    // From each reply's last byte to the host's next byte: the host's turnaround, with the wake-up
    // of this model's thread.
    double m_dTurnaroundSeconds = 0;
    // How late the model delivered bytes against its own line clock (a loaded machine).
    double m_dLateSeconds = 0;
    // The part of it on the last byte of each reply, which shifts the exchanges that follow.
    double m_dReplyLateSeconds = 0;
    // When the last reply byte was put into the receive queue.
    std::atomic<long long> m_nLastReplyNs{0};
    // When the host queued its latest byte (stamped before the byte is visible).
    std::atomic<long long> m_nHostSentNs{0};

private:
    void WaitUntil(Clock::time_point t) {
        // Sleeps to an absolute deadline rather than spinning: a thread that keeps its CPU busy
        // while it wakes another makes that wake-up several times slower on some virtual
        // machines, which would be charged to the host. The line's schedule is kept by the
        // deadlines themselves, so a late wake-up does not add up.
        std::this_thread::sleep_until(t);
        m_dLateSeconds += std::chrono::duration<double>(Clock::now() - t).count();
    }
    void Run() {
        const auto byteTime = std::chrono::nanoseconds(static_cast<long long>(kByteSeconds * 1e9));
        Clock::time_point lineFree = Clock::now(); // host to box direction: the last byte's end
        Clock::time_point lastReply{};
        bool bReplied = false;
        bool bWaited = true;
        std::vector<BYTE> out;
        while (!m_bStop) {
            BYTE by;
            if (!m_link.m_txQueue.Get(by)) {
                CEvent* events[1] = {&m_link.m_txQueue.m_evData};
                WaitForAnyEvent(events, 1, 50);
                bWaited = true;
                continue;
            }
            const Clock::time_point now = Clock::now();
            if (bReplied) {
                m_dTurnaroundSeconds += std::chrono::duration<double>(now - lastReply).count();
                bReplied = false;
            }
            // A byte that was already queued follows the one before back to back, as a UART
            // sends its buffer; one that had to be waited for starts when the host queued it (not
            // when this thread woke up, which is this model's latency, not the host's).
            if (bWaited) {
                const Clock::time_point queued{Clock::duration(m_nHostSentNs.load())};
                if (queued > lineFree)
                    lineFree = queued;
            }
            lineFree += byteTime;
            bWaited = false;
            WaitUntil(lineFree);
            ++m_nTx;
            out.clear();
            {
                std::lock_guard<std::mutex> lock(m_sim.m_mutex);
                m_sim.Receive(by, out);
            }
            // Replies start when the request has arrived; each takes a byte time.
            Clock::time_point replyAt = lineFree;
            for (BYTE byReply : out) {
                replyAt += byteTime;
                WaitUntil(replyAt);
                // Stamped before the byte is visible, so the host never sees it with an older stamp,
                // and this model's lateness ends where the host's time begins: whatever this thread
                // does after the Put that wakes the host overlaps the host's turn and is not counted.
                lastReply = Clock::now();
                m_nLastReplyNs = lastReply.time_since_epoch().count();
                m_link.m_rxQueue.Put(byReply);
                ++m_nRx;
            }
            if (!out.empty()) {
                // The host cannot answer before the reply's last byte is there: this model's
                // lateness on it delays the whole exchange, and is not the host's.
                m_dReplyLateSeconds += std::chrono::duration<double>(lastReply - replyAt).count();
                bReplied = true;
                // The request direction is idle until the host answers.
                lineFree = replyAt;
            }
        }
    }

    CSimulator& m_sim;
    CSerialLink& m_link;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The host's share of each turnaround: from the reply's last byte entering the receive queue to
// the host queueing its next byte (its wake-up included), and the part of it after the host took
// the byte (its own work).
struct CHostClock {
    const std::atomic<long long>* pLastReplyNs = nullptr;
    std::atomic<long long>* pHostSentNs = nullptr;
    Clock::time_point lastReceived{};
    bool bReceived = false;
    double dSeconds = 0, dOwnSeconds = 0;
    static void Trace(void* pContext, int bSent, BYTE) {
        CHostClock& clock = *static_cast<CHostClock*>(pContext);
        const Clock::time_point now = Clock::now();
        if (bSent && clock.pHostSentNs)
            *clock.pHostSentNs = now.time_since_epoch().count();
        if (!bSent) {
            clock.lastReceived = now;
            clock.bReceived = true;
        } else if (clock.bReceived) {
            clock.dOwnSeconds += std::chrono::duration<double>(now - clock.lastReceived).count();
            if (clock.pLastReplyNs)
                clock.dSeconds +=
                    static_cast<double>(now.time_since_epoch().count() - *clock.pLastReplyNs) * 1e-9;
            clock.bReceived = false;
        }
    }
};

struct CRun {
    bool bOk = false;
    double dSeconds = 0, dCpuSeconds = 0, dTurnaround = 0, dLate = 0, dReplyLate = 0, dHost = 0, dHostOwn = 0;
    uint64_t nTx = 0, nRx = 0;
    std::string strNote;
};

CRun ProgramOnce(int nChip, const std::string& strHexPath, bool bPaced) {
    CBenchHost host;
    host.m_strEdit = strHexPath;
    CZelkorDlg dlg(&host);
    dlg.m_bPortOpen = 1;
    dlg.m_nChipIndex = static_cast<WORD>(nChip);
    dlg.SelectChip();
    CSimulator sim;
    sim.SetSocketChip(nChip);
    sim.m_nProgramMicrosPerWord = 0; // the line alone

    CRun run;
    CHostClock hostClock;
    dlg.m_pfnTraceByte = &CHostClock::Trace;
    dlg.m_pTraceContext = &hostClock;
    CPacedLine line(sim, dlg.m_link);
    if (bPaced) {
        hostClock.pLastReplyNs = &line.m_nLastReplyNs;
        hostClock.pHostSentNs = &line.m_nHostSentNs;
    }
    CSimQueuePeer peer(sim, dlg.m_link);
    if (bPaced)
        line.Start();
    else
        peer.Start();
    const double dCpu0 = ThreadCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    run.bOk = dlg.ProgramHex(FALSE);
    run.dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.dCpuSeconds = ThreadCpuSeconds() - dCpu0;
    run.dHost = hostClock.dSeconds;
    run.dHostOwn = hostClock.dOwnSeconds;
    if (bPaced) {
        line.Stop();
        run.nTx = line.m_nTx;
        run.nRx = line.m_nRx;
        run.dTurnaround = line.m_dTurnaroundSeconds;
        run.dLate = line.m_dLateSeconds;
        run.dReplyLate = line.m_dReplyLateSeconds;
    } else {
        peer.Stop();
    }
    dlg.ReleaseHexText();
    if (!run.bOk)
        run.strNote = host.m_strLastBox.empty() ? dlg.m_strLastStatus : host.m_strLastBox;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> chips;
    for (int i = 1; i < argc; ++i)
        chips.push_back(argv[i]);
    if (chips.empty())
        chips = {"PIC18F8720", "PIC16F877A", "SPI 128Kx8", "I2C 128Kx8"};

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelkor-bench-program";
    std::filesystem::create_directories(dir);
    int nStatus = 0;
    std::printf("%-12s %9s %9s %9s %8s %8s %8s %8s %8s %8s %12s\n", "chip", "bytes", "line s", "paced s",
                "total %", "model %", "net %", "turn %", "host %", "own %", "unpaced cpu");
    for (const std::string& strName : chips) {
        const int nChip = FindChipByName(strName.c_str());
        if (nChip < 0) {
            std::fprintf(stderr, "bench_program: no chip named '%s'\n", strName.c_str());
            nStatus = 2;
            continue;
        }
        const std::string strPath = (dir / "image.hex").string();
        std::ofstream(strPath, std::ios::binary) << FullImage(ChipRow(nChip));

        const CRun paced = ProgramOnce(nChip, strPath, true);
        const CRun unpaced = ProgramOnce(nChip, strPath, false);
        if (!paced.bOk || !unpaced.bOk) {
            std::fprintf(stderr, "bench_program: %s: programming failed: %s\n", strName.c_str(),
                         (paced.bOk ? unpaced : paced).strNote.c_str());
            nStatus = 1;
            continue;
        }
        const double dLine = static_cast<double>(paced.nTx + paced.nRx) * kByteSeconds;
        // "model": this line model's own lateness on the replies; "net": the excess without it.
        std::printf(
            "%-12s %9llu %9.2f %9.2f %7.2f%% %7.2f%% %7.2f%% %7.2f%% %7.2f%% %7.3f%% %10.3f s\n",
            strName.c_str(), static_cast<unsigned long long>(paced.nTx + paced.nRx), dLine, paced.dSeconds,
            100.0 * (paced.dSeconds - dLine) / dLine, 100.0 * paced.dReplyLate / dLine,
            100.0 * (paced.dSeconds - dLine - paced.dReplyLate) / dLine, 100.0 * paced.dTurnaround / dLine,
            100.0 * paced.dHost / dLine, 100.0 * paced.dHostOwn / dLine, unpaced.dCpuSeconds);
        std::fflush(stdout);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return nStatus;
}
