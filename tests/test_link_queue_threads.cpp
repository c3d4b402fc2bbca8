// The byte queue between a producer and a consumer thread, the way the link uses it: the consumer
// sleeps on the data event (and a stop event after it) and takes one byte per wake-up.
#include "link/ByteQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr int kCount = 100000;

BYTE ByteAt(int i) {
    return static_cast<BYTE>(i * 7 + i / 256);
}

// Consumes until the stop event wins the wait; returns the bytes in the order taken.
std::vector<BYTE> ConsumeUntilStop(CByteQueue& queue, CEvent& stop) {
    std::vector<BYTE> bytes;
    CEvent* waitSet[2] = {&queue.m_evData, &stop};
    for (;;) {
        int nWhich = WaitForAnyEvent(waitSet, 2, 10000);
        if (nWhich != 0)
            break;
        BYTE by;
        if (queue.Get(by))
            bytes.push_back(by);
    }
    return bytes;
}

TEST(ByteQueueThreads, EveryByteArrivesOnceInOrderBeforeTheStop) {
    CByteQueue queue(100, 10);
    CEvent stop(false, true);
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            queue.Put(ByteAt(i));
            if (i % 1000 == 0)
                std::this_thread::yield(); // let the consumer empty the ring now and then
        }
        // Data comes first in the consumer's wait: every byte above is taken before this.
        stop.SetEvent();
    });
    std::vector<BYTE> bytes = ConsumeUntilStop(queue, stop);
    producer.join();

    ASSERT_EQ(bytes.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(bytes[static_cast<size_t>(i)], ByteAt(i)) << "at " << i;
    BYTE by;
    EXPECT_FALSE(queue.Get(by));
}

TEST(ByteQueueThreads, ConsumerSleepsUntilTheProducerPuts) {
    CByteQueue queue(100, 10);
    CEvent stop(false, true);
    CEvent* waitSet[2] = {&queue.m_evData, &stop};
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.Put(0x99);
    });
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, 5000), 0);
    BYTE by = 0;
    EXPECT_TRUE(queue.Get(by));
    EXPECT_EQ(by, 0x99);
    producer.join();
    EXPECT_EQ(WaitForAnyEvent(waitSet, 2, 50), WAIT_RESULT_TIMEOUT);
}

} // namespace
