#include "platform/Thread.h"

#include <windows.h>

#include <cstring>
#include <pthread.h>

namespace {

// The processor mask of this thread's binding, 0 when it is not bound.
thread_local DWORD_PTR t_nBoundMask = 0;

// The Win32 handle of a worker (std::thread runs on winpthreads here).
HANDLE WorkerHandle(CWorkerThread* pWorker) {
    return static_cast<HANDLE>(pthread_gethandle(pWorker->NativeHandle()));
}

void Save(unsigned char* pTo, DWORD_PTR nMask) {
    std::memcpy(pTo, &nMask, sizeof nMask);
}

DWORD_PTR Saved(const unsigned char* pFrom) {
    DWORD_PTR nMask = 0;
    std::memcpy(&nMask, pFrom, sizeof nMask);
    return nMask;
}

} // namespace

void CProcessorBinding::Bind(std::initializer_list<CWorkerThread*> workers) {
    static_assert(sizeof(DWORD_PTR) <= kOldSetSize);
    if (m_bBound || workers.size() > kMaxWorkers)
        return;
    constexpr DWORD kBits = sizeof(DWORD_PTR) * 8;
    const DWORD nNow = GetCurrentProcessorNumber();
    DWORD_PTR nProcess = 0, nSystem = 0;
    if (nNow >= kBits || !GetProcessAffinityMask(GetCurrentProcess(), &nProcess, &nSystem))
        return;
    std::vector<int> allowed;
    for (DWORD i = 0; i < kBits; ++i)
        if (nProcess >> i & 1)
            allowed.push_back(static_cast<int>(i));
    const int nProcessor = ChooseProcessor(allowed, static_cast<int>(nNow));
    const DWORD_PTR nMask = DWORD_PTR{1} << nProcessor;
    const DWORD_PTR nOld = SetThreadAffinityMask(GetCurrentThread(), nMask);
    if (nOld == 0) {
        ForgetProcessor(nProcessor);
        return;
    }
    Save(m_binderSet.set, nOld);
    m_nWorkers = 0;
    for (CWorkerThread* pWorker : workers) {
        const DWORD_PTR nWorkerOld = pWorker ? SetThreadAffinityMask(WorkerHandle(pWorker), nMask) : 0;
        if (nWorkerOld == 0)
            continue;
        CSavedSet& saved = m_workerSets[m_nWorkers++];
        saved.pThread = pWorker;
        Save(saved.set, nWorkerOld);
    }
    m_nProcessor = nProcessor;
    m_binder = std::this_thread::get_id();
    t_nBoundMask = nMask;
    m_bBound = true;
}

void CProcessorBinding::Release() {
    if (!m_bBound)
        return;
    for (size_t i = 0; i < m_nWorkers; ++i)
        SetThreadAffinityMask(WorkerHandle(m_workerSets[i].pThread), Saved(m_workerSets[i].set));
    m_nWorkers = 0;
    if (m_binder == std::this_thread::get_id()) {
        SetThreadAffinityMask(GetCurrentThread(), Saved(m_binderSet.set));
        t_nBoundMask = 0;
    }
    ForgetProcessor(m_nProcessor);
    m_bBound = false;
}

// A new thread gets the process's processors, not its creator's: it binds itself first.
uintptr_t CProcessorBinding::BeginningThreadsMask() {
    return t_nBoundMask;
}

void CProcessorBinding::ApplyToThisThread(uintptr_t nMask) {
    if (nMask != 0)
        SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(nMask));
}
