#include "platform/Thread.h"

#include <atomic>
#include <system_error>

namespace {
std::atomic<int> g_nRunning{0};
} // namespace

CWorkerThread* CWorkerThread::Begin(ThreadProc pfnProc, void* pParam) {
    auto* pThread = new CWorkerThread;
    ++g_nRunning;
    try {
        const uintptr_t nMask = CProcessorBinding::BeginningThreadsMask();
        pThread->m_thread = std::thread([pThread, pfnProc, pParam, nMask] {
            CProcessorBinding::ApplyToThisThread(nMask);
            pThread->m_nExitCode = pfnProc(pParam);
            --g_nRunning;
        });
    } catch (const std::system_error&) {
        --g_nRunning;
        delete pThread;
        return nullptr;
    }
    return pThread;
}

int CWorkerThread::RunningCount() {
    return g_nRunning.load();
}

CWorkerThread::~CWorkerThread() {
    Wait();
}

void CWorkerThread::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}
