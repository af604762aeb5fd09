#pragma once
// Counting semaphore: signal() makes one wake-up available, wait() blocks until
// one is available and consumes it.  A negative count is the number of threads
// blocked in wait().  No thread may be waiting when the semaphore is destroyed.

#include <condition_variable>
#include <mutex>

namespace VRC {

class Semaphore {
public:
    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void wait();
    void signal();

    // Current count (negative: that many waiters); for diagnostics and tests.
    int count() const;

private:
    int m_count = 0;
    // Wake-ups handed to blocked waiters and not yet taken; lets a waiter tell
    // a real signal from a spurious wake-up of the condition variable.
    int m_wakeups = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
};

}  // namespace VRC
