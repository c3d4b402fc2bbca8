// Events, critical sections and the wait for any one of several events.
//
// The POSIX implementation backs every event with an eventfd, so that an event can sit in the
// same poll() as a file descriptor (the serial port's reader waits on the port and the stop event
// together); every wait polls the descriptors of its events. The Win32 implementation wraps
// CreateEvent / WaitForMultipleObjects behind the same interface.
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <mutex>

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
    // From now on a signal handler may set the event. Every wait polls the events' descriptors,
    // which the handler can write, so there is nothing to prepare on either system today.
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
    // PrepareWait() (WaitForAnyEvent calls it before it sleeps).
    int PollFd() const {
        return m_fd;
    }
    // Before sleeping on PollFd(): makes the descriptor quiet if the event is not signalled.
    void PrepareWait();

private:
    // Takes over a signal set by SetEventFromSignalHandler; called under m_mutex.
    void TakeHandlerSignal();

    std::mutex m_mutex;
    std::atomic<bool> m_bHandlerSignal{false};
    bool m_bManual;
    bool m_bSignalled = false;
    // Whether the eventfd counter is non-zero. Taking an auto-reset signal leaves it so; only a
    // consumer about to sleep clears it. A queue whose consumer keeps up thus costs no system
    // call per byte.
    bool m_bFdReadable = false;
    int m_fd = -1;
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
