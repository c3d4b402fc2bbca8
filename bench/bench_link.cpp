// Measures the serial link through a pseudo-terminal whose other end echoes every byte:
//   - sustained throughput: bytes per second through transmit queue, writer, pty, echo, reader and
//     receive queue, with a window of bytes in flight;
//   - host turnaround: from the moment the echoing peer writes a reply byte into the pty until the
//     host has taken it from the receive queue (the wait and Get the protocol layer does), as
//     median and 99th percentile;
//   - for comparison, the pty's own hand-over time, and what a tcdrain() after each one-byte write
//     costs on a pty.
// Usage: bench_link [bytes for the throughput run] [samples for the turnaround run]
#include "app/ZelkorDlg.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A window that shows nothing: the benchmark only needs the engine's link.
class CNullHost final : public CZelkorHost {
public:
    int ShowMessageBox(const std::string& strText, unsigned) override {
        std::fprintf(stderr, "box: %s\n", strText.c_str());
        return kAnswerOk;
    }
    void ShowStatusText(const std::string&) override {}
    void ClearStatusText() override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void EnableControl(int, bool) override {}
    bool IsControlEnabled(int) override { return true; }
    int GetComboSel(int) override { return -1; }
    void SetComboSel(int, int) override {}
    void ShowComboDropDown(int, bool) override {}
    std::string GetControlText(int) override { return {}; }
    void SetControlText(int, const std::string&) override {}
    void SetCheck(int, bool) override {}
    void SetFocusTo(int) override {}
    void SetTitle(const std::string&) override {}
    bool ChooseFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool RunEraseOptions(CEraseOptionsDlg&) override { return false; }
    bool RunSpiStatus(CSpiStatusDlg&) override { return false; }
    void ExitApplication(int) override {}
};

// The peer on the master side: echoes every byte and notes when it wrote the last reply.
class CEchoPeer {
public:
    explicit CEchoPeer(int fdMaster) : m_fdMaster(fdMaster), m_fdStop(eventfd(0, EFD_CLOEXEC)) {
        m_thread = std::thread([this] { Run(); });
    }
    ~CEchoPeer() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_fdStop, &one, sizeof one);
        m_thread.join();
        close(m_fdStop);
    }
    std::atomic<Clock::rep> m_lastReplyTicks{0};

