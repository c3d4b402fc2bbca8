// A worker thread started with one pointer argument. The starter owns the object: it waits for
// the thread to end and deletes the object itself (no automatic deletion).
#pragma once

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
