/*
 * Pins the calling thread and a few worker threads to one processor and later gives them back the
 * affinity they had. Bind saves each old set as raw bytes before Release copies it back. Both act
 * on the calling thread through pthread_self(), and the workers must still exist at Release, which
 * asks them for their handles.
 */
#include "platform/Thread.h"

#include <cstring>
#include <pthread.h>
#include <sched.h>

namespace {

void Save(unsigned char* pTo, const cpu_set_t& set) {
    std::memcpy(pTo, &set, sizeof set);
}

cpu_set_t Saved(const unsigned char* pFrom) {
    cpu_set_t set;
    std::memcpy(&set, pFrom, sizeof set);
    return set;
}

} // namespace

void CProcessorBinding::Bind(std::initializer_list<CWorkerThread*> workers) {
    static_assert(sizeof(cpu_set_t) <= kOldSetSize);
    if (m_bBound || workers.size() > kMaxWorkers)
        return;
    cpu_set_t oldSet;
    const int nNow = sched_getcpu();
    if (nNow < 0 || nNow >= CPU_SETSIZE ||
        pthread_getaffinity_np(pthread_self(), sizeof oldSet, &oldSet) != 0)
        return;
    std::vector<int> allowed;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &oldSet))
            allowed.push_back(i);
    const int nProcessor = ChooseProcessor(allowed, nNow);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(nProcessor, &set);
    // The caller is moved first: if that fails, no worker has been touched and the object stays
    // unbound.
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) {
        ForgetProcessor(nProcessor);
        return;
    }
    Save(m_binderSet.set, oldSet);
    m_nWorkers = 0;
    for (CWorkerThread* pWorker : workers) {
        cpu_set_t workerSet;
        // A null worker or one that cannot be moved takes no slot, so the saved sets stay
        // contiguous: with the second of three null, slots 0 and 1 are filled and m_nWorkers is 2.
        if (!pWorker || pthread_getaffinity_np(pWorker->NativeHandle(), sizeof workerSet, &workerSet) != 0 ||
            pthread_setaffinity_np(pWorker->NativeHandle(), sizeof set, &set) != 0)
            continue;
        CSavedSet& saved = m_workerSets[m_nWorkers++];
        saved.pThread = pWorker;
        Save(saved.set, workerSet);
    }
    m_nProcessor = nProcessor;
    m_binder = std::this_thread::get_id();
    m_bBound = true;
}

void CProcessorBinding::Release() {
    if (!m_bBound)
        return;
    for (size_t i = 0; i < m_nWorkers; ++i) {
        const cpu_set_t set = Saved(m_workerSets[i].set);
        pthread_setaffinity_np(m_workerSets[i].pThread->NativeHandle(), sizeof set, &set);
    }
    m_nWorkers = 0;
    // On another thread, pthread_self() would put the binder's set on the wrong thread.
    if (m_binder == std::this_thread::get_id()) {
        const cpu_set_t set = Saved(m_binderSet.set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    }
    ForgetProcessor(m_nProcessor);
    m_bBound = false;
}

// A new thread inherits the processors of the thread that creates it.
uintptr_t CProcessorBinding::BeginningThreadsMask() {
    return 0;
}

void CProcessorBinding::ApplyToThisThread(uintptr_t) {}
