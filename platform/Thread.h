// A worker thread started with one pointer argument. The starter owns the object: it waits for
// the thread to end and deletes the object itself (no automatic deletion).
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

using ThreadProc = unsigned (*)(void* pParam);

class CWorkerThread {
public:
    // Starts pfnProc(pParam) at once; returns nullptr when no thread could be created.
    static CWorkerThread* Begin(ThreadProc pfnProc, void* pParam);
    // Joins the thread if the owner forgot to wait.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Blocks until the thread has ended.
    void Wait();
    unsigned ExitCode() const { return m_nExitCode; }

    // Worker threads of this process whose procedure has not yet returned.
    static int RunningCount();

private:
    CWorkerThread() = default;
    std::thread m_thread;
    unsigned m_nExitCode = 0;
};

// Keeps the calling thread, and the worker threads it begins while bound, on the processor it
// runs on now. Threads that hand each other every byte (the engine and its link's writer and
// reader) wake each other within one processor at a fraction of what a wake-up of another,
// idle processor costs. Bind does nothing when bound already or when the system refuses.
class CProcessorBinding {
public:
    CProcessorBinding() = default;
    ~CProcessorBinding() { Release(); }
    CProcessorBinding(const CProcessorBinding&) = delete;
    CProcessorBinding& operator=(const CProcessorBinding&) = delete;

    void Bind();
    // Gives the thread that bound back the processors it had; nothing when not bound, or when
    // called from another thread. Threads begun while bound stay where they are (a link's end
    // before it releases).
    void Release();
    bool IsBound() const { return m_bBound; }

    // For CWorkerThread::Begin: what a thread begun now must do to share its starter's processor
    // (0: nothing, it inherits it), and doing it, from the new thread.
    static uintptr_t BeginningThreadsMask();
    static void ApplyToThisThread(uintptr_t nMask);

private:
    bool m_bBound = false;
    std::thread::id m_binder;
    // The thread's processors before Bind, as the system keeps them (a cpu_set_t, a mask).
    static constexpr size_t kOldSetSize = 128;
    alignas(8) unsigned char m_oldSet[kOldSetSize] = {};
};
