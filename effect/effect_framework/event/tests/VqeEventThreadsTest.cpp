// Outside posting from several threads while the frame thread drains.  Run
// under ThreadSanitizer to check the rings' locking.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "foundation/testing/Latch.h"

using namespace VQS;

namespace {

struct Posted {
    int32_t thread;
    int32_t seq;
};

struct Counter : IEventProducer {
    std::vector<int> lastSeq = std::vector<int>(4, -1);
    long delivered = 0;
    bool inOrder = true;
    bool handle(const NtfEvent<Posted>* e) {
        ++delivered;
        int& last = lastSeq[static_cast<size_t>(e->m_data.thread)];
        inOrder = inOrder && e->m_data.seq > last;  // each thread's events keep their order
        last = e->m_data.seq;
        return true;
    }
};

using StartGate = calv_test::Latch;

TEST(VqeEventThreadsTest, FourPostersAndTheFrameThreadLoseNothing) {
    VqeEventSystem bus;
    Counter counter;
    counter.InitEventSystem(&bus);
    ASSERT_TRUE(counter.addConsumerFunc(&Counter::handle));

    constexpr int kThreads = 4;
    constexpr int kPerThread = 10000;
    std::atomic<long> accepted{0};
    std::atomic<int> running{kThreads};
    StartGate gate;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            gate.wait();
            NtfEvent<Posted> e;
            e.m_layer = 1 + t % 2 * 2;  // layers 1 and 3
            e.m_data.thread = t;
            long mine = 0;
            for (int i = 0; i < kPerThread; ++i) {
                e.m_data.seq = i;
                if (bus.outsideNtfEvent(e)) ++mine;
            }
            accepted += mine;
            --running;
        });
    }
    gate.open();
    // Drain like the frame thread while the posters run (at least one pass,
    // however the threads are scheduled).
    do {
        bus.processNtf(10000);
    } while (running.load() > 0);
    for (auto& t : posters) t.join();
    bus.processNtf(1000000);

    EXPECT_GT(accepted.load(), 0);
    EXPECT_EQ(counter.delivered, accepted.load());
    EXPECT_TRUE(counter.inOrder);
}

}  // namespace
