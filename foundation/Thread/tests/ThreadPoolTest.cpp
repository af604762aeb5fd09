#include "foundation/Thread/ThreadPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "foundation/testing/Latch.h"

using namespace LustrinEngine;

namespace {

// A gate a task waits on, so the test decides when the worker is free again.
using Gate = calv_test::Latch;

// Records task names in the order they ran.
class Journal {
public:
    void add(const std::string& s) {
        std::lock_guard<std::mutex> l(m_lock);
        m_items.push_back(s);
        m_cv.notify_all();
    }
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> l(m_lock);
        return m_cv.wait_for(l, std::chrono::seconds(10), [&] { return m_items.size() >= n; });
    }
    std::vector<std::string> items() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_items;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<std::string> m_items;
};

// Starts a one-worker pool whose worker is held inside a gated task.
struct BlockedPool {
    SharePtr<ThreadPool> pool{new ThreadPool(1)};
    Gate started, release;
    std::future<void> blocker;
    BlockedPool() {
        pool->run();
        blocker = pool->commit(0, [this] {
            started.open();
            release.wait();
        });
        started.wait();
    }
};

}  // namespace

TEST(ThreadPoolTest, RunCapsWorkersAtFifteenAndAddThreadGrows) {
    struct Case { int requested; int expected; };
    for (const Case& c : {Case{20, 15}, Case{15, 15}, Case{3, 3}, Case{0, 0}}) {
        ThreadPool pool(c.requested);
        pool.run();
        EXPECT_EQ(pool.getThreadCount(), c.expected) << c.requested;
    }
    ThreadPool pool(20);
    pool.run();
    pool.AddThread(2);  // the cap is for run() only
    EXPECT_EQ(pool.getThreadCount(), 17);
}

TEST(ThreadPoolTest, OneWorkerRunsTasksInCommitOrderAndReturnsResults) {
    ThreadPool pool(1);
    pool.run();
    Journal journal;
    std::vector<std::future<int>> results;
    for (int i = 0; i < 50; ++i) {
        results.push_back(pool.commit(i % 3, [&journal](int v) {
            journal.add(std::to_string(v));
            return v * 2;
        }, i));
    }
    for (int i = 0; i < 50; ++i) EXPECT_EQ(results[i].get(), i * 2);
    auto items = journal.items();
    ASSERT_EQ(items.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(items[i], std::to_string(i));
}

TEST(ThreadPoolTest, ClearTaskDropsOneTagKeepsOthersInOrderAndSparesRunningTask) {
    BlockedPool bp;
    Journal journal;
    std::vector<std::future<void>> kept, dropped;
    const int tags[] = {7, 1, 7, 2, 7, 1};
    for (int i = 0; i < 6; ++i) {
        auto f = bp.pool->commit(tags[i], [&journal, i] { journal.add("t" + std::to_string(i)); });
        (tags[i] == 7 ? dropped : kept).push_back(std::move(f));
    }
    bp.pool->clearTask(7);
    EXPECT_EQ(bp.pool->getQueuedCount(), 3);
    bp.release.open();
    bp.blocker.get();  // the task that was running when clearTask came still finished
    for (auto& f : kept) f.get();
    EXPECT_EQ(journal.items(), (std::vector<std::string>{"t1", "t3", "t5"}));
    for (auto& f : dropped) EXPECT_THROW(f.get(), std::future_error);
}

TEST(ThreadPoolTest, ClearAllTaskBreaksEveryQueuedFuture) {
    BlockedPool bp;
    auto a = bp.pool->commit(1, [] { return 1; });
    auto b = bp.pool->commit(2, [] { return 2; });
    bp.pool->clearAllTask();
    EXPECT_EQ(bp.pool->getQueuedCount(), 0);
    bp.release.open();
    bp.blocker.get();
    try {
        a.get();
        FAIL() << "dropped task ran";
    } catch (const std::future_error& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::future_errc::broken_promise));
    }
    EXPECT_THROW(b.get(), std::future_error);
}

TEST(ThreadPoolTest, DestroyingPoolWithQueuedTasksJoinsAndBreaksTheirFutures) {
    auto* bp = new BlockedPool;
    std::atomic<int> ran{0};
    std::vector<std::future<void>> queued;
    for (int i = 0; i < 5; ++i) queued.push_back(bp->pool->commit(3, [&ran] { ++ran; }));
    std::future<void> blocker = std::move(bp->blocker);
    // Let the running task finish only once destruction has begun.
    ThreadPool* raw = bp->pool.get();
    std::thread releaser([bp, raw] {
        while (raw->isRunning()) std::this_thread::yield();
        bp->release.open();
    });
    bp->pool.reset();  // last reference: stops, joins the worker, drops the queue
    releaser.join();
    blocker.get();
    EXPECT_EQ(ran.load(), 0);
    for (auto& f : queued) EXPECT_THROW(f.get(), std::future_error);
    delete bp;
}

TEST(ThreadPoolTest, CommitAfterStopReturnsInvalidFuture) {
    ThreadPool pool(2);
    std::vector<bool> validFromExitHook;
    std::mutex lock;
    pool.unregisterToEachThread([&] {
        // Exit hooks run after the pool stopped taking work.
        auto f = pool.commit(0, [] {});
        std::lock_guard<std::mutex> l(lock);
        validFromExitHook.push_back(f.valid());
    });
    pool.run();
    pool.stop();
    EXPECT_EQ(validFromExitHook, (std::vector<bool>{false, false}));
    EXPECT_FALSE(pool.commit(0, [] { return 1; }).valid());
    EXPECT_EQ(pool.getQueuedCount(), 0);
}

TEST(ThreadPoolTest, StartAndExitHooksRunOncePerWorker) {
    std::atomic<int> started{0}, exited{0};
    {
        ThreadPool pool(4);
        pool.registerToEachThread([&started](int add) { started += add; }, 1);
        pool.unregisterToEachThread([&exited] { ++exited; });
        pool.run();
        // Every worker runs its start hook before taking a task; four blocked
        // tasks therefore prove four started workers.
        std::mutex m;
        std::condition_variable cv;
        int inside = 0;
        bool go = false;
        std::vector<std::future<void>> fs;
        for (int i = 0; i < 4; ++i) {
            fs.push_back(pool.commit(0, [&] {
                std::unique_lock<std::mutex> l(m);
                ++inside;
                cv.notify_all();
                cv.wait(l, [&] { return go; });
            }));
        }
        {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [&] { return inside == 4; });
            EXPECT_EQ(pool.getIdleCount(), 0);
            go = true;
            cv.notify_all();
        }
        for (auto& f : fs) f.get();
        EXPECT_EQ(started.load(), 4);
    }
    EXPECT_EQ(exited.load(), 4);
}

TEST(ThreadPoolTest, ManyProducersEveryTaskRunsOnce) {
    ThreadPool pool(4);
    pool.run();
    std::atomic<int> sum{0};
    std::vector<std::thread> producers;
    std::vector<std::vector<std::future<void>>> futures(4);
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 1; i <= 250; ++i) futures[p].push_back(pool.commit(p, [&sum, i] { sum += i; }));
        });
    }
    for (auto& t : producers) t.join();
    for (auto& v : futures)
        for (auto& f : v) f.get();
    EXPECT_EQ(sum.load(), 4 * 250 * 251 / 2);
}
