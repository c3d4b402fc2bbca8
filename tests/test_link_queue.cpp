// The byte queue on one thread: ring growth with its exact indexes, order across wrap-around and
// growth, the auto-reset data event, Clear and the Clear that hands over what it drops.
#include "link/ByteQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Whether the data event is signalled now; takes the signal like a consumer's wake-up does.
bool Woken(CByteQueue& queue, DWORD dwTimeoutMs = 0) {
    CEvent* pEvent = &queue.m_evData;
    return WaitForAnyEvent(&pEvent, 1, dwTimeoutMs) == 0;
}

std::vector<BYTE> Drain(CByteQueue& queue) {
    std::vector<BYTE> bytes;
    BYTE by;
    while (queue.Get(by))
        bytes.push_back(by);
    return bytes;
}

std::vector<BYTE> Sequence(int nFirst, int nCount) {
    std::vector<BYTE> bytes;
    for (int i = 0; i < nCount; ++i)
        bytes.push_back(static_cast<BYTE>(nFirst + i));
    return bytes;
}

TEST(ByteQueue, FreshQueueIsEmptyAndQuiet) {
    CByteQueue queue(100, 10);
    BYTE by = 0x5A;
    EXPECT_FALSE(queue.Get(by));
    EXPECT_EQ(by, 0x5A);
    EXPECT_FALSE(Woken(queue));
}

TEST(ByteQueue, EventWakesOncePerByteAndSleepsWhenEmpty) {
    CByteQueue queue(100, 10);
    queue.Put(0x41);
    EXPECT_TRUE(Woken(queue, 1000));
    BYTE by = 0;
    EXPECT_TRUE(queue.Get(by));
    EXPECT_EQ(by, 0x41);
    EXPECT_FALSE(Woken(queue, 50));

    // Several bytes: one wake-up per byte taken, then quiet.
    for (BYTE b : std::initializer_list<BYTE>{1, 2, 3})
        queue.Put(b);
    int nWakeUps = 0;
    while (Woken(queue)) {
        ++nWakeUps;
        ASSERT_TRUE(queue.Get(by));
    }
    EXPECT_EQ(nWakeUps, 3);
    EXPECT_FALSE(queue.Get(by));
}

TEST(ByteQueue, HundredthPutGrowsWithTheGapBeforeTheOldestByte) {
    CByteQueue queue(100, 10);
    for (int i = 0; i < 99; ++i)
        queue.Put(static_cast<BYTE>(i));
    EXPECT_EQ(queue.m_nSize, 100);
    EXPECT_EQ(queue.m_nIn, 99);
    queue.Put(99);
    EXPECT_EQ(queue.m_nSize, 110);
    EXPECT_EQ(queue.m_nOut, 10);
    EXPECT_EQ(queue.m_nIn, 0);
    EXPECT_EQ(Drain(queue), Sequence(0, 100));
}

TEST(ByteQueue, GrowthAfterWrapKeepsTheOrder) {
    CByteQueue queue(100, 10);
    for (int i = 0; i < 60; ++i)
        queue.Put(0xEE);
    BYTE by;
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(queue.Get(by));
    for (int i = 0; i < 99; ++i)
        queue.Put(static_cast<BYTE>(i));
    EXPECT_EQ(queue.m_nSize, 100);
    EXPECT_EQ(queue.m_nIn, 59);
    EXPECT_EQ(queue.m_nOut, 60);

    queue.Put(99);
    EXPECT_EQ(queue.m_nSize, 110);
    EXPECT_EQ(queue.m_nIn, 60);
    EXPECT_EQ(queue.m_nOut, 70);
    EXPECT_EQ(queue.m_pData[70], 0);
    EXPECT_EQ(Drain(queue), Sequence(0, 100));
}

TEST(ByteQueue, RepeatedGrowthInterleavedWithGetsKeepsTheOrder) {
    CByteQueue queue(100, 10);
    std::vector<BYTE> expected, taken;
    int nNext = 0;
    BYTE by;
    // Put three, take one: the ring wraps and grows many times at shifting positions.
    for (int nRound = 0; nRound < 300; ++nRound) {
        for (int i = 0; i < 3; ++i) {
            expected.push_back(static_cast<BYTE>(nNext));
            queue.Put(static_cast<BYTE>(nNext++));
        }
        ASSERT_TRUE(queue.Get(by));
        taken.push_back(by);
    }
    EXPECT_EQ(queue.m_nSize, 100 + 10 * ((600 - 100) / 10 + 1));
    std::vector<BYTE> rest = Drain(queue);
    taken.insert(taken.end(), rest.begin(), rest.end());
    EXPECT_EQ(taken, expected);
}

