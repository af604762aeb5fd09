#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "render_core/util/string/Semaphore.h"

namespace {

// Yields until the semaphore reports the given count (waiters are negative).
void waitForCount(const VRC::Semaphore& sem, int count) {
    while (sem.count() != count) std::this_thread::yield();
}

}  // namespace

TEST(Semaphore, SignalBeforeWaitReturnsAtOnce) {
    VRC::Semaphore sem;
    sem.signal();
    sem.signal();
    sem.wait();
    sem.wait();
    EXPECT_EQ(sem.count(), 0);
}

TEST(Semaphore, OneSignalWakesExactlyOneOfTwoWaiters) {
    VRC::Semaphore sem;
    std::mutex m;
    std::condition_variable cv;
    int finished = 0;
    auto waiter = [&] {
        sem.wait();
        std::lock_guard<std::mutex> lock(m);
        ++finished;
        cv.notify_all();
    };
    std::thread a(waiter), b(waiter);
    waitForCount(sem, -2);

    sem.signal();
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return finished >= 1; });
        EXPECT_EQ(finished, 1);
    }
    // The other waiter is still blocked and still counted.
    EXPECT_EQ(sem.count(), -1);

    sem.signal();
    a.join();
    b.join();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(sem.count(), 0);
}

TEST(Semaphore, ProducerConsumerLosesNoSignal) {
    VRC::Semaphore sem;
    constexpr int kItems = 10000;
    std::atomic<int> consumed{0};
    std::thread consumer([&] {
        for (int i = 0; i < kItems; ++i) {
            sem.wait();
            consumed.fetch_add(1);
        }
    });
    for (int i = 0; i < kItems; ++i) sem.signal();
    consumer.join();
    EXPECT_EQ(consumed.load(), kItems);
    EXPECT_EQ(sem.count(), 0);
}
