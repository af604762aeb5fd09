#include "platform/dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::dispatch {

struct dispatch_queue_s {};

namespace {

// True while the thread runs an iteration: nested applies run inline.
thread_local bool t_inside_iteration = false;

struct Apply {
    size_t iterations = 0;
    void* context = nullptr;
    dispatch_function_apply_t work = nullptr;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    int workers_inside = 0;  // guarded by the queue's mutex
};

class GlobalQueue {
public:
    GlobalQueue() {
        const size_t n = std::max(1u, std::thread::hardware_concurrency());
        workers_.reserve(n);
        for (size_t i = 0; i < n; ++i) workers_.emplace_back([this] { WorkerLoop(); });
    }

    size_t workerCount() const { return workers_.size(); }

    void Run(size_t iterations, void* context, dispatch_function_apply_t work) {
        Apply job;
        job.iterations = iterations;
        job.context = context;
        job.work = work;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(&job);
        }
        // One worker per iteration beyond the caller's: the others sleep on.
        for (size_t i = 1; i < iterations && i <= workers_.size(); ++i) work_ready_.notify_one();
        RunIterations(job);
        std::unique_lock<std::mutex> lock(mutex_);
        Retire(&job);
        // The job lives on this stack: wait until every worker has left it.
        job_done_.wait(lock, [&] { return job.workers_inside == 0 && job.done.load() == iterations; });
    }

private:
    static void RunIterations(Apply& job) {
        const bool was_inside = t_inside_iteration;
        t_inside_iteration = true;
        for (size_t i = job.next.fetch_add(1); i < job.iterations; i = job.next.fetch_add(1)) {
            job.work(job.context, i);
            job.done.fetch_add(1);
        }
        t_inside_iteration = was_inside;
    }

    // Drops a job whose iterations are all handed out from the pending list.
    void Retire(Apply* job) {
        auto it = std::find(pending_.begin(), pending_.end(), job);
        if (it != pending_.end()) pending_.erase(it);
    }

    void WorkerLoop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_ready_.wait(lock, [&] { return !pending_.empty(); });
            Apply* job = pending_.front();
            ++job->workers_inside;
            lock.unlock();
            RunIterations(*job);
            lock.lock();
            Retire(job);
            --job->workers_inside;
            job_done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_;
    std::deque<Apply*> pending_;
    std::vector<std::thread> workers_;
};

GlobalQueue& queue() {
    // Never destroyed: workers may be waiting when the process exits.
    static GlobalQueue* q = new GlobalQueue;
    return *q;
}

dispatch_queue_s g_global_queue;

}  // namespace

dispatch_queue_t dispatch_get_global_queue(long, unsigned long) { return &g_global_queue; }

size_t dispatch_worker_count() { return queue().workerCount(); }

void dispatch_apply_f(size_t iterations, dispatch_queue_t, void* context, dispatch_function_apply_t work) {
    if (iterations == 0 || !work) return;
    if (iterations == 1 || t_inside_iteration) {
        const bool was_inside = t_inside_iteration;
        t_inside_iteration = true;
        for (size_t i = 0; i < iterations; ++i) work(context, i);
        t_inside_iteration = was_inside;
        return;
    }
    queue().Run(iterations, context, work);
}

}  // namespace platform::dispatch