// Taking many at once: the oldest bytes in order across the ring's end, no more than asked for,
// and the event signalled again only while bytes remain.
TEST(ByteQueue, TakingManyKeepsTheOrderAndSignalsWhileBytesRemain) {
    struct Case {
        int nBefore; // bytes put and taken first, so that the ring wraps
        int nQueued;
        int nMax;
    };
    for (const Case& c :
         {Case{0, 5, 16}, Case{0, 20, 8}, Case{95, 10, 64}, Case{95, 10, 7}, Case{60, 150, 200}}) {
        SCOPED_TRACE(testing::Message() << c.nBefore << "/" << c.nQueued << "/" << c.nMax);
        CByteQueue queue(100, 10);
        for (int i = 0; i < c.nBefore; ++i)
            queue.Put(0xEE);
        EXPECT_EQ(Drain(queue).size(), static_cast<size_t>(c.nBefore));
        const std::vector<BYTE> queued = Sequence(1, c.nQueued);
        queue.Put(queued.data(), c.nQueued);
        EXPECT_TRUE(Woken(queue));  // one signal for the whole batch...
        EXPECT_FALSE(Woken(queue)); // ...and only one
        std::vector<BYTE> taken;
        BYTE buffer[256];
        for (int n; (n = queue.Get(buffer, c.nMax)) > 0;) {
            EXPECT_LE(n, c.nMax);
            taken.insert(taken.end(), buffer, buffer + n);
            EXPECT_EQ(Woken(queue), taken.size() < queued.size());
        }
        EXPECT_EQ(taken, queued);
        EXPECT_FALSE(Woken(queue));
    }
}

// A batch grows the ring at once to the size that putting its bytes one by one reaches, with the
// queued bytes in order across the old ring's end.
TEST(ByteQueue, BatchGrowsToTheSizeOfByteWiseGrowth) {
    for (int nBatch : {5, 39, 40, 41, 50, 1000, 4096}) {
        SCOPED_TRACE(nBatch);
        CByteQueue batched(100, 10), bytewise(100, 10);
        BYTE by;
        for (CByteQueue* q : {&batched, &bytewise}) {
            // 60 bytes queued from position 30: the batch runs across the ring's end.
            for (int i = 0; i < 90; ++i)
                q->Put(0xEE);
            for (int i = 0; i < 30; ++i)
                ASSERT_TRUE(q->Get(by));
        }
        const std::vector<BYTE> batch = Sequence(1, nBatch);
        batched.Put(batch.data(), nBatch);
        for (BYTE b : batch)
            bytewise.Put(b);
        EXPECT_EQ(batched.m_nSize, bytewise.m_nSize);
        EXPECT_EQ(Drain(batched), Drain(bytewise));
    }
}

TEST(ByteQueue, ClearDropsBytesAndSignalButKeepsCapacity) {
    CByteQueue queue(100, 10);
    for (int i = 0; i < 120; ++i)
        queue.Put(static_cast<BYTE>(i));
    const int nSize = queue.m_nSize;
    queue.Clear();
    BYTE by;
    EXPECT_FALSE(queue.Get(by));
    EXPECT_FALSE(Woken(queue));
    EXPECT_EQ(queue.m_nSize, nSize);
    EXPECT_EQ(queue.m_nIn, 0);
    EXPECT_EQ(queue.m_nOut, 0);

    queue.Put(0x42);
    EXPECT_TRUE(Woken(queue));
    EXPECT_TRUE(queue.Get(by));
    EXPECT_EQ(by, 0x42);
}

TEST(ByteQueue, ClearHandsOverTheDroppedBytesInOrderAcrossTheWrap) {
    for (int nTaken : {0, 60}) {
        SCOPED_TRACE(nTaken);
        CByteQueue queue(100, 10);
        for (int i = 0; i < nTaken; ++i)
            queue.Put(0xEE);
        ASSERT_EQ(Drain(queue).size(), static_cast<size_t>(nTaken));
        // 60 taken: the 70 bytes wrap around the end of the ring.
        for (BYTE by : Sequence(1, 70))
            queue.Put(by);
        std::vector<BYTE> dropped = {0x99};
        queue.Clear(dropped);
        EXPECT_EQ(dropped, Sequence(1, 70));
        BYTE by;
        EXPECT_FALSE(queue.Get(by));
        EXPECT_FALSE(Woken(queue));
        queue.Clear(dropped);
        EXPECT_TRUE(dropped.empty());
    }
}

} // namespace