private:
    void Run() {
        BYTE buffer[4096];
        for (;;) {
            pollfd fds[2] = {{m_fdMaster, POLLIN, 0}, {m_fdStop, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || fds[1].revents)
                return;
            ssize_t n = read(m_fdMaster, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            m_lastReplyTicks.store(Clock::now().time_since_epoch().count());
            for (ssize_t nDone = 0; nDone < n;) {
                ssize_t w = write(m_fdMaster, buffer + nDone, static_cast<size_t>(n - nDone));
                if (w > 0)
                    nDone += w;
                else if (w < 0 && errno == EAGAIN) {
                    pollfd out{m_fdMaster, POLLOUT, 0};
                    poll(&out, 1, 1000);
                }
            }
        }
    }
    int m_fdMaster;
    int m_fdStop;
    std::thread m_thread;
};

bool TakeByte(CZelkorDlg& dlg, BYTE& by) {
    CEvent* waitSet[2] = {&dlg.m_link.m_rxQueue.m_evData, &dlg.m_hStopEvent};
    return WaitForAnyEvent(waitSet, 2, 3000) == 0 && dlg.m_link.m_rxQueue.Get(by);
}

double Percentile(std::vector<double> samples, double dFraction) {
    std::sort(samples.begin(), samples.end());
    size_t i = static_cast<size_t>(dFraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[i];
}

// One-byte writes to a pty with and without tcdrain(), in microseconds per byte.
void MeasureTcdrain(int nBytes) {
    int fdMaster, fdSlave;
    if (openpty(&fdMaster, &fdSlave, nullptr, nullptr, nullptr) != 0)
        return;
    termios tio{};
    tcgetattr(fdSlave, &tio);
    cfmakeraw(&tio);
    tcsetattr(fdSlave, TCSANOW, &tio);
    std::thread drain([fdMaster] {
        BYTE buffer[4096];
        while (read(fdMaster, buffer, sizeof buffer) > 0) {
        }
    });
    for (bool bDrain : {false, true}) {
        auto start = Clock::now();
        for (int i = 0; i < nBytes; ++i) {
            BYTE by = static_cast<BYTE>(i);
            if (write(fdSlave, &by, 1) != 1)
                break;
            if (bDrain)
                tcdrain(fdSlave);
        }
        double dUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / nBytes;
        std::printf("pty one-byte write%s: %.2f us per byte\n", bDrain ? " + tcdrain" : "", dUs);
    }
    close(fdSlave); // the master's reader sees EIO and ends
    drain.join();
    close(fdMaster);
}

// Baseline: a byte written into the master until a thread blocked in poll() on the slave has read
// it; the part of the turnaround that is the pty's own and not the host's.
void MeasurePtyHandOver(int nSamples) {
    int fdMaster, fdSlave;
    if (openpty(&fdMaster, &fdSlave, nullptr, nullptr, nullptr) != 0)
        return;
    termios tio{};
    tcgetattr(fdSlave, &tio);
    cfmakeraw(&tio);
    tcsetattr(fdSlave, TCSANOW, &tio);
    std::atomic<Clock::rep> readTicks{0};
    std::atomic<int> nRead{0};
    std::thread reader([&] {
        BYTE by;
        for (int i = 0; i < nSamples; ++i) {
            pollfd pfd{fdSlave, POLLIN, 0};
            if (poll(&pfd, 1, 3000) <= 0 || read(fdSlave, &by, 1) != 1)
                return;
            readTicks.store(Clock::now().time_since_epoch().count());
            nRead.store(i + 1);
        }
    });
    std::vector<double> samples;
    for (int i = 0; i < nSamples; ++i) {
        BYTE by = static_cast<BYTE>(i);
        auto written = Clock::now();
        if (write(fdMaster, &by, 1) != 1)
            break;
        while (nRead.load() <= i)
            std::this_thread::yield();
        Clock::time_point read{Clock::duration(readTicks.load())};
        samples.push_back(std::chrono::duration<double, std::micro>(read - written).count());
    }
    reader.join();
    if (!samples.empty())
        std::printf(
            "pty hand-over alone (write into the master -> read by a thread polling the slave): median "
            "%.1f us, p99 %.1f us\n",
            Percentile(samples, 0.5), Percentile(samples, 0.99));
    close(fdSlave);
    close(fdMaster);
}

} // namespace

int main(int argc, char** argv) {
    const int nBytes = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int nSamples = argc > 2 ? std::atoi(argv[2]) : 20000;

    int fdMaster, fdSlave;
    char szSlave[256] = {};
    if (openpty(&fdMaster, &fdSlave, szSlave, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    fcntl(fdMaster, F_SETFL, fcntl(fdMaster, F_GETFL) | O_NONBLOCK);

    CNullHost host;
    CZelkorDlg dlg(&host);
    if (!dlg.StartThreads(szSlave)) {
        std::fprintf(stderr, "cannot open %s\n", szSlave);
        return 1;
    }
    CEchoPeer peer(fdMaster);
    CSerialLink& link = dlg.m_link;

    // Throughput: keep a window of bytes in flight below the queues' first capacity.
    const int nWindow = 64;
    int nSent = 0, nTaken = 0, nWrong = 0;
    auto start = Clock::now();
    while (nTaken < nBytes) {
        while (nSent < nBytes && nSent - nTaken < nWindow)
            link.m_txQueue.Put(static_cast<BYTE>(nSent++));
        BYTE by;
        if (!TakeByte(dlg, by)) {
            std::fprintf(stderr, "echo lost after %d bytes\n", nTaken);
            return 1;
        }
        nWrong += by != static_cast<BYTE>(nTaken++);
    }
    double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    double dRate = nBytes / dSeconds;
    std::printf(
        "throughput: %d bytes echoed in %.3f s = %.0f bytes/s (%.0fx the line's 1920 B/s), %d wrong\n",
        nBytes, dSeconds, dRate, dRate / 1920.0, nWrong);

    // Turnaround: one request byte at a time; the peer stamps its reply just before writing it.
    std::vector<double> turnaround, roundTrip;
    turnaround.reserve(static_cast<size_t>(nSamples));
    roundTrip.reserve(static_cast<size_t>(nSamples));
    for (int i = 0; i < nSamples; ++i) {
        auto sent = Clock::now();
        link.m_txQueue.Put(static_cast<BYTE>(i));
        BYTE by;
        if (!TakeByte(dlg, by)) {
            std::fprintf(stderr, "reply lost at sample %d\n", i);
            return 1;
        }
        auto taken = Clock::now();
        Clock::time_point replied{Clock::duration(peer.m_lastReplyTicks.load())};
        turnaround.push_back(std::chrono::duration<double, std::micro>(taken - replied).count());
        roundTrip.push_back(std::chrono::duration<double, std::micro>(taken - sent).count());
    }
    std::printf(
        "turnaround (reply written into the pty -> taken from the rx queue): median %.1f us, p99 %.1f us "
        "(%d samples; one byte on the line takes 520 us)\n",
        Percentile(turnaround, 0.5), Percentile(turnaround, 0.99), nSamples);
    std::printf(
        "round trip (Put on the tx queue -> echo taken from the rx queue): median %.1f us, p99 %.1f us\n",
        Percentile(roundTrip, 0.5), Percentile(roundTrip, 0.99));

    dlg.StopThreads();
    MeasurePtyHandOver(nSamples);
    MeasureTcdrain(20000);
    close(fdSlave);
    close(fdMaster);
    return 0;
}
