#include "inference/core/ThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace brevalto {

namespace {

// How long an idle worker keeps watching for the next job before it sleeps:
// long enough to bridge the gaps between the split loops of one forward pass
// (a loop handed to a watching worker costs about a microsecond, one handed to
// a sleeping worker a wake-up), short enough that a spinning worker does not
// take long turns from other threads on a busy machine, this network's
// caller among them, nor keep a core busy between frames.
constexpr auto kSpinTime = std::chrono::microseconds(50);

thread_local bool t_inside_piece = false;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

constexpr uint64_t Word(uint32_t gen, uint32_t pieces, uint32_t next) {
    return uint64_t{gen} << 32 | uint64_t{pieces} << 16 | next;
}
constexpr uint32_t GenOf(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
constexpr uint32_t PiecesOf(uint64_t w) { return static_cast<uint32_t>(w >> 16) & 0xffffu; }
constexpr uint32_t NextOf(uint64_t w) { return static_cast<uint32_t>(w) & 0xffffu; }

static_assert(ThreadPool::kMaxPieces < 0xffff, "pieces and the next piece share 16-bit fields");

}  // namespace

WorkerThread::WorkerThread(ThreadPool& p, unsigned index) : pool(p), id(index) {
    try {
        // The generation published before this worker existed is not its job;
        // read here, not on the new thread, which may start after a later one.
        const uint32_t seen = p.generation_;
        thread_ = std::thread([this, seen] { thread_body(seen); });
        is_created = true;
    } catch (const std::system_error&) {
        is_created = false;
    }
}

WorkerThread::~WorkerThread() {
    if (!is_created) return;
    {
        std::lock_guard<std::mutex> lock(pool.sleep_mutex_);
        stop_thread.store(true);
    }
    pool.wake_.notify_all();
    thread_.join();
}

void WorkerThread::thread_body(uint32_t seen) {
    t_inside_piece = true;  // a loop inside a piece runs inline
    for (;;) {
        seen = pool.AwaitJob(seen, *this);
        if (stop_thread.load()) return;
        pool.RunClaimed(seen);
    }
}

uint32_t ThreadPool::AwaitJob(uint32_t seen, const WorkerThread& w) {
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (int i = 1;; ++i) {
        const uint32_t gen = GenOf(job_.claim.load(std::memory_order_acquire));
        if (gen != seen || w.stop_thread.load(std::memory_order_relaxed)) return gen;
        CpuRelax();
        if ((i & 63) == 0 && std::chrono::steady_clock::now() > until) break;
    }
    std::unique_lock<std::mutex> lock(sleep_mutex_);
    // Counted before the last look at the word: a caller that publishes after
    // this look sees the sleeper and wakes it under this mutex.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    uint32_t gen;
    while ((gen = GenOf(job_.claim.load(std::memory_order_seq_cst))) == seen && !w.stop_thread.load())
        wake_.wait(lock);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    return gen;
}

void ThreadPool::RunClaimed(uint32_t gen) {
    uint64_t w = job_.claim.load(std::memory_order_acquire);
    for (;;) {
        if (GenOf(w) != gen || NextOf(w) >= PiecesOf(w)) return;
        if (!job_.claim.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // The claimed piece is not done, so the job's fields stay this job's.
        const uint64_t len = static_cast<uint64_t>(static_cast<int64_t>(job_.range.end) - job_.range.start);
        const uint64_t pieces = PiecesOf(w), k = NextOf(w);
        const int begin = static_cast<int>(job_.range.start + static_cast<int64_t>(k * len / pieces));
        const int end = k + 1 == pieces ? job_.range.end
                                        : static_cast<int>(job_.range.start + static_cast<int64_t>((k + 1) * len / pieces));
        (*job_.body)(Range(begin, end));
        job_.done.fetch_add(1, std::memory_order_release);
        w = job_.claim.load(std::memory_order_acquire);
    }
}

bool ThreadPool::InsidePiece() { return t_inside_piece; }

ThreadPool::ThreadPool(unsigned n) {
    if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
    setNumOfThreads(n);
}

ThreadPool::~ThreadPool() {
    std::lock_guard<std::mutex> lock(mutex_);
    reconfigure_(0);
}

void ThreadPool::setNumOfThreads(unsigned n) {
    std::lock_guard<std::mutex> lock(mutex_);
    reconfigure_(n);
}

unsigned ThreadPool::getNumOfThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<unsigned>(threads.size());
}

void ThreadPool::reconfigure_(unsigned n) {
    if (n == threads.size()) return;
    if (n < threads.size()) {
        std::vector<std::shared_ptr<WorkerThread>> leaving(threads.begin() + n, threads.end());
        threads.resize(n);
        leaving.clear();  // their destructors stop and join them
        return;
    }
    for (unsigned i = static_cast<unsigned>(threads.size()); i < n; ++i) {
        auto w = std::make_shared<WorkerThread>(*this, i);
        if (w->is_created) threads.push_back(std::move(w));
    }
}

void ThreadPool::run(const ThreadLoopBody& body, const Range& range, int nstripes) {
    const int64_t len = static_cast<int64_t>(range.end) - range.start;
    if (len <= 0) return;
    const int64_t stripes = (nstripes >= 1 && nstripes <= len) ? nstripes : len;
    runPieces(body, range, static_cast<int>(std::min<int64_t>(stripes, static_cast<int64_t>(threads.size()) + 1)));
}

void ThreadPool::runPieces(const ThreadLoopBody& body, const Range& range, int pieces) {
    const int64_t len = static_cast<int64_t>(range.end) - range.start;
    if (len <= 0) return;
    pieces = static_cast<int>(std::min<int64_t>({static_cast<int64_t>(pieces), len, int64_t{kMaxPieces}}));
    if (pieces < 2 || t_inside_piece) {
        body(range);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (threads.empty()) {
        lock.unlock();
        body(range);
        return;
    }
    job_.body = &body;
    job_.range = range;
    job_.done.store(0, std::memory_order_relaxed);
    const uint32_t gen = ++generation_;
    job_.claim.store(Word(gen, static_cast<uint32_t>(pieces), 0), std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard<std::mutex> sleep(sleep_mutex_); }
        const int wanted = std::min(pieces - 1, static_cast<int>(threads.size()));
        for (int i = 0; i < wanted; ++i) wake_.notify_one();
    }
    t_inside_piece = true;
    RunClaimed(gen);
    t_inside_piece = false;
    // Only pieces a worker has started are left: their ends are near.
    for (int i = 1; job_.done.load(std::memory_order_acquire) < pieces; ++i) {
        if (i < 4096) {
            CpuRelax();
        } else {
            sched_yield();
        }
    }
}

}  // namespace brevalto
