#include "foundation/Thread/RefList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using VQEBasic::RefList;

TEST(RefList, SweepVisitsOldestFirstAndKeepsRefusedValues) {
    RefList<std::unique_ptr<int>> list;
    for (int v : {1, 2, 3, 4}) list.insert(std::make_unique<int>(v));

    std::vector<int> order;
    list.sweep([&](std::unique_ptr<int>& v) {
        order.push_back(*v);
        return *v % 2 == 0;  // keep the odd ones
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

    list.insert(std::make_unique<int>(5));
    order.clear();
    list.sweep([&](std::unique_ptr<int>& v) {
        order.push_back(*v);
        return true;
    });
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5})) << "kept values stay in order, before newer ones";
    EXPECT_TRUE(list.empty());
}

TEST(RefList, ClearDestroysEveryValue) {
    RefList<std::shared_ptr<int>> list;
    list.clear();  // empty: nothing happens
    EXPECT_TRUE(list.empty());

    auto watched = std::make_shared<int>(9);
    list.insert(watched);
    list.insert(watched);
    EXPECT_EQ(watched.use_count(), 3);
    list.clear();
    EXPECT_EQ(watched.use_count(), 1);
    EXPECT_TRUE(list.empty());

    list.insert(watched);
    {
        RefList<std::shared_ptr<int>> scoped;
        scoped.insert(watched);
        EXPECT_EQ(watched.use_count(), 3);
    }
    EXPECT_EQ(watched.use_count(), 2) << "the destructor releases what is left";
}

TEST(RefList, ReverseReturnsTheNewFirstNode) {
    using Node = RefList<int>::Wrapper;
    EXPECT_EQ(RefList<int>::reverse(nullptr), nullptr);
    Node c{nullptr, 3}, b{&c, 2}, a{&b, 1};
    Node* first = RefList<int>::reverse(&a);
    ASSERT_EQ(first, &c);
    EXPECT_EQ(first->next, &b);
    EXPECT_EQ(first->next->next, &a);
    EXPECT_EQ(a.next, nullptr);
}

TEST(RefList, ConcurrentInsertsWhileSweepingLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20000;
    RefList<std::unique_ptr<int>> list;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) list.insert(std::make_unique<int>(t * kPerThread + i));
            ++finished;
        });
    }
    std::vector<int> lastOfThread(kThreads, -1);
    std::set<int> seen;
    bool ordered = true;
    auto take = [&](std::unique_ptr<int>& v) {
        int t = *v / kPerThread;
        if (*v <= lastOfThread[size_t(t)]) ordered = false;
        lastOfThread[size_t(t)] = *v;
        seen.insert(*v);
        return true;
    };
    while (finished.load() < kThreads) list.sweep(take);
    for (auto& t : threads) t.join();
    list.sweep(take);
    EXPECT_TRUE(ordered) << "each thread's values arrive in insertion order";
    EXPECT_EQ(seen.size(), size_t(kThreads) * kPerThread);
}

}  // namespace
