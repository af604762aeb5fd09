#pragma once
// A fixed set of worker threads fed from one FIFO task queue.
//
// Tasks carry an int tag so that queued work of one kind can be dropped with
// clearTask().  Workers are PThreads with a 1 MiB stack; start and exit hooks
// must be registered before the workers start.  Stopping (stop() or the
// destructor) wakes and joins every worker; tasks still queued never run and
// their futures report a broken promise.  commit() on a stopped pool returns
// an invalid future.  The pool must not be stopped from one of its own workers.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Thread/LETask.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/ThreadWrapper.h"

namespace LustrinEngine {

class ThreadPool : public RefBase {
public:
    static constexpr int kMaxRunThreads = 15;
    static constexpr int kWorkerStackSize = 1048576;

    explicit ThreadPool(int threadCount);
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Adds min(thread count, 15) workers.
    void run();
    // Adds n more workers (no cap).
    void AddThread(int n);
    // Stops accepting work, wakes and joins every worker, drops queued tasks.
    void stop();

    template <class F, class... Args>
    auto commit(int tag, F&& f, Args&&... args)
        -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
        using R = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
        if (!m_running.load(std::memory_order_acquire)) return std::future<R>();
        auto job = std::make_shared<std::packaged_task<R()>>(
            [fn = std::forward<F>(f), tup = std::make_tuple(std::forward<Args>(args)...)]() mutable -> R {
                return std::apply(fn, tup);
            });
        std::future<R> result = job->get_future();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Checked again under the lock: stop() drains the queue under it.
            if (!m_running.load(std::memory_order_acquire)) return std::future<R>();
            m_tasks.push_back(LETask{[job] { (*job)(); }, tag});
        }
        m_taskSignal.notify_one();
        return result;
    }

    void clearAllTask();
    void clearTask(int tag);

    template <class F, class... Args>
    void registerToEachThread(F&& f, Args&&... args) {
        m_startHooks.push_back(bindHook(std::forward<F>(f), std::forward<Args>(args)...));
    }
    template <class F, class... Args>
    void unregisterToEachThread(F&& f, Args&&... args) {
        m_exitHooks.push_back(bindHook(std::forward<F>(f), std::forward<Args>(args)...));
    }

    int getThreadCount() const;       // workers created so far
    int getIdleCount() const { return m_idle.load(std::memory_order_acquire); }
    int getQueuedCount() const;
    int requestedThreadCount() const { return m_threadCount; }
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

private:
    template <class F, class... Args>
    static std::function<void()> bindHook(F&& f, Args&&... args) {
        return [fn = std::forward<F>(f), tup = std::make_tuple(std::forward<Args>(args)...)]() mutable {
            std::apply(fn, tup);
        };
    }
    void workerLoop();

    std::vector<std::unique_ptr<ThreadWrapper>> m_threads;
    mutable std::mutex m_threadsLock;
    std::deque<LETask> m_tasks;
    std::vector<std::function<void()>> m_startHooks;
    std::vector<std::function<void()>> m_exitHooks;
    mutable std::mutex m_lock;
    std::condition_variable m_taskSignal;
    std::atomic<bool> m_running{true};
    std::atomic<int> m_idle{0};
    int m_threadCount;
};

}  // namespace LustrinEngine
