/*
 * Runs a procedure on a std::thread of its own and keeps its return value as the exit code;
 * destroying the object joins the thread first.
 */
#include "platform/Thread.h"

#include <system_error>

CWorkerThread* CWorkerThread::Begin(ThreadProc pfnProc, void* pParam) {
    auto* pThread = new CWorkerThread;
    try {
        pThread->m_thread = std::thread([pThread, pfnProc, pParam] { pThread->m_nExitCode = pfnProc(pParam); });
    } catch (const std::system_error&) {
        delete pThread;
        return nullptr;
    }
    return pThread;
}

CWorkerThread::~CWorkerThread() { Wait(); }

void CWorkerThread::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}
