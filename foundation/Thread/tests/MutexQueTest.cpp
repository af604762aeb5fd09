#include "foundation/Thread/MutexQue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using VQEBasic::MutexQue;

// An item that owns a buffer for the queue's whole life, like a PCM packet:
// one allocation of the two sizes' sum, the second part after the first.
struct Packet {
    std::vector<char> storage;
    char* first = nullptr;
    char* second = nullptr;
    int allocCalls = 0;
    int value = 0;

    void allocPkt(int size1, int size2) {
        ++allocCalls;
        storage.assign(size_t(size1 + size2), 0);
        first = storage.data();
        second = size2 != 0 ? storage.data() + size1 : nullptr;
    }
};

struct Item {
    int producer = -1;
    int seq = -1;
};

// Runs `body` on a thread and aborts the whole test program if it has not
// finished within the limit, so a lost wake-up shows up as a failure, not a hang.
void runWithWatchdog(std::chrono::seconds limit, const std::function<void()>& body) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread t([&] {
        body();
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, limit, [&] { return done; })) {
        std::fprintf(stderr, "queue test did not finish within %lld s: lost wake-up or deadlock\n",
                     static_cast<long long>(limit.count()));
        std::abort();
    }
    lock.unlock();
    t.join();
}

TEST(MutexQue, ConstructorAllocatesEveryItemOnce) {
    MutexQue<Packet> q(3, 16, 8);
    std::vector<Packet*> seen;
    for (int i = 0; i < 3; ++i) {
        Packet* p = q.push_try();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->allocCalls, 1);
        EXPECT_EQ(p->storage.size(), 24u);
        EXPECT_EQ(p->second, p->first + 16);
        seen.push_back(p);
        q.push_confirm();
    }
    EXPECT_EQ(std::set<Packet*>(seen.begin(), seen.end()).size(), 3u);

    MutexQue<Packet> noSecond(1, 32, 0);
    Packet* p = noSecond.push_try();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->second, nullptr);
    noSecond.push_discard();
}

TEST(MutexQue, TwoSlotRingFillsAndReusesTheFreedSlot) {
    MutexQue<Packet> q(2, 4, 0);
    EXPECT_TRUE(q.is_empty());
    EXPECT_FALSE(q.is_full());

    Packet* a = q.push_try();
    ASSERT_NE(a, nullptr);
    a->value = 1;
    q.push_confirm();
    Packet* b = q.push_try();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    b->value = 2;
    q.push_confirm();

    EXPECT_EQ(q.push_try(), nullptr);
    EXPECT_TRUE(q.is_full());
    EXPECT_FALSE(q.is_empty());

    Packet* out = q.pop_try();
    ASSERT_EQ(out, a);
    EXPECT_EQ(out->value, 1);
    q.pop_confirm();
    EXPECT_FALSE(q.is_full());

    Packet* c = q.push_try();
    EXPECT_EQ(c, a) << "the third push goes into the slot the pop freed";
    ASSERT_NE(c, nullptr);
    c->value = 3;
    q.push_confirm();

    out = q.pop_try();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->value, 2);
    q.pop_confirm();
    out = q.pop_try();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->value, 3);
    q.pop_confirm();
    EXPECT_TRUE(q.is_empty());
    EXPECT_EQ(q.pop_try(), nullptr);
}

TEST(MutexQue, DiscardLeavesTheQueueUnchangedAndFreesTheSlot) {
    MutexQue<Item> q(2);
    Item* first = q.push_request();
    ASSERT_NE(first, nullptr);
    first->seq = 7;
    q.push_discard();
    EXPECT_TRUE(q.is_empty());
    EXPECT_EQ(q.pop_try(), nullptr);

    Item* again = q.push_request();
    EXPECT_EQ(again, first) << "the next producer gets the same slot";
    again->seq = 8;
    q.push_confirm();

    Item* out = q.pop_request();
    EXPECT_EQ(out->seq, 8);
    q.pop_discard();  // the item stays queued
    out = q.pop_try();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->seq, 8);
    q.pop_confirm();
    EXPECT_TRUE(q.is_empty());
}

TEST(MutexQue, TryFailsWhileAnotherThreadOwnsTheSide) {
    MutexQue<Item> q(4);
    ASSERT_NE(q.push_request(), nullptr);
    std::thread other([&] { EXPECT_EQ(q.push_try(), nullptr); });
    other.join();
    q.push_confirm();

    ASSERT_NE(q.pop_request(), nullptr);
    std::thread consumer([&] { EXPECT_EQ(q.pop_try(), nullptr); });
    consumer.join();
    q.pop_confirm();
}

TEST(MutexQue, ConfirmWithoutRequestIsRefused) {
    MutexQue<Item> q(2);
    q.push_confirm();
    q.pop_confirm();
    EXPECT_TRUE(q.is_empty());
    EXPECT_FALSE(q.is_full());

    // A confirm from a thread that does not own the side changes nothing.
    ASSERT_NE(q.push_request(), nullptr);
    std::thread stranger([&] { q.push_confirm(); });
    stranger.join();
    EXPECT_TRUE(q.is_empty());
    q.push_confirm();
    EXPECT_FALSE(q.is_empty());
}

TEST(MutexQue, InvalidSlotCountFallsBackToOneSlot) {
    MutexQue<Item> q(0);
    EXPECT_EQ(q.slotCount(), 1);
    ASSERT_NE(q.push_try(), nullptr);
    q.push_confirm();
    EXPECT_TRUE(q.is_full());
}

