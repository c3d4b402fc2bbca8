#include "platform/Sync.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CEvent::CEvent(bool bInitiallyOwn, bool bManualReset) : m_bManual(bManualReset) {
    m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (bInitiallyOwn)
        SetEvent();
}

CEvent::~CEvent() {
    if (m_fd >= 0)
        close(m_fd);
}

void CEvent::SetEvent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignalled = true;
    if (!m_bFdReadable) {
        m_bFdReadable = true;
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
    }
}

// Quiets the descriptor at once, so that a reset stop event never wakes a poll on it.
void CEvent::ResetEvent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeHandlerSignal();
    m_bSignalled = false;
    if (m_bFdReadable) {
        m_bFdReadable = false;
        uint64_t value;
        [[maybe_unused]] ssize_t n = read(m_fd, &value, sizeof value);
    }
}

void CEvent::SetEventFromSignalHandler() {
    // The flag first: a waiter woken by the descriptor then finds the signal.
    m_bHandlerSignal.store(true);
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
}

void CEvent::AllowSignalHandler() {}

void CEvent::TakeHandlerSignal() {
    // The handler has written the descriptor (or is about to): it counts as readable.
    if (m_bHandlerSignal.exchange(false)) {
        m_bSignalled = true;
        m_bFdReadable = true;
    }
}

bool CEvent::IsSet() {
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeHandlerSignal();
    return m_bSignalled;
}

bool CEvent::TryAcquire() {
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeHandlerSignal();
    if (!m_bSignalled)
        return false;
    if (!m_bManual)
        m_bSignalled = false;
    return true;
}

void CEvent::PrepareWait() {
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeHandlerSignal();
    if (!m_bSignalled && m_bFdReadable) {
        m_bFdReadable = false;
        uint64_t value;
        [[maybe_unused]] ssize_t n = read(m_fd, &value, sizeof value);
    }
}

int WaitForAnyEvent(CEvent* const* ppEvents, int nCount, DWORD dwTimeoutMs) {
    using Clock = std::chrono::steady_clock;
    if (nCount < 1 || nCount > MAX_WAIT_EVENTS)
        return WAIT_RESULT_FAILED;
    // An object that is signalled already is taken without a look at the clock.
    for (int i = 0; i < nCount; ++i)
        if (ppEvents[i]->TryAcquire())
            return i;
    if (dwTimeoutMs == 0)
        return WAIT_RESULT_TIMEOUT;
    const bool bForever = dwTimeoutMs == INFINITE_WAIT;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bForever ? 0 : dwTimeoutMs);
    pollfd fds[MAX_WAIT_EVENTS];
    for (;;) {
        // Checked in order before every sleep, so the first signalled object wins.
        for (int i = 0; i < nCount; ++i)
            if (ppEvents[i]->TryAcquire())
                return i;
        int timeout = -1;
        if (!bForever) {
            // Rounded up, so that the wait never ends before its time-out.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return WAIT_RESULT_TIMEOUT;
            timeout = static_cast<int>(left);
        }
        for (int i = 0; i < nCount; ++i) {
            // An event whose descriptor could not be created would never wake the poll.
            if (ppEvents[i]->PollFd() < 0)
                return WAIT_RESULT_FAILED;
            // A signal set after this still makes the descriptor readable, so none is missed.
            ppEvents[i]->PrepareWait();
            fds[i] = pollfd{ppEvents[i]->PollFd(), POLLIN, 0};
        }
        int rc = poll(fds, static_cast<nfds_t>(nCount), timeout);
        if (rc < 0 && errno != EINTR)
            return WAIT_RESULT_FAILED;
    }
}

int WaitForInputOrEvent(int nFd, CEvent& event) {
    for (;;) {
        if (event.IsSet())
            return 1;
        if (event.PollFd() < 0)
            return WAIT_RESULT_FAILED;
        event.PrepareWait();
        pollfd fds[2] = {{event.PollFd(), POLLIN, 0}, {nFd, POLLIN, 0}};
        int rc = poll(fds, 2, -1);
        if (rc < 0 && errno != EINTR)
            return WAIT_RESULT_FAILED;
        if (rc > 0 && fds[1].revents != 0 && !event.IsSet())
            return 0;
    }
}
