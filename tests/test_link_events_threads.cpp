// Events and the wait for any of several: first object wins, auto- and manual-reset behaviour,
// time-outs, and wake-ups across threads.
#include "platform/Sync.h"
#include "support/ThreadSleep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough for any loaded machine, short of the test's own time limit: a lost wake-up fails
// the test instead of hanging it.
constexpr DWORD kLongWaitMs = 60000;

bool Readable(const CEvent& event) {
    pollfd pfd{event.PollFd(), POLLIN, 0};
    return poll(&pfd, 1, 0) == 1;
}

TEST(Events, FirstSignalledObjectWinsAndAutoResetIsConsumed) {
    CEvent data(false, false);
    CEvent stop(false, true);
    CEvent* waitSet[2] = {&data, &stop};
    data.SetEvent();
    stop.SetEvent();
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, 0), 0);
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, 0), 1); // the data signal was taken
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, 0), 1); // the stop stays until reset
    stop.ResetEvent();
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, 20), WAIT_RESULT_TIMEOUT);
    EXPECT_FALSE(Readable(data));
    EXPECT_FALSE(Readable(stop)); // a reset stop must not wake a poll on its descriptor

    CEvent initiallySet(true, false);
    CEvent* pSet = &initiallySet;
    EXPECT_EQ(WaitForAnyEvent(&pSet, 1, 0), 0);
    EXPECT_EQ(WaitForAnyEvent(nullptr, 0, 0), WAIT_RESULT_FAILED);
}

TEST(Events, TimeOutNeverEndsEarly) {
    CEvent event(false, false);
    CEvent* pEvent = &event;
    for (DWORD dwMs : {1u, 15u, 60u}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForAnyEvent(&pEvent, 1, dwMs), WAIT_RESULT_TIMEOUT);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(dwMs));
    }
}

TEST(EventsThreads, SignalFromAnotherThreadWakesASleeper) {
    CEvent data(false, false);
    CEvent* pData = &data;
    std::atomic<long> nWaiter{0};
    std::thread setter([&] {
        WaitUntilThreadSleeps(nWaiter);
        data.SetEvent();
    });
    nWaiter = ThisThreadId();
    EXPECT_EQ(WaitForAnyEvent(&pData, 1, INFINITE_WAIT), 0);
    setter.join();
    // Taken by the wait: the descriptor goes quiet before the next sleep.
    EXPECT_EQ(WaitForAnyEvent(&pData, 1, 10), WAIT_RESULT_TIMEOUT);
    EXPECT_FALSE(Readable(data));
}

TEST(EventsThreads, ManualResetEventReleasesEveryWaiter) {
    CEvent stop(false, true);
    std::atomic<int> nWoken{0};
    std::atomic<long> waiterIds[3] = {};
    std::vector<std::thread> waiters;
    for (std::atomic<long>& nId : waiterIds)
        waiters.emplace_back([&] {
            CEvent* pStop = &stop;
            nId = ThisThreadId();
            if (WaitForAnyEvent(&pStop, 1, kLongWaitMs) == 0)
                ++nWoken;
        });
    for (const std::atomic<long>& nId : waiterIds)
        WaitUntilThreadSleeps(nId);
    stop.SetEvent();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(nWoken.load(), 3);
}

TEST(Events, SignalSetBeforeTheFirstPollIsOnTheDescriptor) {
    // Nobody polled these when they were set: the descriptor carries the signal from the first
    // look on, and a reset quiets it again.
    CEvent stop(false, true);
    stop.SetEvent();
    EXPECT_TRUE(Readable(stop));
    stop.ResetEvent();
    EXPECT_FALSE(Readable(stop));
    CEvent initiallySet(true, false);
    EXPECT_TRUE(Readable(initiallySet));
}

TEST(EventsThreads, AutoResetSignalsAreNeitherLostNorTakenTwice) {
    // Ping-pong: each signal comes as the consumer goes back to sleep, where a wake-up is lost
    // if the wait looks at its events only before it registers. A second consumer takes its share
    // of the signals; none is taken twice. A lost wake-up stalls the run until its deadline.
    CEvent data(false, false);
    CEvent stop(false, true);
    std::atomic<int> nPending{0}, nTaken{0}, nWakes{0};
    std::vector<std::thread> consumers;
    for (int i = 0; i < 2; ++i)
        consumers.emplace_back([&] {
            CEvent* waitSet[2] = {&data, &stop};
            while (WaitForAnyEvent(waitSet, 2, INFINITE_WAIT) == 0) {
                ++nWakes;
                nTaken += nPending.exchange(0);
            }
        });
    constexpr int kItems = 20000;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int nPut = 0;
    for (; nPut < kItems && std::chrono::steady_clock::now() < deadline; ++nPut) {
        ++nPending;
        data.SetEvent();
        while (nTaken.load() <= nPut && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    stop.SetEvent();
    for (auto& consumer : consumers)
        consumer.join();
    EXPECT_EQ(nPut, kItems) << "a signal was lost: the consumers slept through it";
    EXPECT_EQ(nTaken.load(), nPut);
    EXPECT_LE(nWakes.load(), kItems);
}

TEST(EventsThreads, EventOfASignalHandlerWakesAWaitThatHoldsOtherEventsToo) {
    // The handler can only write the descriptor: a wait that holds such an event polls, and the
    // other events of the wait still wake it.
    CEvent interrupt(false, true);
    interrupt.AllowSignalHandler();
    CEvent data(false, false);
    CEvent* waitSet[2] = {&interrupt, &data};
    // Each signal comes while the waiter sleeps in its wait: the data in the first, the handler's
    // in the second, which begins only after the first has returned.
    std::atomic<long> nFirstWait{0}, nSecondWait{0};
    std::thread setter([&] {
        WaitUntilThreadSleeps(nFirstWait);
        data.SetEvent();
        WaitUntilThreadSleeps(nSecondWait);
        interrupt.SetEventFromSignalHandler();
    });
    nFirstWait = ThisThreadId();
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, kLongWaitMs), 1);
    nSecondWait = ThisThreadId();
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, kLongWaitMs), 0);
    setter.join();
    EXPECT_TRUE(interrupt.IsSet());
}

} // namespace
