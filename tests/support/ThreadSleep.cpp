#include "support/ThreadSleep.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The scheduler's state letter of a thread of this process ('S': asleep and interruptible), or 0.
char ThreadState(long nThreadId) {
    std::ifstream in("/proc/self/task/" + std::to_string(nThreadId) + "/stat");
    std::string strStat;
    std::getline(in, strStat);
    // pid (comm) state ...: the command may hold blanks and parentheses, the last ')' ends it.
    const size_t nClose = strStat.rfind(')');
    if (nClose == std::string::npos || nClose + 2 >= strStat.size())
        return 0;
    return strStat[nClose + 2];
}

// Whether the thread is inside a system call that waits. Where the kernel does not tell (the file
// is missing or unreadable), the sleeping state alone has to do.
bool InWaitingCall(long nThreadId) {
    std::ifstream in("/proc/self/task/" + std::to_string(nThreadId) + "/syscall");
    std::string strCall;
    if (!(in >> strCall))
        return true;
    if (strCall == "running")
        return false;
    const long nCall = std::strtol(strCall.c_str(), nullptr, 10);
    for (long nWait : {
#ifdef SYS_poll
             static_cast<long>(SYS_poll),
#endif
#ifdef SYS_select
             static_cast<long>(SYS_select),
#endif
#ifdef SYS_epoll_wait
             static_cast<long>(SYS_epoll_wait),
#endif
             static_cast<long>(SYS_ppoll), static_cast<long>(SYS_pselect6),
             static_cast<long>(SYS_epoll_pwait), static_cast<long>(SYS_futex)})
        if (nCall == nWait)
            return true;
    return false;
}

} // namespace

long ThisThreadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

bool WaitUntilThreadSleeps(const std::atomic<long>& nThreadId, int nTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const long nId = nThreadId.load();
        if (nId != 0 && ThreadState(nId) == 'S' && InWaitingCall(nId))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
