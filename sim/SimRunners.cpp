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
#include <sys/inotify.h>
#include <sys/ioctl.h>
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
    // Watched before the path is handed out, so that every host's open is seen. Without inotify the
    // runner serves all the same.
    m_nHostOpens = 0;
    m_bCountLost = false;
    m_bLineClosed = false;
    m_fdWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fdWatch >= 0 && inotify_add_watch(m_fdWatch, szName, IN_OPEN | IN_CLOSE) < 0)
        CloseFd(m_fdWatch);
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
    CloseFd(m_fdWatch);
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
        pollfd fds[3] = {{m_fdStop, POLLIN, 0},
                         {m_fdMaster, static_cast<short>(POLLIN | (bReady ? POLLOUT : 0)), 0},
                         {m_fdWatch, POLLIN, 0}};
        timespec timeout{};
        timespec* pTimeout = nullptr;
        if (!pending.empty() && !bReady) {
            const long long nWait =
                std::chrono::duration_cast<std::chrono::nanoseconds>(pending.front().due - now).count();
            timeout.tv_sec = static_cast<time_t>(nWait / 1000000000LL);
            timeout.tv_nsec = static_cast<long>(nWait % 1000000000LL);
            pTimeout = &timeout;
        }
        int nReady = ppoll(fds, m_fdWatch >= 0 ? 3 : 2, pTimeout, nullptr);
        if (nReady < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (m_fdWatch >= 0 && (fds[2].revents & POLLIN))
            OnSlaveEvents();
        // Bytes sent on a line whose port nobody has open are lost, as on a serial line: replies to
        // a host that has gone never reach the next one, which finds an idle line and a box that
        // waits for a new command.
        const bool bNoHost = m_fdWatch >= 0 && !m_bCountLost && m_nHostOpens == 0;
        if (bNoHost || m_bLineClosed) {
            pending.clear();
            line.Reset();
        }
        if (m_bLineClosed) {
            m_bLineClosed = false;
            std::lock_guard<std::mutex> lock(m_sim.m_mutex);
            m_sim.LineClosed();
        }
        if (fds[1].revents & POLLIN) {
            BYTE buf[256];
            ssize_t n = read(m_fdMaster, buf, sizeof buf);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            // The host wrote them just now; what one read brings was sent back to back. What arrives
            // after the last host has gone is the rest of what it wrote as it went: dropped with it.
            const Clock::time_point tSent = Clock::now();
            replies.clear();
            for (ssize_t i = 0; i < n && !bNoHost; ++i)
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

bool CSimPtyRunner::TakeSlaveEvents() {
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(m_fdWatch, buf, sizeof buf);
        if (n <= 0)
            return !m_bCountLost; // EAGAIN: nothing more queued
        for (ssize_t nAt = 0; nAt < n;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buf + nAt);
            if (pEvent->mask & IN_Q_OVERFLOW)
                m_bCountLost = true;
            if (pEvent->mask & IN_OPEN)
                ++m_nHostOpens;
            if ((pEvent->mask & IN_CLOSE) && m_nHostOpens > 0 && --m_nHostOpens == 0)
                m_bLineClosed = true;
            nAt += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
        }
    }
}

// A host holds the slave in exclusive mode while it has the port open, and clears the mode at its
// close; one that was killed cannot, and the mode would then stay on the slave, which the runner's
// own descriptor keeps alive: every later host would find the port busy. Once no host has the
// slave open, the mode protects nothing and goes. Opens that fail (the mode refuses them) give no
// events, so they do not count. What the slave has received and no host read is dropped when the
// last host goes and when the next one comes.
void CSimPtyRunner::OnSlaveEvents() {
    const int nBefore = m_nHostOpens;
    if (!TakeSlaveEvents())
        return;
    if (m_nHostOpens == 0 || nBefore == 0 || m_bLineClosed)
        tcflush(m_fdSlave, TCIFLUSH);
    if (m_nHostOpens > 0)
        return;
    int nExclusive = 0;
    if (ioctl(m_fdSlave, TIOCGEXCL, &nExclusive) != 0 || nExclusive == 0)
        return;
    // A host that opened meanwhile and set the mode itself has its open queued by now.
    if (!TakeSlaveEvents() || m_nHostOpens > 0)
        return;
    ioctl(m_fdSlave, TIOCNXCL);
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
