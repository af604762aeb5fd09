#pragma once
// The worker pool a network owns: its parallel loops run on these workers
// and on the calling thread.
//
// Design rules:
//  - One operation is one job: the caller publishes it once (one atomic
//    store), cut into a fixed number of pieces; workers and the caller claim
//    pieces with a compare-and-swap on one word that carries the job's
//    generation, its piece count and the next piece, so a worker that comes
//    late can never claim a piece of a later job.  run() returns when every
//    piece ran exactly once; the caller takes pieces itself, so it waits
//    only for pieces a worker has started.
//  - Idle workers spin for a short while (the loops of one network come in
//    quick succession), then sleep on the pool's condition; a job wakes only
//    as many sleepers as it has pieces beyond the caller's.
//  - A job allocates nothing.  One job runs at a time (run() holds the pool
//    mutex); a loop started inside a piece runs inline on that thread.
//  - Shrinking the pool stops and joins the removed workers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "inference/core/ParallelFor.h"

namespace brevalto {

class ThreadPool;

// The pool's one job record, reused by every job.  body and range are
// written by the caller before it publishes the claim word and read by a
// thread only after it claimed a piece of that generation.
struct ParallelJob {
    const ThreadLoopBody* body = nullptr;
    Range range;
    // Kept on separate cache lines: every worker hammers them.
    // generation << 32 | pieces << 16 | next piece.
    alignas(64) std::atomic<uint64_t> claim{0};
    alignas(64) std::atomic<int32_t> done{0};
};

class WorkerThread {
public:
    WorkerThread(ThreadPool& pool, unsigned id);
    ~WorkerThread();  // stops and joins the thread
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs the jobs published after generation seen until stopped.
    void thread_body(uint32_t seen);

    ThreadPool& pool;
    const unsigned id;
    bool is_created = false;
    std::atomic<bool> stop_thread{false};

private:
    std::thread thread_;
};

class ThreadPool {
public:
    // The most pieces one job is cut into.
    static constexpr int kMaxPieces = 4096;

    // threads 0: one per hardware thread.
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void setNumOfThreads(unsigned n);
    unsigned getNumOfThreads();
    // Runs the body over the range cut into min(nstripes, workers + 1)
    // pieces (nstripes below 1 or above the length: one per index, so as
    // many pieces as threads); inline when the pool has no workers.
    void run(const ThreadLoopBody& body, const Range& range, int nstripes = -1);
    // Calls the body once per piece: piece k of P covers
    // [start + k * len / P, start + (k + 1) * len / P).  pieces is clamped to
    // [1, min(len, kMaxPieces)]; below 2, or inside another job's piece, one
    // inline call with the whole range.
    void runPieces(const ThreadLoopBody& body, const Range& range, int pieces);

    // True on a thread that is running a piece of some pool's job.
    static bool InsidePiece();

    std::vector<std::shared_ptr<WorkerThread>> threads;

private:
    friend class WorkerThread;

    void reconfigure_(unsigned n);
    // Claims and runs pieces of generation gen until none is left.
    void RunClaimed(uint32_t gen);
    // Waits until the claim word carries a generation other than seen, or
    // the worker must stop; returns the new generation.
    uint32_t AwaitJob(uint32_t seen, const WorkerThread& w);

    std::mutex mutex_;  // one job and one resize at a time
    std::mutex sleep_mutex_;
    std::condition_variable wake_;
    alignas(64) std::atomic<int32_t> sleepers_{0};
    uint32_t generation_ = 0;  // the last published generation, under mutex_ (resizes hold it too)
    ParallelJob job_;
};

}  // namespace brevalto
