#include "sim/SimRunners.h"

#include "link/SerialLink.h"

#include <algorithm>

#ifndef _WIN32
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

bool MakeRaw(int fd) {
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

CSimPtyRunner::CSimPtyRunner(CSimulator& sim) : m_sim(sim) {}

CSimPtyRunner::~CSimPtyRunner() {
    Stop();
}

bool CSimPtyRunner::Start(bool bPaced) {
    if (m_thread.joinable())
        return true;
    char szName[256] = {};
    if (openpty(&m_fdMaster, &m_fdSlave, szName, nullptr, nullptr) != 0)
        return false;
    m_fdStop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_fdStop < 0 || !MakeRaw(m_fdMaster) || !MakeRaw(m_fdSlave) ||
        fcntl(m_fdMaster, F_SETFL, fcntl(m_fdMaster, F_GETFL) | O_NONBLOCK) != 0) {
        CloseFd(m_fdStop);
        CloseFd(m_fdMaster);
        CloseFd(m_fdSlave);
        return false;
    }
    fcntl(m_fdMaster, F_SETFD, FD_CLOEXEC);
    fcntl(m_fdSlave, F_SETFD, FD_CLOEXEC);
    m_strSlavePath = szName;
    m_bPaced = bPaced;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSimPtyRunner::Stop() {
    if (!m_thread.joinable())
        return;
    uint64_t nOne = 1;
    ssize_t nWritten = write(m_fdStop, &nOne, sizeof nOne);
    (void)nWritten;
    m_thread.join();
    CloseFd(m_fdStop);
    CloseFd(m_fdMaster);
    CloseFd(m_fdSlave);
}

// One thread: poll() on the stop eventfd and the master. Received bytes go through the simulator
// at once; their replies leave as fast as the pty takes them or, paced, each when the line model
// has it arrive, all that are due in one write.
void CSimPtyRunner::Run() {
    using Clock = CSimLine::Clock;
    CSimLine line(m_sim, m_bPaced);
    std::deque<CSimLine::CTimedByte> pending;
    std::vector<CSimLine::CTimedByte> replies;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const bool bReady = !pending.empty() && pending.front().due <= now;
        pollfd fds[2] = {{m_fdStop, POLLIN, 0},
                         {m_fdMaster, static_cast<short>(POLLIN | (bReady ? POLLOUT : 0)), 0}};
        timespec timeout{};
        timespec* pTimeout = nullptr;
        if (!pending.empty() && !bReady) {
            const long long nWait =
                std::chrono::duration_cast<std::chrono::nanoseconds>(pending.front().due - now).count();
            timeout.tv_sec = static_cast<time_t>(nWait / 1000000000LL);
            timeout.tv_nsec = static_cast<long>(nWait % 1000000000LL);
            pTimeout = &timeout;
        }
        int nReady = ppoll(fds, 2, pTimeout, nullptr);
        if (nReady < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            BYTE buf[256];
            ssize_t n = read(m_fdMaster, buf, sizeof buf);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            // The host wrote them just now; what one read brings was sent back to back.
            const Clock::time_point tSent = Clock::now();
            replies.clear();
            for (ssize_t i = 0; i < n; ++i)
                line.HostByte(buf[i], tSent, replies);
            pending.insert(pending.end(), replies.begin(), replies.end());
        }
        // Replies due now go out at once; the master does not block, a full pty waits for POLLOUT.
        if (!pending.empty() && ((fds[1].revents & POLLOUT) || pending.front().due <= Clock::now())) {
            // Everything due goes in one write; a late wake-up thus catches up with the line.
            const Clock::time_point tNow = Clock::now();
            BYTE buf[512];
            size_t n = 0;
            for (auto it = pending.begin(); it != pending.end() && n < sizeof buf && it->due <= tNow; ++it)
                buf[n++] = it->by;
            ssize_t nWritten = n > 0 ? write(m_fdMaster, buf, n) : 0;
            if (nWritten > 0)
                pending.erase(pending.begin(), pending.begin() + nWritten);
            if (nWritten < 0 && errno != EAGAIN && errno != EINTR) {
                timespec nap{0, 1000000}; // the pty failed: no spinning on it
                nanosleep(&nap, nullptr);
            }
        } else if ((fds[1].revents & (POLLHUP | POLLERR)) && !(fds[1].revents & POLLIN)) {
            // Nobody on the other side: wait for the next event instead of spinning.
            timespec nap{0, 1000000};
            nanosleep(&nap, nullptr);
        }
    }
}

#endif

CSimQueuePeer::CSimQueuePeer(CSimulator& sim, CSerialLink& link) : m_sim(sim), m_link(link) {}

CSimQueuePeer::~CSimQueuePeer() {
    Stop();
}

void CSimQueuePeer::Start() {
    if (m_thread.joinable())
        return;
    m_evStop.ResetEvent();
    m_thread = std::thread([this] { Run(); });
}

void CSimQueuePeer::Stop() {
    if (!m_thread.joinable())
        return;
    m_evStop.SetEvent();
    m_thread.join();
}

void CSimQueuePeer::Run() {
    CEvent* events[2] = {&m_link.m_txQueue.m_evData, &m_evStop};
    std::vector<BYTE> out;
    BYTE buffer[4096];
    for (;;) {
        int nWhich = WaitForAnyEvent(events, 2, INFINITE_WAIT);
        if (nWhich != 0)
            break;
        // Everything queued at once, and its replies in one hand-off: one wake-up on each side per
        // request, however long it is.
        const int nTaken = m_link.m_txQueue.Get(buffer, static_cast<int>(sizeof buffer));
        if (nTaken <= 0)
            continue;
        out.clear();
        {
            std::lock_guard<std::mutex> lock(m_sim.m_mutex);
            for (int i = 0; i < nTaken; ++i)
                m_sim.Receive(buffer[i], out);
            m_sim.TakeBusyMicros();
        }
        // In slices: a long reply (a whole memory read) is taken by the host while the rest is
        // still being queued, as from a line, instead of after one long hold of the queue's lock.
        constexpr size_t kSlice = 4096;
        for (size_t nAt = 0; nAt < out.size(); nAt += kSlice)
            m_link.m_rxQueue.Put(out.data() + nAt, static_cast<int>(std::min(kSlice, out.size() - nAt)));
    }
}
