#include "effect/effect_framework/event/CircleQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using VQS::CircleQueue;

namespace {

std::vector<unsigned char> pattern(int len, int seed) {
    std::vector<unsigned char> v(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(seed * 31 + i);
    return v;
}

TEST(CircleQueueTest, InitRefusesBadSizesAndSecondInit) {
    struct Case {
        int size;
        bool ok;
    };
    for (Case c : {Case{3, false}, Case{4, true}, Case{8192, true}, Case{0x1fffffff + 1, false}, Case{-1, false}}) {
        CircleQueue q;
        EXPECT_EQ(q.InitQueue(c.size, false), c.ok) << c.size;
    }
    CircleQueue q;
    ASSERT_TRUE(q.InitQueue(8192, false));
    EXPECT_FALSE(q.InitQueue(8192, false));
    EXPECT_EQ(q.capacity(), 8192 + 64000);
    CircleQueue big;
    ASSERT_TRUE(big.InitQueue(81920, false));
    EXPECT_EQ(big.capacity(), 2 * 81920);  // the reserve is the size once it exceeds 64000
}

TEST(CircleQueueTest, UninitialisedQueueRefusesEverything) {
    CircleQueue q;
    unsigned char b[8] = {};
    EXPECT_EQ(q.PushOne(b, 8, nullptr, 0), 0);
    void* p = nullptr;
    int len = 0;
    EXPECT_FALSE(q.GetOne(p, len));
    EXPECT_FALSE(q.DiscardOne());
}

TEST(CircleQueueTest, FillsToExactlyItsSizeAndKeepsRecordsAligned) {
    CircleQueue q;
    ASSERT_TRUE(q.InitQueue(8192, false));
    // 24-byte records take 32 bytes with their header: 256 of them are exactly 8192.
    const auto bytes = pattern(24, 1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(q.PushOne(bytes.data(), 24, nullptr, 0), 32) << i;
    EXPECT_EQ(q.GetObjectCount(), 8192);
    EXPECT_EQ(q.GetFreeCount(), 0);
    EXPECT_EQ(q.PushOne(bytes.data(), 1, nullptr, 0), 0);
    EXPECT_EQ(q.PushOne(nullptr, 0, nullptr, 0), 0);  // even an empty record needs its header

    void* p = nullptr;
    int len = 0;
    ASSERT_TRUE(q.GetOne(p, len));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    EXPECT_EQ(len, 24);
    ASSERT_TRUE(q.DiscardOne());
    EXPECT_EQ(q.GetFreeCount(), 32);
    EXPECT_EQ(q.PushOne(bytes.data(), 24, nullptr, 0), 32);
}

TEST(CircleQueueTest, PushOneJoinsTwoPartsAndPopOneCopiesOut) {
    CircleQueue q;
    ASSERT_TRUE(q.InitQueue(1024, false));
    const char a[] = "head-";
    const char b[] = "tail";
    ASSERT_GT(q.PushOne(a, 5, b, 5), 0);
    char out[16] = {};
    int len = 4;
    EXPECT_FALSE(q.PopOne(out, len));  // too small: stays queued
    len = sizeof(out);
    ASSERT_TRUE(q.PopOne(out, len));
    EXPECT_EQ(len, 10);
    EXPECT_STREQ(out, "head-tail");
    EXPECT_EQ(q.GetObjectCount(), 0);
    ASSERT_GT(q.PushOne(a, 5, nullptr, 0), 0);
    len = 0;
    EXPECT_TRUE(q.PopOne(nullptr, len));  // a null destination only drops
    EXPECT_EQ(q.GetRecordCount(), 0);
}

TEST(CircleQueueTest, RecordThatWouldCrossTheEndStartsAtTheBeginningIntact) {
    CircleQueue q;
    ASSERT_TRUE(q.InitQueue(8192, false));
    const int cap = q.capacity();  // 72192
    // Walk the write position towards the end, one 40-byte record at a time.
    const auto small = pattern(32, 2);
    while (cap - q.writePosition() >= 40 + 40) {
        ASSERT_GT(q.PushOne(small.data(), 32, nullptr, 0), 0);
        ASSERT_TRUE(q.DiscardOne());
    }
    // One record stays queued just before the end, then a big one must wrap.
    ASSERT_GT(q.PushOne(small.data(), 32, nullptr, 0), 0);
    const int tail = cap - q.writePosition();
    const auto big = pattern(1000, 3);
    ASSERT_GT(1008, tail);
    ASSERT_GT(q.PushOne(big.data(), 1000, nullptr, 0), 0);
    EXPECT_EQ(q.writePosition(), 1008);
    EXPECT_EQ(q.GetObjectCount(), 40 + 1008);  // the skipped tail is not counted

    void* p = nullptr;
    int len = 0;
    ASSERT_TRUE(q.GetOne(p, len));
    ASSERT_EQ(len, 32);
    EXPECT_EQ(std::memcmp(p, small.data(), 32), 0);
    ASSERT_TRUE(q.DiscardOne());
    ASSERT_TRUE(q.GetOne(p, len));
    ASSERT_EQ(len, 1000);
    EXPECT_EQ(q.readPosition(), 0);
    EXPECT_EQ(std::memcmp(p, big.data(), 1000), 0);
    ASSERT_TRUE(q.DiscardOne());
    EXPECT_EQ(q.GetObjectCount(), 0);
}

TEST(CircleQueueTest, AcceptedRecordsAlwaysFindRoomAcrossManyLaps) {
    // Mixed sizes with a fixed seed: whatever the positions, a record the size
    // check accepts is stored, and FIFO contents survive the laps.
    CircleQueue q;
    ASSERT_TRUE(q.InitQueue(8192, false));
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    std::vector<std::vector<unsigned char>> pending;
    size_t head = 0;
    for (int step = 0; step < 20000; ++step) {
        if (next() % 3 != 0) {
            const int len = static_cast<int>(next() % 3000);
            auto rec = pattern(len, step);
            const bool fits = CircleQueue::recordBytes(len) <= q.GetFreeCount();
            ASSERT_EQ(q.PushOne(rec.data(), len, nullptr, 0) > 0, fits) << step;
            if (fits) pending.push_back(std::move(rec));
        } else if (head < pending.size()) {
            void* p = nullptr;
            int len = 0;
            ASSERT_TRUE(q.GetOne(p, len));
            ASSERT_EQ(static_cast<size_t>(len), pending[head].size());
            // An empty record's vector has no storage: memcmp must not see its null pointer.
            if (len > 0) ASSERT_EQ(std::memcmp(p, pending[head].data(), pending[head].size()), 0) << step;
            ASSERT_TRUE(q.DiscardOne());
            ++head;
        }
    }
}

}  // namespace
