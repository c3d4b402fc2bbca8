// The processor binding of a link: the thread that binds and the worker threads it begins while
// bound run on one processor; a release gives the binder its processors back.
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "support/Processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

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
    if (IsOneProcessor(strAll))
        GTEST_SKIP() << "this process runs on one processor only";
    {
        CProcessorBinding binding;
        binding.Bind();
        ASSERT_TRUE(binding.IsBound());
        const std::string strBound = ThisThreadsProcessors();
        EXPECT_TRUE(IsOneProcessor(strBound)) << "bound to " << strBound;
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
    if (IsOneProcessor(strAll))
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
    EXPECT_TRUE(IsOneProcessor(strBinderAfter)) << strBinderAfter;
}

// A worker that sleeps until the event is set.
unsigned SleepUntilSet(void* pParam) {
    CEvent* pEvent = static_cast<CEvent*>(pParam);
    WaitForAnyEvent(&pEvent, 1, INFINITE_WAIT);
    return 0;
}

// Workers started before the binding (a link's writer and reader) move with the binder and get
// their own processors back at the release.
TEST(ProcessorBindingThreads, NamedWorkersMoveWithTheBinderAndGoBackAtTheRelease) {
    const std::string strAll = ThisThreadsProcessors();
    if (IsOneProcessor(strAll))
        GTEST_SKIP() << "this process runs on one processor only";
    CEvent evEnd(false, true);
    CWorkerThread* pWorker = CWorkerThread::Begin(&SleepUntilSet, &evEnd);
    ASSERT_NE(pWorker, nullptr);
    std::thread binder([&] {
        CProcessorBinding binding;
        binding.Bind({pWorker});
        ASSERT_TRUE(binding.IsBound());
        const std::string strBound = ThisThreadsProcessors();
        EXPECT_EQ(strBound, std::to_string(binding.Processor()) + " ");
        EXPECT_EQ(WorkerThreadsProcessors(*pWorker), strBound);
        binding.Release();
        EXPECT_EQ(ThisThreadsProcessors(), strAll);
        EXPECT_EQ(WorkerThreadsProcessors(*pWorker), strAll);
    });
    binder.join();
    evEnd.SetEvent();
    pWorker->Wait();
    delete pWorker;
}

// Engines bound at the same time (a batch's) each get a processor of their own while there are
// enough.
TEST(ProcessorBindingThreads, BindingsAtOnceTakeProcessorsOfTheirOwn) {
    const std::string strAll = ThisThreadsProcessors();
    if (IsOneProcessor(strAll))
        GTEST_SKIP() << "this process runs on one processor only";
    const int nProcessors = static_cast<int>(std::count(strAll.begin(), strAll.end(), ' '));
    const int nThreads = std::min(nProcessors, 4);
    std::vector<int> chosen(static_cast<size_t>(nThreads), -1);
    std::vector<std::string> sets(static_cast<size_t>(nThreads));
    std::latch allBound(nThreads);
    const int nFirst = std::stoi(strAll);
    std::vector<std::thread> threads;
    for (int i = 0; i < nThreads; ++i)
        threads.emplace_back([&, i, nFirst] {
            // All start on one processor, as threads begun by one bound thread would.
            StepOntoProcessor(nFirst);
            CProcessorBinding binding;
            binding.Bind();
            chosen[static_cast<size_t>(i)] = binding.Processor();
            sets[static_cast<size_t>(i)] = ThisThreadsProcessors();
            allBound.arrive_and_wait(); // held until every binding is made
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::set<int> distinct(chosen.begin(), chosen.end());
    EXPECT_EQ(distinct.size(), chosen.size());
    EXPECT_EQ(distinct.count(-1), 0U);
    for (int i = 0; i < nThreads; ++i)
        EXPECT_EQ(sets[static_cast<size_t>(i)], std::to_string(chosen[static_cast<size_t>(i)]) + " ");
}

} // namespace
