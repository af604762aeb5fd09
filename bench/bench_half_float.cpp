// Half-float conversion of a 1M-element weight array, the vector form against
// the portable one on the same data (the portable run is the yardstick; the
// vector run reports the speed-up as a counter).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/core/HalfFloat.h"

namespace {

constexpr int kCount = 1 << 20;

const std::vector<uint16_t>& halves() {
    static const std::vector<uint16_t> v = [] {
        std::mt19937 rng(1);
        std::vector<uint16_t> h(kCount);
        for (auto& x : h) x = static_cast<uint16_t>(rng() & 0x7BFF);  // finite values, both signs
        return h;
    }();
    return v;
}

const std::vector<float>& floats() {
    static const std::vector<float> v = [] {
        std::vector<float> f(kCount);
        brevalto::floatsDecompress(halves().data(), f.data(), kCount);
        return f;
    }();
    return v;
}

// Seconds per pass of the portable form, measured once.
template <class Pass>
double portableSeconds(Pass pass) {
    brevalto::ForcePortableKernels(true);
    pass();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) pass();
    const auto t1 = std::chrono::steady_clock::now();
    brevalto::ForcePortableKernels(false);
    return std::chrono::duration<double>(t1 - t0).count() / 5;
}

template <class Pass>
void run(benchmark::State& state, bool portable, Pass pass) {
    if (!portable && !brevalto::CpuHasAvx2Fma()) {
        state.SkipWithError("no AVX2/FMA/F16C");
        return;
    }
    const double yardstick = portable ? 0 : portableSeconds(pass);
    brevalto::ForcePortableKernels(portable);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) pass();
    const auto t1 = std::chrono::steady_clock::now();
    brevalto::ForcePortableKernels(false);
    state.SetItemsProcessed(state.iterations() * kCount);
    if (!portable && state.iterations() > 0) {
        const double seconds = std::chrono::duration<double>(t1 - t0).count() / state.iterations();
        state.counters["speedup_vs_portable"] = yardstick / seconds;
    }
}

void BM_Decompress(benchmark::State& state) {
    std::vector<float> out(kCount);
    run(state, state.range(0) == 0, [&] {
        brevalto::floatsDecompress(halves().data(), out.data(), kCount);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_Compress(benchmark::State& state) {
    std::vector<uint16_t> out(kCount);
    run(state, state.range(0) == 0, [&] {
        brevalto::floatsCompress(floats().data(), out.data(), kCount);
        benchmark::DoNotOptimize(out.data());
    });
}

// Argument 0: portable form, 1: vector form.
BENCHMARK(BM_Decompress)->Arg(0)->Arg(1);
BENCHMARK(BM_Compress)->Arg(0)->Arg(1);

}  // namespace
