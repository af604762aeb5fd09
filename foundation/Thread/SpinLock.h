#pragma once
// A short spin lock for holds of a few dozen instructions: taking it is one
// atomic exchange and freeing it a plain release store, where a mutex costs
// two atomic operations and two calls.  A waiter yields after a short spin,
// so a holder that lost its core is not starved.  Meets BasicLockable
// (std::lock_guard works).

#include <atomic>
#include <thread>

namespace LustrinEngine {

class SpinLock {
public:
    void lock() {
        for (int spins = 0; m_held.exchange(true, std::memory_order_acquire); ++spins) {
            while (m_held.load(std::memory_order_relaxed)) {
                if (++spins > 64) std::this_thread::yield();
            }
        }
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

}  // namespace LustrinEngine
