#include "platform/Sync.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

CEvent::CEvent(bool bInitiallyOwn, bool bManualReset) : m_bManual(bManualReset) {
    m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (bInitiallyOwn)
        SetEvent();
}

namespace {

// Waiters that SetEvent wakes after it has let go of the event's lock; any more, under it.
constexpr size_t kMaxWakesOutsideLock = 8;

} // namespace

// A thread asleep in WaitForAnyEvent, on a futex word of its own. A thread keeps its waiter
// for life and hands it back at its end for the next thread to use, and none is ever freed: a
// SetEvent that wakes a waiter after it has stopped waiting thus never touches freed memory, and
// the waiter's next wait merely looks at its events once more.
struct CEvent::CWaiter {
    static constexpr uint32_t kAwake = 0, kWoken = 1, kAsleep = 2;
    std::atomic<uint32_t> nState{kAwake};

    void Wake() {
        if (nState.exchange(kWoken, std::memory_order_release) == kAsleep)
            syscall(SYS_futex, &nState, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    // Sleeps until woken or until the time is up (nullptr: no limit); false when it is up.
    bool Sleep(const timespec* pTimeout) {
        uint32_t nExpected = kAwake;
        // Woken since the last look: no sleep at all.
        if (!nState.compare_exchange_strong(nExpected, kAsleep, std::memory_order_acquire))
            return true;
        const long rc = syscall(SYS_futex, &nState, FUTEX_WAIT_PRIVATE, kAsleep, pTimeout, nullptr, 0);
        const bool bTimedOut = rc != 0 && errno == ETIMEDOUT;
        // Asleep -> awake unless a Wake came in the meantime.
        nExpected = kAsleep;
        nState.compare_exchange_strong(nExpected, kAwake, std::memory_order_acquire);
        return !bTimedOut || nExpected == kWoken;
    }

    static CWaiter& OfThisThread() {
        struct CPool {
            std::mutex mutex;
            std::vector<CWaiter*> spare;
        };
        static CPool* const s_pPool = new CPool; // lives as long as the process, as its waiters do
        struct CHolder {
            CWaiter* pWaiter = nullptr;
            CHolder() {
                std::lock_guard<std::mutex> lock(s_pPool->mutex);
                if (s_pPool->spare.empty()) {
                    pWaiter = new CWaiter;
                } else {
                    pWaiter = s_pPool->spare.back();
                    s_pPool->spare.pop_back();
                }
            }
            ~CHolder() {
                std::lock_guard<std::mutex> lock(s_pPool->mutex);
                s_pPool->spare.push_back(pWaiter);
            }
        };
        thread_local CHolder holder;
        return *holder.pWaiter;
    }
};

CEvent::~CEvent() {
    if (m_fd >= 0)
        close(m_fd);
}

void CEvent::WriteFdIfSignalled() {
    if (m_bSignalled && !m_bFdReadable) {
        m_bFdReadable = true;
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
    }
}

int CEvent::PollFd() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bFdWatched) {
        // A signal set before anyone polled has not been written yet.
        m_bFdWatched = true;
        const_cast<CEvent*>(this)->WriteFdIfSignalled();
    }
    return m_fd;
}

void CEvent::AllowSignalHandler() {
    PollFd(); // the descriptor must carry every signal from now on
    m_bHandlerAllowed.store(true, std::memory_order_release);
}

void CEvent::SetEvent() {
    CWaiter* toWake[kMaxWakesOutsideLock];
    size_t nToWake = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = true;
        if (m_bFdWatched)
            WriteFdIfSignalled();
        for (CWaiter* pWaiter : m_waiters) {
            if (nToWake < kMaxWakesOutsideLock)
                toWake[nToWake++] = pWaiter;
            else
                pWaiter->Wake();
        }
    }
    // Woken outside the lock, so that the waiter does not run straight into it.
    for (size_t i = 0; i < nToWake; ++i)
        toWake[i]->Wake();
}

void CEvent::AddWaiter(CWaiter* pWaiter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.push_back(pWaiter);
}

