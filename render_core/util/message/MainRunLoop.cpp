#include "render_core/util/message/MainRunLoop.h"

#include "foundation/log/VQELog.h"

namespace VRC {

MainRunLoop& MainRunLoop::instance() {
    static MainRunLoop* loop = new MainRunLoop;  // lives for the process
    return *loop;
}

void MainRunLoop::bindCurrentThread() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_mainThread = std::this_thread::get_id();
    m_bound = true;
}

void MainRunLoop::unbindThread() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bound = false;
    m_mainThread = std::thread::id();
}

bool MainRunLoop::isMainThread() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bound && m_mainThread == std::this_thread::get_id();
}

bool MainRunLoop::claimMainThread() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bound) {
        m_mainThread = std::this_thread::get_id();
        m_bound = true;
    }
    return m_mainThread == std::this_thread::get_id();
}

void MainRunLoop::post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(std::move(work));
    m_posted.notify_all();
}

int MainRunLoop::pump() {
    if (!claimMainThread()) {
        VQE_LOGE("MainRunLoop::pump called off the main thread");
        return -1;
    }
    // Only what is queued now: work that posts more work cannot keep one pump busy forever.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        batch.swap(m_queue);
    }
    int count = 0;
    for (auto& work : batch) {
        work();
        ++count;
    }
    return count;
}

int MainRunLoop::pumpFor(std::chrono::milliseconds maxWait) {
    if (!claimMainThread()) {
        VQE_LOGE("MainRunLoop::pumpFor called off the main thread");
        return -1;
    }
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_posted.wait_for(lock, maxWait, [&] { return !m_queue.empty(); });
    }
    return pump();
}

size_t MainRunLoop::pendingCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

}  // namespace VRC
