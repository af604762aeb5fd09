#pragma once
// A classic worker pool: threads that spin briefly, then sleep, and take
// shrinking chunks of a posted job's range.
//
// Design rules:
//  - The network's parallel loops use ParallelFor and the global queue; the
//    pool is an alternative a network may own.  One job runs at a time
//    (run() holds the pool mutex); run() returns when every index ran once.
//  - A worker's job slot and has-job and stop flags change only under the
//    worker's mutex; a job's position and counters are atomic; completion is
//    announced under the pool's completion mutex with a broadcast.
//  - Shrinking the pool stops and joins the removed workers.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "inference/core/ParallelFor.h"

namespace brevalto {

class ThreadPool;

struct ParallelJob {
    ParallelJob(ThreadPool& p, const ThreadLoopBody& b, const Range& r, int stripes)
        : pool(p), body(&b), range(r), nstripes(stripes) {}

    ThreadPool& pool;
    const ThreadLoopBody* body;
    Range range;
    int nstripes;
    // Kept on separate cache lines: every worker hammers them.
    alignas(64) std::atomic<int64_t> current{0};  // indices handed out, from range.start (64 bits: no wrap past the end)
    alignas(64) std::atomic<int32_t> active_thread_count{0};
    alignas(64) std::atomic<int32_t> completed_thread_count{0};
    alignas(64) std::atomic<bool> is_completed{false};
};

class WorkerThread {
public:
    WorkerThread(ThreadPool& pool, unsigned id);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    static void* thread_loop_wrapper(void* self);
    void thread_body();

    ThreadPool& pool;
    const unsigned id;
    pthread_t posix_thread{};
    bool is_created = false;
    std::atomic<bool> stop_thread{false};
    std::atomic<bool> has_wake_signal{false};
    std::shared_ptr<ParallelJob> job;
    pthread_mutex_t mutex;
    bool isActive = true;
    pthread_cond_t cond_thread_wake;

private:
    bool mutex_ok_ = false;
    bool cond_ok_ = false;
};

class ThreadPool {
public:
    // threads 0: one per hardware thread.
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void setNumOfThreads(unsigned n);
    unsigned getNumOfThreads();
    // Posts the loop to every worker and waits until it ran; inline when the
    // pool has no workers.
    void run(const ThreadLoopBody& body, const Range& range, int nstripes = -1);

    // Resizes the worker list; called with the pool mutex held.
    void reconfigure_(unsigned n);

    unsigned num_threads = 0;
    pthread_mutex_t mutex;
    pthread_mutex_t mutex_notify;
    pthread_cond_t job_complete;
    std::vector<std::shared_ptr<WorkerThread>> threads;
    std::shared_ptr<ParallelJob> job;
};

}  // namespace brevalto