void CEvent::RemoveWaiter(CWaiter* pWaiter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), pWaiter));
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

namespace {

// The wait among events that nobody sets from a signal handler: registered with each, the thread
// sleeps on its own futex word until one of them is set (or the time is up).
int WaitOnWaiter(CEvent* const* ppEvents, int nCount, bool bForever,
                 std::chrono::steady_clock::time_point deadline) {
    CEvent::CWaiter& waiter = CEvent::CWaiter::OfThisThread();
    for (;;) {
        // A wake left from an earlier wait is dropped here, before the events are asked again.
        waiter.nState.store(CEvent::CWaiter::kAwake, std::memory_order_relaxed);
        for (int i = 0; i < nCount; ++i)
            ppEvents[i]->AddWaiter(&waiter);
        // Checked again once registered: a signal set in between is not missed.
        int nWhich = -1;
        for (int i = 0; i < nCount && nWhich < 0; ++i)
            if (ppEvents[i]->TryAcquire())
                nWhich = i;
        bool bTimedOut = false;
        if (nWhich < 0) {
            timespec timeout{};
            if (!bForever) {
                const auto left = deadline - std::chrono::steady_clock::now();
                const long long nLeft = std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
                timeout.tv_sec = static_cast<time_t>(nLeft / 1000000000LL);
                timeout.tv_nsec = static_cast<long>(nLeft % 1000000000LL);
            }
            bTimedOut = !waiter.Sleep(bForever ? nullptr : &timeout) ||
                        (!bForever && std::chrono::steady_clock::now() >= deadline);
        }
        for (int i = 0; i < nCount; ++i)
            ppEvents[i]->RemoveWaiter(&waiter);
        if (nWhich >= 0)
            return nWhich;
        // Woken: the signal may have gone to another waiter (auto-reset); look again.
        for (int i = 0; i < nCount; ++i)
            if (ppEvents[i]->TryAcquire())
                return i;
        if (bTimedOut)
            return WAIT_RESULT_TIMEOUT;
    }
}

} // namespace

int WaitForAnyEvent(CEvent* const* ppEvents, int nCount, DWORD dwTimeoutMs) {
    using Clock = std::chrono::steady_clock;
    if (nCount < 1 || nCount > MAX_WAIT_EVENTS)
        return WAIT_RESULT_FAILED;
    // Checked in order before every sleep, so the first signalled object wins; an object that is
    // signalled already is taken without a look at the clock.
    for (int i = 0; i < nCount; ++i)
        if (ppEvents[i]->TryAcquire())
            return i;
    if (dwTimeoutMs == 0)
        return WAIT_RESULT_TIMEOUT;
    const bool bForever = dwTimeoutMs == INFINITE_WAIT;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bForever ? 0 : dwTimeoutMs);
    bool bPoll = false;
    for (int i = 0; i < nCount; ++i)
        bPoll = bPoll || ppEvents[i]->NeedsPoll();
    if (!bPoll)
        return WaitOnWaiter(ppEvents, nCount, bForever, deadline);
    pollfd fds[MAX_WAIT_EVENTS];
    for (;;) {
        int timeout = -1;
        if (!bForever) {
            // Rounded up, so that the wait never ends before its time-out.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return WAIT_RESULT_TIMEOUT;
            timeout = static_cast<int>(left);
        }
        for (int i = 0; i < nCount; ++i) {
            const int nFd = ppEvents[i]->PollFd();
            // An event whose descriptor could not be created would never wake the poll.
            if (nFd < 0)
                return WAIT_RESULT_FAILED;
            // A signal set after this still makes the descriptor readable, so none is missed.
            ppEvents[i]->PrepareWait();
            fds[i] = pollfd{nFd, POLLIN, 0};
        }
        int rc = poll(fds, static_cast<nfds_t>(nCount), timeout);
        if (rc < 0 && errno != EINTR)
            return WAIT_RESULT_FAILED;
        for (int i = 0; i < nCount; ++i)
            if (ppEvents[i]->TryAcquire())
                return i;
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
