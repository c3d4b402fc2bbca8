/*
 * Starts, counts and joins worker threads, and keeps the process-wide tally by which processor
 * bindings spread out. Begin reads the binding mask in the starting thread, and the new thread
 * applies it before its procedure runs. The tally is touched only under g_bindingsMutex.
 */
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>

namespace {
std::atomic<int> g_nRunning{0};

// The bindings of this process on each processor.
std::mutex g_bindingsMutex;
std::map<int, int> g_bindings;
} // namespace

int CProcessorBinding::ChooseProcessor(const std::vector<int>& allowed, int nNow) {
    std::lock_guard<std::mutex> lock(g_bindingsMutex);
    auto uses = [](int nProcessor) {
        const auto it = g_bindings.find(nProcessor);
        return it == g_bindings.end() ? 0 : it->second;
    };
    // The processor it runs on, unless another processor has fewer bindings.
    int nChosen = nNow;
    if (std::find(allowed.begin(), allowed.end(), nNow) == allowed.end() && !allowed.empty())
        nChosen = allowed.front();
    // Only a strictly smaller count wins: with 0, 1 and 2 allowed, the caller on 1 and one binding
    // there, the result is 0.
    for (int nProcessor : allowed)
        if (uses(nProcessor) < uses(nChosen))
            nChosen = nProcessor;
    ++g_bindings[nChosen];
    return nChosen;
}

void CProcessorBinding::ForgetProcessor(int nProcessor) {
    std::lock_guard<std::mutex> lock(g_bindingsMutex);
    if (--g_bindings[nProcessor] <= 0)
        g_bindings.erase(nProcessor);
}

CWorkerThread* CWorkerThread::Begin(ThreadProc pfnProc, void* pParam) {
    auto* pThread = new CWorkerThread;
    // Counted before the thread exists, since a short procedure could otherwise decrement first
    // and make the count negative.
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
    // After a join the thread is no longer joinable, so the destructor's Wait does nothing after
    // an explicit one.
    if (m_thread.joinable())
        m_thread.join();
}
