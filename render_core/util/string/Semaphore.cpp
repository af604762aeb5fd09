#include "render_core/util/string/Semaphore.h"

namespace VRC {

void Semaphore::wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_count-- > 0) return;
    // A spurious wake-up finds no wake-up handed over and waits again.
    m_cond.wait(lock, [this] { return m_wakeups > 0; });
    --m_wakeups;
}

void Semaphore::signal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count++ < 0) {
        ++m_wakeups;
        m_cond.notify_one();
    }
}

int Semaphore::count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

}  // namespace VRC
