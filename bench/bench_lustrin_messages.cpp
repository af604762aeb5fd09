// The scene engine's API-message mode: 10,000 asynchronous calls and one
// rendezvous through an engine handle's message thread, against the same
// count of std::functions through a mutex-and-condition queue to one
// std::thread and one wait for it (ours_per_queue below 2 is the goal).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "bench/BenchTiming.h"
#include "effect/Features/LustrinEngine/ltx_effect_api.h"

namespace {

constexpr int kPosts = 10000;

// The peer: one worker thread draining a locked queue of callables.
class PlainQueue {
public:
    PlainQueue() : m_thread([this] { loop(); }) {}
    ~PlainQueue() {
        post(nullptr);
        m_thread.join();
    }
    void post(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(fn));
        }
        m_signal.notify_one();
    }
    // Returns once everything queued before has run.
    void rendezvous() {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        post([&] {
            std::lock_guard<std::mutex> lock(m);
            done = true;
            cv.notify_one();
        });
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done; });
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_signal.wait(lock, [this] { return !m_queue.empty(); });
                fn = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (!fn) return;
            fn();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::deque<std::function<void()>> m_queue;
    std::thread m_thread;
};

int g_orientation = 0;

void BM_MessagesVsPlainQueue(benchmark::State& state) {
    lustrinef_effect_set_api_message_enabled(true);
    lustrinef_effect_handle_t engine = nullptr;
    if (lustrinef_effect_create(&engine, nullptr, nullptr, 64, 64, false, nullptr) != 0 ||
        lustrinef_effect_init(engine, 0, 0, "", "", 0) != 0) {
        state.SkipWithError("no engine");
        return;
    }
    PlainQueue queue;
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            for (int i = 0; i < kPosts; ++i) lustrinef_effect_set_device_orientation(engine, i & 3);
            lustrinef_effect_update(engine, [] {});
        },
        [&] {
            for (int i = 0; i < kPosts; ++i) queue.post([i] { g_orientation = i & 3; });
            queue.rendezvous();
        });
    lustrinef_effect_destroy(engine);
    state.counters["ours_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["queue_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ours_per_queue"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_MessagesVsPlainQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
