// The processor binding of a link: the thread that binds and the worker threads it begins while
// bound run on one processor; a release gives the binder its processors back.
#include "platform/Thread.h"
#include "support/Processors.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

} // namespace
