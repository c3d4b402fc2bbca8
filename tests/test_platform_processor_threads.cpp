// The processor binding of a link: the thread that binds and the worker threads it begins while
// bound run on one processor; a release gives the binder its processors back.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace {

// The processors the calling thread may run on, as a set of processor numbers.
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

std::string g_strWorkerSet;

unsigned RecordProcessors(void*) {
    g_strWorkerSet = ThisThreadsProcessors();
    return 0;
}

std::string WorkerProcessors() {
    CWorkerThread* pThread = CWorkerThread::Begin(&RecordProcessors, nullptr);
    if (!pThread)
        return "no thread";
    pThread->Wait();
    delete pThread;
    return g_strWorkerSet;
}

TEST(ProcessorBindingThreads, BinderAndItsWorkersShareOneProcessorUntilTheRelease) {
    const std::string strAll = ThisThreadsProcessors();
    if (strAll.find(' ') == strAll.size() - 1)
        GTEST_SKIP() << "this process runs on one processor only";
    std::string strBound;
    {
        CProcessorBinding binding;
        binding.Bind();
        ASSERT_TRUE(binding.IsBound());
        strBound = ThisThreadsProcessors();
        EXPECT_EQ(strBound.find(' '), strBound.size() - 1) << "bound to " << strBound;
        EXPECT_NE(strAll.find(strBound), std::string::npos) << strBound << " is not one of " << strAll;
        EXPECT_EQ(WorkerProcessors(), strBound);
        binding.Bind(); // bound already: nothing changes, the release still restores the first set
        binding.Release();
        EXPECT_FALSE(binding.IsBound());
        EXPECT_EQ(ThisThreadsProcessors(), strAll);
        EXPECT_EQ(WorkerProcessors(), strAll);
    }
}

TEST(ProcessorBindingThreads, ReleaseFromAnotherThreadChangesNoThread) {
    const std::string strAll = ThisThreadsProcessors();
    if (strAll.find(' ') == strAll.size() - 1)
        GTEST_SKIP() << "this process runs on one processor only";
    // A thread of its own binds, so that no test thread stays bound.
    CProcessorBinding binding;
    std::string strBinderAfter, strReleaserBefore, strReleaserAfter;
    std::thread binder([&] {
        binding.Bind();
        std::thread releaser([&] {
            strReleaserBefore = ThisThreadsProcessors();
            binding.Release();
            strReleaserAfter = ThisThreadsProcessors();
        });
        releaser.join();
        strBinderAfter = ThisThreadsProcessors();
    });
    binder.join();
    EXPECT_FALSE(binding.IsBound());
    EXPECT_EQ(strReleaserAfter, strReleaserBefore);
    EXPECT_EQ(strBinderAfter.find(' '), strBinderAfter.size() - 1) << strBinderAfter;
}

} // namespace