TEST(MutexQue, PopRequestWaitsForAConfirmedPush) {
    runWithWatchdog(std::chrono::seconds(20), [] {
        MutexQue<Item> q(2);
        std::mutex m;
        std::condition_variable cv;
        bool consumerStarted = false;
        int seen = -1;

        std::thread consumer([&] {
            {
                std::lock_guard<std::mutex> lock(m);
                consumerStarted = true;
            }
            cv.notify_all();
            Item* item = q.pop_request();
            seen = item->seq;
            q.pop_confirm();
        });
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return consumerStarted; });
        }
        // Requested but unconfirmed items are invisible to the consumer.
        Item* item = q.push_request();
        item->seq = 41;
        q.push_discard();
        item = q.push_request();
        item->seq = 42;
        q.push_confirm();
        consumer.join();
        EXPECT_EQ(seen, 42);
        EXPECT_TRUE(q.is_empty());
    });
}

TEST(MutexQue, PushRequestWaitsForAFreeSlot) {
    runWithWatchdog(std::chrono::seconds(20), [] {
        MutexQue<Item> q(1);
        Item* item = q.push_request();
        item->seq = 1;
        q.push_confirm();
        ASSERT_TRUE(q.is_full());

        std::atomic<bool> pushed{false};
        std::thread producer([&] {
            Item* next = q.push_request();
            next->seq = 2;
            q.push_confirm();
            pushed = true;
        });
        Item* out = q.pop_request();
        EXPECT_EQ(out->seq, 1);
        q.pop_confirm();
        out = q.pop_request();  // only the blocked producer can fill this
        EXPECT_EQ(out->seq, 2);
        q.pop_confirm();
        producer.join();
        EXPECT_TRUE(pushed);
    });
}

// Producers and consumers mix blocking and non-blocking calls over a small
// ring; every item must arrive exactly once, each producer's items in order,
// and nobody may hang.
void stress(int slots, int producers, int consumers, int perProducer) {
    MutexQue<Item> q(slots);
    std::vector<std::vector<Item>> received(static_cast<size_t>(consumers));

    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c) {
        threads.emplace_back([&, c] {
            for (unsigned n = 0;; ++n) {
                Item* item = nullptr;
                if (n % 3 == 0) {
                    item = q.pop_try();
                    if (!item) {
                        std::this_thread::yield();
                        continue;
                    }
                } else {
                    item = q.pop_request();
                }
                Item got = *item;
                if (n % 7 == 1) {
                    q.pop_discard();  // give it back; someone pops it again
                    continue;
                }
                q.pop_confirm();
                if (got.producer < 0) return;  // stop marker
                received[size_t(c)].push_back(got);
            }
        });
    }
    std::vector<std::thread> producerThreads;
    for (int p = 0; p < producers; ++p) {
        producerThreads.emplace_back([&, p] {
            for (int s = 0; s < perProducer;) {
                Item* item = (s % 2 == 0) ? q.push_try() : q.push_request();
                if (!item) {
                    std::this_thread::yield();
                    continue;
                }
                if (s % 5 == 3) {
                    item->seq = -99;  // scribbled, then given back unpublished
                    q.push_discard();
                    item = q.push_request();
                }
                item->producer = p;
                item->seq = s;
                q.push_confirm();
                ++s;
            }
        });
    }
    for (auto& t : producerThreads) t.join();
    for (int c = 0; c < consumers; ++c) {
        Item* item = q.push_request();
        *item = Item{};
        q.push_confirm();
    }
    for (auto& t : threads) t.join();

    std::vector<std::vector<int>> count(size_t(producers), std::vector<int>(size_t(perProducer), 0));
    size_t total = 0;
    for (const auto& list : received) {
        std::vector<int> last(size_t(producers), -1);
        for (const Item& item : list) {
            ASSERT_GE(item.producer, 0);
            ASSERT_LT(item.producer, producers);
            ASSERT_GE(item.seq, 0) << "an unconfirmed item reached a consumer";
            ASSERT_LT(item.seq, perProducer);
            EXPECT_GT(item.seq, last[size_t(item.producer)]) << "items of one producer out of order";
            last[size_t(item.producer)] = item.seq;
            ++count[size_t(item.producer)][size_t(item.seq)];
        }
        total += list.size();
    }
    EXPECT_EQ(total, size_t(producers) * size_t(perProducer));
    for (int p = 0; p < producers; ++p)
        for (int s = 0; s < perProducer; ++s)
            ASSERT_EQ(count[size_t(p)][size_t(s)], 1) << "producer " << p << " item " << s;
    EXPECT_TRUE(q.is_empty());
}

struct StressCase {
    int slots, producers, consumers, perProducer;
};
void PrintTo(const StressCase& c, std::ostream* os) {
    *os << c.slots << " slots, " << c.producers << " producers, " << c.consumers << " consumers, "
        << c.perProducer << " items each";
}

class MutexQueStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(MutexQueStress, NoLossNoDuplicateNoHang) {
    const StressCase c = GetParam();
    runWithWatchdog(std::chrono::seconds(60),
                    [&] { stress(c.slots, c.producers, c.consumers, c.perProducer); });
}

INSTANTIATE_TEST_SUITE_P(MutexQueStress, MutexQueStress,
                         ::testing::Values(StressCase{1, 4, 4, 5000}, StressCase{2, 1, 1, 20000},
                                           StressCase{2, 4, 4, 5000}, StressCase{8, 3, 5, 5000},
                                           StressCase{120, 4, 2, 10000}),
                         [](const ::testing::TestParamInfo<StressCase>& info) {
                             const StressCase& c = info.param;
                             return "Slots" + std::to_string(c.slots) + "Producers" + std::to_string(c.producers) +
                                    "Consumers" + std::to_string(c.consumers);
                         });

}  // namespace
