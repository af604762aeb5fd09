#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dispatch/Dispatch.h"

namespace platform::dispatch {
namespace {

dispatch_queue_t Global() { return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0); }

struct Counts {
    explicit Counts(size_t n) : hits(n) {}
    std::vector<std::atomic<int>> hits;
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

void Count(void* context, size_t i) {
    auto* c = static_cast<Counts*>(context);
    c->hits[i].fetch_add(1);
    std::lock_guard<std::mutex> lock(c->mutex);
    c->threads.insert(std::this_thread::get_id());
}

TEST(Dispatch, EveryIterationRunsOnceBeforeApplyReturns) {
    ASSERT_GE(dispatch_worker_count(), 1u);
    for (size_t n : {0u, 1u, 2u, 7u, 1000u, 20000u}) {
        Counts c(n);
        dispatch_apply_f(n, Global(), &c, Count);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(c.hits[i].load(), 1) << n << " " << i;
    }
}

TEST(Dispatch, SingleIterationRunsOnTheCaller) {
    Counts c(1);
    dispatch_apply_f(1, Global(), &c, Count);
    EXPECT_EQ(c.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

TEST(Dispatch, SlowIterationsSpreadOverWorkersAndTheCallerWaits) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread";
    struct Slow {
        std::atomic<int> finished{0};
        std::mutex mutex;
        std::set<std::thread::id> threads;
    } s;
    dispatch_apply_f(16, Global(), &s, [](void* ctx, size_t) {
        auto* s = static_cast<Slow*>(ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->threads.insert(std::this_thread::get_id());
        }
        s->finished.fetch_add(1);
    });
    EXPECT_EQ(s.finished.load(), 16);
    EXPECT_GT(s.threads.size(), 1u);
}

TEST(Dispatch, NestedApplyRunsInlineOnTheIterationsThread) {
    struct Nested {
        std::atomic<int> inner{0};
        std::atomic<int> foreign{0};
    } n;
    dispatch_apply_f(64, Global(), &n, [](void* ctx, size_t) {
        auto* n = static_cast<Nested*>(ctx);
        struct Inner {
            Nested* n;
            std::thread::id outer;
        } in{n, std::this_thread::get_id()};
        dispatch_apply_f(10, Global(), &in, [](void* c, size_t) {
            auto* in = static_cast<Inner*>(c);
            in->n->inner.fetch_add(1);
            if (std::this_thread::get_id() != in->outer) in->n->foreign.fetch_add(1);
        });
    });
    EXPECT_EQ(n.inner.load(), 640);
    EXPECT_EQ(n.foreign.load(), 0);
}

TEST(Dispatch, ConcurrentAppliesFromSeveralThreads) {
    constexpr size_t kIterations = 5000;
    std::vector<std::unique_ptr<Counts>> counts;
    for (int t = 0; t < 4; ++t) counts.push_back(std::make_unique<Counts>(kIterations));
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) dispatch_apply_f(kIterations / 5, Global(), counts[t].get(), Count);
        });
    for (auto& c : callers) c.join();
    for (auto& c : counts)
        for (size_t i = 0; i < kIterations / 5; ++i) ASSERT_EQ(c->hits[i].load(), 5);
}

}  // namespace
}  // namespace platform::dispatch
