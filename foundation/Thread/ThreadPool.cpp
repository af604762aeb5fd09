#include "foundation/Thread/ThreadPool.h"

#include <algorithm>

#include "foundation/Thread/ThreadFactory.h"

namespace LustrinEngine {

ThreadPool::ThreadPool(int threadCount) : m_threadCount(threadCount) {}

ThreadPool::~ThreadPool() { stop(); }

void ThreadPool::run() { AddThread(std::min(m_threadCount, kMaxRunThreads)); }

void ThreadPool::AddThread(int n) {
    std::lock_guard<std::mutex> guard(m_threadsLock);
    for (int i = 0; i < n; ++i) {
        if (!m_running.load(std::memory_order_acquire)) return;
        m_idle.fetch_add(1, std::memory_order_acq_rel);
        std::unique_ptr<ThreadWrapper> worker(
            ThreadFactory::createPThread(kWorkerStackSize, &ThreadPool::workerLoop, this));
        worker->start();
        if (!worker->joinable()) {
            m_idle.fetch_sub(1, std::memory_order_acq_rel);  // creation failed (logged)
            continue;
        }
        m_threads.push_back(std::move(worker));
    }
}

void ThreadPool::stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_running.store(false, std::memory_order_release);
    }
    m_taskSignal.notify_all();
    std::vector<std::unique_ptr<ThreadWrapper>> threads;
    {
        std::lock_guard<std::mutex> guard(m_threadsLock);
        threads.swap(m_threads);
    }
    for (auto& worker : threads) {
        if (worker->joinable()) worker->join();
    }
    threads.clear();
    // Dropping the packaged tasks breaks their promises.
    std::deque<LETask> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        dropped.swap(m_tasks);
    }
}

void ThreadPool::clearAllTask() {
    std::deque<LETask> dropped;
    std::lock_guard<std::mutex> lock(m_lock);
    dropped.swap(m_tasks);
}

void ThreadPool::clearTask(int tag) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(),
                                 [tag](const LETask& t) { return t.tag == tag; }),
                  m_tasks.end());
}

int ThreadPool::getThreadCount() const {
    std::lock_guard<std::mutex> guard(m_threadsLock);
    return static_cast<int>(m_threads.size());
}

int ThreadPool::getQueuedCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_tasks.size());
}

void ThreadPool::workerLoop() {
    for (auto& hook : m_startHooks) hook();
    while (m_running.load(std::memory_order_acquire)) {
        LETask task;
        bool have = false;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_taskSignal.wait(lock, [this] {
                return !m_running.load(std::memory_order_acquire) || !m_tasks.empty();
            });
            if (m_running.load(std::memory_order_acquire) && !m_tasks.empty()) {
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
                have = true;
            }
        }
        if (have) {
            m_idle.fetch_sub(1, std::memory_order_acq_rel);
            task.func();
            m_idle.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    for (auto& hook : m_exitHooks) hook();
}

}  // namespace LustrinEngine
