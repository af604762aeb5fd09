#include "inference/core/ThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace brevalto {

namespace {

constexpr int kSpinIterations = 2000;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

WorkerThread::WorkerThread(ThreadPool& p, unsigned index) : pool(p), id(index) {
    mutex_ok_ = pthread_mutex_init(&mutex, nullptr) == 0;
    cond_ok_ = pthread_cond_init(&cond_thread_wake, nullptr) == 0;
    if (mutex_ok_ && cond_ok_) is_created = pthread_create(&posix_thread, nullptr, thread_loop_wrapper, this) == 0;
}

WorkerThread::~WorkerThread() {
    if (is_created) {
        if (!stop_thread.load()) {
            pthread_mutex_lock(&mutex);
            stop_thread.store(true);
            has_wake_signal.store(true);
            pthread_mutex_unlock(&mutex);
            pthread_cond_signal(&cond_thread_wake);
        }
        pthread_join(posix_thread, nullptr);
    }
    if (cond_ok_) pthread_cond_destroy(&cond_thread_wake);
    if (mutex_ok_) pthread_mutex_destroy(&mutex);
    job.reset();
}

void* WorkerThread::thread_loop_wrapper(void* self) {
    static_cast<WorkerThread*>(self)->thread_body();
    return nullptr;
}

void WorkerThread::thread_body() {
    while (!stop_thread.load()) {
        // Spin a little first: jobs of one network come in quick succession.
        for (int i = 0; i < kSpinIterations && !has_wake_signal.load(); ++i) {
            if (i < 16 || (i & 1)) {
                for (int k = 0; k < 16; ++k) CpuRelax();
            } else {
                sched_yield();
            }
        }
        pthread_mutex_lock(&mutex);
        while (!has_wake_signal.load()) {
            isActive = false;
            pthread_cond_wait(&cond_thread_wake, &mutex);
            isActive = true;
        }
        std::shared_ptr<ParallelJob> j = std::move(job);
        job.reset();
        has_wake_signal.store(false);
        pthread_mutex_unlock(&mutex);

        if (!j || stop_thread.load()) continue;
        const int64_t len = static_cast<int64_t>(j->range.end) - j->range.start;
        if (j->current.load() >= len) continue;

        j->active_thread_count.fetch_add(1);
        const unsigned t = pool.num_threads;
        const unsigned tasks =
            std::min(std::max(std::min(4u * t, 100u), 2u * t), static_cast<unsigned>(j->nstripes));
        auto stepFrom = [&](int64_t position) {
            return tasks == 0 ? int64_t{1} : std::max<int64_t>(1, (len - position) / tasks);
        };
        int64_t step = stepFrom(j->current.load());
        for (;;) {
            const int64_t old = j->current.fetch_add(step);
            if (old >= len) break;
            (*j->body)(Range(static_cast<int>(j->range.start + old),
                             static_cast<int>(j->range.start + std::min(old + step, len))));
            step = stepFrom(old + step);
        }
        const int32_t done = j->completed_thread_count.fetch_add(1) + 1;
        if (done == j->active_thread_count.load()) {
            const bool was_completed = j->is_completed.exchange(true);
            j.reset();
            if (!was_completed) {
                pthread_mutex_lock(&pool.mutex_notify);
                pthread_mutex_unlock(&pool.mutex_notify);
                pthread_cond_broadcast(&pool.job_complete);
            }
        }
    }
}

ThreadPool::ThreadPool(unsigned n) {
    pthread_mutex_init(&mutex, nullptr);
    pthread_mutex_init(&mutex_notify, nullptr);
    pthread_cond_init(&job_complete, nullptr);
    if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
    setNumOfThreads(n);
}

ThreadPool::~ThreadPool() {
    if (!threads.empty()) {
        pthread_mutex_lock(&mutex);
        reconfigure_(0);
        pthread_mutex_unlock(&mutex);
    }
    pthread_cond_destroy(&job_complete);
    pthread_mutex_destroy(&mutex_notify);
    pthread_mutex_destroy(&mutex);
    job.reset();
    threads.clear();
}

void ThreadPool::setNumOfThreads(unsigned n) {
    pthread_mutex_lock(&mutex);
    reconfigure_(n);
    pthread_mutex_unlock(&mutex);
}

unsigned ThreadPool::getNumOfThreads() {
    pthread_mutex_lock(&mutex);
    const unsigned n = num_threads;
    pthread_mutex_unlock(&mutex);
    return n;
}

void ThreadPool::reconfigure_(unsigned n) {
    if (n == threads.size()) return;
    if (n < threads.size()) {
        for (size_t i = n; i < threads.size(); ++i) {
            WorkerThread& w = *threads[i];
            pthread_mutex_lock(&w.mutex);
            w.stop_thread.store(true);
            w.has_wake_signal.store(true);
            pthread_mutex_unlock(&w.mutex);
            pthread_cond_broadcast(&w.cond_thread_wake);
        }
        std::vector<std::shared_ptr<WorkerThread>> leaving(threads.begin() + n, threads.end());
        threads.resize(n);
        num_threads = n;
        leaving.clear();  // joins them
        return;
    }
    for (unsigned i = static_cast<unsigned>(threads.size()); i < n; ++i) {
        auto w = std::make_shared<WorkerThread>(*this, i);
        if (w->is_created) threads.push_back(std::move(w));
    }
    num_threads = static_cast<unsigned>(threads.size());
}

void ThreadPool::run(const ThreadLoopBody& body, const Range& range, int nstripes) {
    const int64_t len = static_cast<int64_t>(range.end) - range.start;
    if (len <= 0) return;
    pthread_mutex_lock(&mutex);
    if (threads.empty()) {
        pthread_mutex_unlock(&mutex);
        body(range);
        return;
    }
    auto j = std::make_shared<ParallelJob>(*this, body, range, nstripes);
    job = j;
    for (auto& w : threads) {
        pthread_mutex_lock(&w->mutex);
        w->job = j;
        w->has_wake_signal.store(true);
        pthread_mutex_unlock(&w->mutex);
        pthread_cond_signal(&w->cond_thread_wake);
    }
    pthread_mutex_lock(&mutex_notify);
    while (!j->is_completed.load()) pthread_cond_wait(&job_complete, &mutex_notify);
    pthread_mutex_unlock(&mutex_notify);
    job.reset();
    pthread_mutex_unlock(&mutex);
}

}  // namespace brevalto
