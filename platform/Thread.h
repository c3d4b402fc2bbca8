// A worker thread started with one pointer argument. The starter owns the object: it waits for
// the thread to end and deletes the object itself (no automatic deletion).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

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

    // The thread as the system names it, for changing its processors from another thread.
    std::thread::native_handle_type NativeHandle() { return m_thread.native_handle(); }

private:
    CWorkerThread() = default;
    std::thread m_thread;
    unsigned m_nExitCode = 0;
};

// Puts the calling thread, the worker threads named to Bind and the worker threads it begins while
// bound on one processor. Threads that hand each other every byte (the engine and its link's writer
// and reader on a port served in this process) wake each other within one processor at a fraction
// of what a wake-up of another, idle processor costs. That pays only while such an exchange runs:
// bound, a thread waits for its processor even when others are idle.
//
// Each binding takes the processor the caller runs on now, unless another binding of this process
// holds it; then the allowed processor with the fewest bindings, so that engines bound at the same
// time run side by side. Bind does nothing when bound already or when the system refuses.
class CProcessorBinding {
public:
    CProcessorBinding() = default;
    ~CProcessorBinding() { Release(); }
    CProcessorBinding(const CProcessorBinding&) = delete;
    CProcessorBinding& operator=(const CProcessorBinding&) = delete;

    // The workers (running, not yet waited for) move with the caller; at most kMaxWorkers.
    void Bind(std::initializer_list<CWorkerThread*> workers = {});
    // Gives the workers bound and, called from the thread that bound, that thread the processors
    // they had; nothing when not bound. Called from another thread, the binder stays where it is.
    // Threads begun while bound stay where they are (a link's end before it releases). Must come
    // before a bound worker is deleted.
    void Release();
    bool IsBound() const { return m_bBound; }
    // The processor of the binding, -1 when not bound.
    int Processor() const { return m_bBound ? m_nProcessor : -1; }

    // For CWorkerThread::Begin: what a thread begun now must do to share its starter's processor
    // (0: nothing, it inherits it), and doing it, from the new thread.
    static uintptr_t BeginningThreadsMask();
    static void ApplyToThisThread(uintptr_t nMask);

    static constexpr size_t kMaxWorkers = 4;

private:
    // The processor a new binding takes among the allowed ones (ascending), given the one the
    // caller runs on; counted as taken until ForgetProcessor.
    static int ChooseProcessor(const std::vector<int>& allowed, int nNow);
    static void ForgetProcessor(int nProcessor);

    // A thread's processors before Bind, as the system keeps them (a cpu_set_t, a mask).
    static constexpr size_t kOldSetSize = 128;
    struct CSavedSet {
        CWorkerThread* pThread = nullptr; // nullptr: the binder itself
        alignas(8) unsigned char set[kOldSetSize] = {};
    };

    bool m_bBound = false;
    int m_nProcessor = -1;
    std::thread::id m_binder;
    CSavedSet m_binderSet;
    CSavedSet m_workerSets[kMaxWorkers];
    size_t m_nWorkers = 0;
};
