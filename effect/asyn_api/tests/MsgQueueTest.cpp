#include "effect/asyn_api/MsgQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using VQE::MsgQueue;

namespace {

std::string payload(int n, char seed) {
    std::string s(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(seed + i * 7);
    return s;
}

bool push(MsgQueue& q, const std::string& s) { return q.PushOne(s.data(), static_cast<int>(s.size()), nullptr, 0) != 0; }

std::string pop(MsgQueue& q, int capacity = 1 << 16) {
    std::vector<char> buf(static_cast<size_t>(capacity));
    int len = capacity;
    if (!q.PopOne(buf.data(), len)) return "<none>";
    return std::string(buf.data(), static_cast<size_t>(len));
}

}  // namespace

TEST(MsgQueue, InitRefusesBadCapacitiesAndASecondCall) {
    for (int bad : {-1, 0, 3, MsgQueue::kMaxCapacity + 1}) {
        MsgQueue q;
        EXPECT_FALSE(q.InitQueue(bad)) << bad;
        EXPECT_EQ(0, q.PushOne("x", 1, nullptr, 0)) << "an uninitialised ring refuses pushes";
    }
    MsgQueue q;
    ASSERT_TRUE(q.InitQueue(8192));
    EXPECT_EQ(8192 + 1024, q.size());
    ASSERT_TRUE(push(q, "abc"));
    EXPECT_FALSE(q.InitQueue(100));
    EXPECT_EQ("abc", pop(q)) << "a refused second init keeps the content";
}

TEST(MsgQueue, EmptyPopFailsAndLeavesTheLength) {
    MsgQueue q;
    ASSERT_TRUE(q.InitQueue(64));
    char buf[16];
    int len = 16;
    EXPECT_FALSE(q.PopOne(buf, len));
    EXPECT_EQ(16, len);
}

TEST(MsgQueue, RecordsComeOutInPushOrderWithBothParts) {
    MsgQueue q;
    ASSERT_TRUE(q.InitQueue(256));
    ASSERT_NE(0, q.PushOne("head", 4, "tail", 4));
    ASSERT_TRUE(push(q, ""));
    ASSERT_TRUE(push(q, "z"));
    EXPECT_EQ("headtail", pop(q));
    EXPECT_EQ("", pop(q));
    EXPECT_EQ("z", pop(q));
    EXPECT_TRUE(q.empty());
}

TEST(MsgQueue, CapacityCountsPayloadPlusLengthWords) {
    MsgQueue q;
    ASSERT_TRUE(q.InitQueue(8192));
    // 7 records of 1020 bytes + 4 = 7168, then one of 1020 + 4: exactly 8192.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(push(q, payload(1020, static_cast<char>(i))));
    std::string last = payload(1020, 'q');
    EXPECT_FALSE(push(q, last + "x")) << "one byte too many";
    ASSERT_TRUE(push(q, last));
    EXPECT_EQ(8192, q.usedBytes());
    EXPECT_FALSE(push(q, ""));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(payload(1020, static_cast<char>(i)), pop(q));
    EXPECT_EQ(last, pop(q));
}

// The length word and the payload wrap at the end of the block.
class MsgQueueWrap : public ::testing::TestWithParam<int> {};

TEST_P(MsgQueueWrap, RecordStartingNearTheEndReadsBackWhole) {
    const int bytesBeforeEnd = GetParam();
    MsgQueue q;
    ASSERT_TRUE(q.InitQueue(64));  // block of 1088 bytes
    // Move both positions to size - bytesBeforeEnd with records that are popped at once.
    const int target = q.size() - bytesBeforeEnd;
    int pos = 0;
    while (pos < target) {
        const int d = target - pos;
        const int step = d > 64 ? 60 : d;
        ASSERT_TRUE(push(q, payload(step - 4, 'a')));
        ASSERT_EQ(payload(step - 4, 'a'), pop(q));
        pos += step;
    }
    const std::string data = payload(20, 'c');
    ASSERT_TRUE(push(q, data));
    EXPECT_EQ(data, pop(q));
    EXPECT_TRUE(q.empty());
    ASSERT_TRUE(push(q, "after"));
    EXPECT_EQ("after", pop(q));
}

INSTANTIATE_TEST_SUITE_P(MsgQueue, MsgQueueWrap, ::testing::Values(1, 2, 3, 4, 5, 10, 24));

TEST(MsgQueue, ATooLongRecordStaysAndReportsItsLength) {
    MsgQueue q;
    ASSERT_TRUE(q.InitQueue(4096));
    const std::string big = payload(2000, 'L');
    ASSERT_TRUE(push(q, big));
    ASSERT_TRUE(push(q, "next"));
    std::vector<char> small(1024);
    int len = 1024;
    EXPECT_FALSE(q.PopOne(small.data(), len));
    EXPECT_EQ(2000, len) << "the caller learns the size it needs";
    EXPECT_EQ(big, pop(q, 2000)) << "the record is still at the head";
    EXPECT_EQ("next", pop(q));
}

TEST(MsgQueue, OnePusherAndOnePopperRunTogether) {
    MsgQueue q;
    ASSERT_TRUE(q.InitQueue(512));
    constexpr int kCount = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            const std::string s = std::to_string(i) + payload(i % 37, static_cast<char>(i));
            while (!push(q, s)) std::this_thread::yield();
        }
    });
    int next = 0;
    std::vector<char> buf(256);
    while (next < kCount) {
        int len = 256;
        if (!q.PopOne(buf.data(), len)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(std::to_string(next) + payload(next % 37, static_cast<char>(next)),
                  std::string(buf.data(), static_cast<size_t>(len)));
        ++next;
    }
    producer.join();
    EXPECT_TRUE(q.empty());
}
