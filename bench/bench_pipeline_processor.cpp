// The pipeline processor's frame loop: a detection stage of fixed busy work
// and a render of fixed busy work, serial and pipelined in the same run (the
// "speedup" counter is serial time over pipelined time); and the per-frame
// hand-off cost with a stage of no work against a bare two-thread
// condition-variable ping-pong (the "overhead" counter is ours over theirs).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/BenchTiming.h"
#include "effect/base/EffectProcessor.h"

namespace {

using Clock = std::chrono::steady_clock;

void busyFor(std::chrono::microseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
    }
}

class BusyStage : public VQE::StageFuncBase {
public:
    BusyStage(VQE::PipeFifo* finished, std::chrono::microseconds work) : StageFuncBase(finished), m_work(work) {}
    std::function<void()> createExecutable(VQE::Executor* executor, int number, void*,
                                           VQE::LustrinParams_t*) override {
        return [this, executor, number] {
            if (m_work.count() > 0) busyFor(m_work);
            deliver(executor, number);
        };
    }

private:
    std::chrono::microseconds m_work;
};

std::unique_ptr<VQE::EffectProcessor> makeProcessor(std::chrono::microseconds work) {
    return std::make_unique<VQE::EffectProcessor>(VQE::effect_processor_create_info{},
                                                  [work](VQE::PipeFifo* finished) {
                                                      return std::make_unique<BusyStage>(finished, work);
                                                  });
}

VQE::ProcessInfo frameOf(uint32_t n) {
    VQE::ProcessInfo frame;
    frame.taskValue = n;
    frame.textureCount = 1;
    return frame;
}

constexpr int kFrames = 20;
constexpr auto kStageWork = std::chrono::milliseconds(8);
constexpr auto kRenderWork = std::chrono::milliseconds(8);

void BM_FrameLoop(benchmark::State& state) {
    auto processor = makeProcessor(kStageWork);
    uint32_t n = 0;
    auto pipelined = [&] {
        for (int i = 0; i < kFrames; ++i) {
            processor->process(frameOf(++n));
            if (processor->getFrameData()) {
                busyFor(kRenderWork);
                processor->freeFrameData();
            }
        }
    };
    auto serial = [&] {
        for (int i = 0; i < kFrames; ++i) {
            busyFor(kStageWork);
            busyFor(kRenderWork);
        }
    };
    pipelined();  // warm-up: the pipelines are full from here on
    const bench::SideBySide t = bench::timeSideBySide(state, pipelined, serial);
    state.counters["speedup"] = t.theirs / t.ours;
    state.counters["pipelined_fps"] = kFrames * static_cast<double>(state.iterations()) / t.ours;
    state.counters["serial_fps"] = kFrames * static_cast<double>(state.iterations()) / t.theirs;
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FrameLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Two threads passing a token back and forth: one frame's hand-off there and back.
class PingPong {
public:
    PingPong()
        : m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              for (;;) {
                  m_cond.wait(lock, [&] { return m_sent != m_answered || m_stop; });
                  if (m_stop) return;
                  m_answered = m_sent;
                  m_cond.notify_all();
              }
          }) {}
    ~PingPong() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }
    void roundTrip() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_sent;
        m_cond.notify_all();
        m_cond.wait(lock, [&] { return m_answered == m_sent; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    uint64_t m_sent = 0;
    uint64_t m_answered = 0;
    bool m_stop = false;
    std::thread m_thread;
};

void BM_HandOff(benchmark::State& state) {
    auto processor = makeProcessor(std::chrono::microseconds(0));
    PingPong pingPong;
    constexpr int kBatch = 1000;
    uint32_t n = 0;
    auto ours = [&] {
        for (int i = 0; i < kBatch; ++i) {
            processor->process(frameOf(++n));
            if (processor->getFrameData()) processor->freeFrameData();
        }
    };
    auto theirs = [&] {
        for (int i = 0; i < kBatch; ++i) pingPong.roundTrip();
    };
    ours();
    theirs();
    const bench::SideBySide t = bench::timeSideBySide(state, ours, theirs);
    state.counters["overhead"] = t.ours / t.theirs;
    state.counters["ns_per_frame"] = 1e9 * t.ours / (kBatch * static_cast<double>(state.iterations()));
    state.counters["ns_per_round_trip"] = 1e9 * t.theirs / (kBatch * static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_HandOff)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
