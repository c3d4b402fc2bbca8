#include "support/Processors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

std::string ThisThreadsProcessors() {
    std::string strSet;
#ifdef _WIN32
    // The thread's mask comes back from setting it; it is set back at once.
    DWORD_PTR nProcess = 0, nSystem = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &nProcess, &nSystem);
    const DWORD_PTR nMine = SetThreadAffinityMask(GetCurrentThread(), nProcess);
    SetThreadAffinityMask(GetCurrentThread(), nMine);
    for (unsigned i = 0; i < sizeof nMine * 8; ++i)
        if (nMine >> i & 1)
            strSet += std::to_string(i) + " ";
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            strSet += std::to_string(i) + " ";
#endif
    return strSet;
}
