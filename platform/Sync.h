// Events, critical sections and the wait for any one of several events.
//
// The POSIX implementation backs every event with an eventfd, so that an event can sit in the
// same poll() as a file descriptor (the serial port's reader waits on the port and the stop event
// together). The descriptor is written only for an event that someone polls: a wait among events
// alone sleeps on a futex word of its own thread, which costs one system call to wake instead of
// a write, a poll and a read. The Win32 implementation wraps CreateEvent / WaitForMultipleObjects
// behind the same interface.
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <mutex>
#include <vector>

class CEvent {
public:
    // bManualReset: stays signalled until Reset(); otherwise a successful wait resets it.
    explicit CEvent(bool bInitiallyOwn = false, bool bManualReset = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // SetEvent for a signal handler: takes no lock and makes only async-signal-safe calls. The
    // next wait or test of the event takes the signal over. The event must have been marked with
    // AllowSignalHandler() before any wait on it begins.
    void SetEventFromSignalHandler();
    // From now on a signal handler may set the event: every wait on it polls its descriptor, which
    // the handler can write (it must not take the lock that a wake-up of a sleeper needs).
    void AllowSignalHandler();
    // Whether the event is signalled, without taking the signal of an auto-reset event.
    bool IsSet();
    bool IsManualReset() const { return m_bManual; }

    // Takes the signal if there is one (auto-reset: consumes it). Never blocks.
    bool TryAcquire();
#ifdef _WIN32
    // The Win32 event object (a HANDLE), for waits together with other handles.
    void* NativeHandle() const {
        return m_hEvent;
    }

private:
    void* m_hEvent = nullptr;
    bool m_bManual;
#else
    // Descriptor that polls readable while the event is signalled (POSIX only). Exact for a
    // manual-reset event; an auto-reset event's stays readable after its signal was taken until
    // PrepareWait() (WaitForAnyEvent calls it before it sleeps). From the first call on, every
    // SetEvent writes the descriptor.
    int PollFd() const;
    // Before sleeping on PollFd(): makes the descriptor quiet if the event is not signalled.
    void PrepareWait();

    // A thread asleep in WaitForAnyEvent on events that nobody polls: SetEvent wakes it.
    struct CWaiter;
    void AddWaiter(CWaiter* pWaiter);
    void RemoveWaiter(CWaiter* pWaiter);
    // Whether a wait must poll the descriptor: a signal handler may set the event.
    bool NeedsPoll() const {
        return m_bHandlerAllowed.load(std::memory_order_acquire);
    }

private:
    // Takes over a signal set by SetEventFromSignalHandler; called under m_mutex.
    void TakeHandlerSignal();
    // Makes the descriptor readable if the event is signalled and it is not; under m_mutex.
    void WriteFdIfSignalled();

    mutable std::mutex m_mutex;
    std::atomic<bool> m_bHandlerSignal{false};
    std::atomic<bool> m_bHandlerAllowed{false};
    bool m_bManual;
    bool m_bSignalled = false;
    // Whether anyone polls the descriptor; until then SetEvent leaves it alone.
    mutable bool m_bFdWatched = false;
    // Whether the eventfd counter is non-zero. Taking an auto-reset signal leaves it so; only a
    // consumer about to sleep clears it. A queue whose consumer keeps up thus costs no system
    // call per byte.
    mutable bool m_bFdReadable = false;
    int m_fd = -1;
    // The threads asleep on this event in WaitForAnyEvent (rarely more than two).
    std::vector<CWaiter*> m_waiters;
#endif
};

class CCriticalSection {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Scoped lock on a critical section.
class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CSingleLock() { m_cs.Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

private:
    CCriticalSection& m_cs;
};

constexpr int WAIT_RESULT_TIMEOUT = -1;
constexpr int WAIT_RESULT_FAILED = -2;
constexpr int MAX_WAIT_EVENTS = 8;

// Waits until one of the events is signalled, at most dwTimeoutMs (INFINITE_WAIT: no limit).
// Returns the index of the event that ended the wait; when several are signalled the one with
// the lowest index wins. Returns WAIT_RESULT_TIMEOUT or WAIT_RESULT_FAILED otherwise (also for
// a count outside 1..MAX_WAIT_EVENTS).
int WaitForAnyEvent(CEvent* const* ppEvents, int nCount, DWORD dwTimeoutMs);

// Waits without a time limit until the C runtime descriptor has input (or its end, or an error) or the
// event is signalled: 0 for the descriptor, 1 for the event (which wins when both are ready),
// WAIT_RESULT_FAILED when the wait cannot be made.
int WaitForInputOrEvent(int nFd, CEvent& event);
