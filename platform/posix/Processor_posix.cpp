#include "platform/Thread.h"

#include <cstring>
#include <pthread.h>
#include <sched.h>

void CProcessorBinding::Bind() {
    static_assert(sizeof(cpu_set_t) <= kOldSetSize);
    if (m_bBound)
        return;
    cpu_set_t oldSet;
    const int nCpu = sched_getcpu();
    if (nCpu < 0 || nCpu >= CPU_SETSIZE ||
        pthread_getaffinity_np(pthread_self(), sizeof oldSet, &oldSet) != 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(nCpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0)
        return;
    std::memcpy(m_oldSet, &oldSet, sizeof oldSet);
    m_binder = std::this_thread::get_id();
    m_bBound = true;
}

void CProcessorBinding::Release() {
    if (!m_bBound)
        return;
    if (m_binder == std::this_thread::get_id()) {
        cpu_set_t oldSet;
        std::memcpy(&oldSet, m_oldSet, sizeof oldSet);
        pthread_setaffinity_np(pthread_self(), sizeof oldSet, &oldSet);
    }
    m_bBound = false;
}

// A new thread inherits the processors of the thread that creates it.
uintptr_t CProcessorBinding::BeginningThreadsMask() {
    return 0;
}

void CProcessorBinding::ApplyToThisThread(uintptr_t) {}
