#pragma once
// Whether an algorithm wrapper's queued task has not finished yet, shared by
// the wrapper and the task (so it outlives a wrapper destroyed while the
// worker still runs).  The frame thread waits on it with a deadline instead
// of polling; work that must follow the task (freeing what it still uses)
// is handed to it and runs on the task's thread when it ends.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace VQE {

class InFlightFlag {
public:
    bool load() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_busy;
    }
    void store(bool busy) {
        std::vector<std::function<void()>> after;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_busy = busy;
            if (busy) return;
            after.swap(m_afterTask);
        }
        m_idle.notify_all();
        for (auto& fn : after) fn();
    }
    // True once no task is in flight; false when the deadline came first.
    bool waitIdle(std::chrono::milliseconds deadline) const {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_idle.wait_for(lock, deadline, [this] { return !m_busy; });
    }
    // Runs fn now when no task is in flight, else when the task ends.
    void whenIdle(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_busy) {
                m_afterTask.push_back(std::move(fn));
                return;
            }
        }
        fn();
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_idle;
    bool m_busy = false;
    std::vector<std::function<void()>> m_afterTask;
};

}  // namespace VQE
