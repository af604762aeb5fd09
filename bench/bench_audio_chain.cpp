// Cost of the audio processor chain's data path.
// - The synchronous core with no processor against a plain memcpy of the same
//   two planes (ours_per_memcpy: the chain's overhead over the copy it makes).
// - The threaded core with 512-frame mono packets: packets per second with
//   input and output kept flowing, and the round trip of one packet at a time
//   (the worker naps 120 us whenever its input ring is empty).
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "effect/AudioProcess/AudioProcess.h"
#include "effect/AudioProcess/tests/AudioChainTestSupport.h"

namespace {

using audio_test::borrowFloat;

void BM_SyncCoreVsMemcpy(benchmark::State& state) {
    constexpr int kFrames = 1024;
    std::vector<float> l(kFrames, 0.25f), r(kFrames, -0.25f), ol(kFrames), orr(kFrames), ml(kFrames), mr(kFrames);
    VQE::AudioProcess chain;
    chain.start(false);
    VQE::vqe_pcm_packet in, out;
    borrowFloat(in, l.data(), r.data(), kFrames);
    borrowFloat(out, ol.data(), orr.data(), kFrames);
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            chain.onDataIn(in);
            benchmark::DoNotOptimize(chain.getDataOut(out));
        },
        [&] {
            std::memcpy(ml.data(), l.data(), kFrames * sizeof(float));
            std::memcpy(mr.data(), r.data(), kFrames * sizeof(float));
            benchmark::DoNotOptimize(ml.data());
            benchmark::DoNotOptimize(mr.data());
        });
    state.counters["ours_ns"] = bench::msPerIteration(state, t.ours) * 1e6;
    state.counters["memcpy_ns"] = bench::msPerIteration(state, t.theirs) * 1e6;
    state.counters["ours_per_memcpy"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * static_cast<int64_t>(sizeof(float)));
}
BENCHMARK(BM_SyncCoreVsMemcpy)->UseManualTime()->MinTime(0.5);

constexpr int kMonoFrames = 512;

// Keeps the rings flowing: each iteration puts one packet in and takes every
// packet that is ready; the packets still in flight are drained at the end.
void BM_ThreadedCoreThroughput(benchmark::State& state) {
    std::vector<float> in(kMonoFrames, 0.5f), out(kMonoFrames);
    VQE::AudioProcess chain;
    chain.start(true);
    int64_t sent = 0, received = 0;
    const auto t0 = bench::Clock::now();
    for (auto _ : state) {
        VQE::vqe_pcm_packet p;
        borrowFloat(p, in.data(), nullptr, kMonoFrames);
        // Back pressure: with both rings full, take output before putting more.
        while (sent - received >= 200) {
            VQE::vqe_pcm_packet o;
            borrowFloat(o, out.data(), nullptr, kMonoFrames);
            if (chain.getDataOut(o)) ++received;
        }
        chain.onDataIn(p);
        ++sent;
        for (;;) {
            VQE::vqe_pcm_packet o;
            borrowFloat(o, out.data(), nullptr, kMonoFrames);
            if (!chain.getDataOut(o)) break;
            ++received;
        }
    }
    while (received < sent) {
        VQE::vqe_pcm_packet o;
        borrowFloat(o, out.data(), nullptr, kMonoFrames);
        if (chain.getDataOut(o))
            ++received;
        else
            std::this_thread::yield();
    }
    const double seconds = bench::secondsSince(t0);
    state.counters["packets_per_s"] = seconds > 0 ? static_cast<double>(received) / seconds : 0;
    state.SetItemsProcessed(received);
}
BENCHMARK(BM_ThreadedCoreThroughput)->MinTime(0.5)->UseRealTime();

// One packet at a time: in, then spin until it comes back out.
void BM_ThreadedCoreRoundTrip(benchmark::State& state) {
    std::vector<float> in(kMonoFrames, 0.5f), out(kMonoFrames);
    VQE::AudioProcess chain;
    chain.start(true);
    for (auto _ : state) {
        VQE::vqe_pcm_packet p, o;
        borrowFloat(p, in.data(), nullptr, kMonoFrames);
        borrowFloat(o, out.data(), nullptr, kMonoFrames);
        chain.onDataIn(p);
        while (!chain.getDataOut(o)) {
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreadedCoreRoundTrip)->MinTime(0.5)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
