#include "support/Processors.h"

#include "platform/Thread.h"

#include <pthread.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace {

#ifdef _WIN32
std::string ProcessorsOf(HANDLE hThread) {
    // The thread's mask comes back from setting it; it is set back at once.
    DWORD_PTR nProcess = 0, nSystem = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &nProcess, &nSystem);
    const DWORD_PTR nMine = SetThreadAffinityMask(hThread, nProcess);
    SetThreadAffinityMask(hThread, nMine);
    std::string strSet;
    for (unsigned i = 0; i < sizeof nMine * 8; ++i)
        if (nMine >> i & 1)
            strSet += std::to_string(i) + " ";
    return strSet;
}
#else
std::string ProcessorsOf(pthread_t thread) {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(thread, sizeof set, &set);
    std::string strSet;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            strSet += std::to_string(i) + " ";
    return strSet;
}
#endif

} // namespace

std::string ThisThreadsProcessors() {
#ifdef _WIN32
    return ProcessorsOf(GetCurrentThread());
#else
    return ProcessorsOf(pthread_self());
#endif
}

// std::thread runs on winpthreads in the Windows build.
std::string WorkerThreadsProcessors(CWorkerThread& thread) {
#ifdef _WIN32
    return ProcessorsOf(static_cast<HANDLE>(pthread_gethandle(thread.NativeHandle())));
#else
    return ProcessorsOf(thread.NativeHandle());
#endif
}

void StepOntoProcessor(int nProcessor) {
#ifdef _WIN32
    const DWORD_PTR nOld = SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << nProcessor);
    SetThreadAffinityMask(GetCurrentThread(), nOld);
#else
    cpu_set_t old, one;
    pthread_getaffinity_np(pthread_self(), sizeof old, &old);
    CPU_ZERO(&one);
    CPU_SET(nProcessor, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    pthread_setaffinity_np(pthread_self(), sizeof old, &old);
#endif
}
