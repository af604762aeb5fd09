// The host path of the "Effect" filter at 1280x720 and 1920x1080: every I420
// frame goes I420 -> RGBA -> detection upload -> render -> read-back ->
// RGBA -> I420.
//
// BM_CpuI420ToRgba / BM_CpuRgbaToI420: the two CPU conversions of the path
//   (the exported cvt_* functions), each timed against Debian's libyuv doing
//   the same full-range BT.601 conversion on the same frame in the same
//   iteration.  The benchmark's time is ours; the counters give both and
//   ours_per_libyuv, their ratio (below 1: ours is faster).
//
// libyuv is only the yardstick here; the engine never uses it.

#include <benchmark/benchmark.h>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

#include "effect/api/vqe_pixel_convert_api.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t i420Bytes(int w, int h) { return static_cast<size_t>(w) * h * 3 / 2; }
size_t rgbaBytes(int w, int h) { return static_cast<size_t>(w) * h * 4; }

// A frame with smooth content and some noise, so no conversion sees only
// one colour (and no branch predictor learns the frame).
std::vector<uint8_t> testRgba(int w, int h) {
    std::mt19937 rng(7);
    std::vector<uint8_t> rgba(rgbaBytes(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 240 / w + (rng() & 15));
            p[1] = static_cast<uint8_t>(y * 240 / h + (rng() & 15));
            p[2] = static_cast<uint8_t>((x + y) * 127 / (w + h) + 64 + (rng() & 15));
            p[3] = 255;
        }
    }
    return rgba;
}

std::vector<uint8_t> testI420(int w, int h) {
    std::vector<uint8_t> yuv(i420Bytes(w, h));
    cvt_rgba2yuv(testRgba(w, h).data(), yuv.data(), VQE_AI_PIXEL_FORMAT_I420, w, h);
    return yuv;
}

struct I420Planes {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
};
I420Planes planesOf(const uint8_t* base, int w, int h) {
    const size_t luma = static_cast<size_t>(w) * h;
    return {base, base + luma, base + luma + luma / 4};
}

// Ours and libyuv alternate within each iteration; the iteration's manual
// time is ours alone.
// Largest byte difference of the two results: shows the yardstick does the
// same conversion (ours samples chroma at each block's top-left pixel,
// libyuv averages the block, so RGBA -> I420 differs more on noisy content).
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
    return most;
}

void reportAgainstLibyuv(benchmark::State& state, double ours, double libyuv, int w, int h,
                         const std::vector<uint8_t>& oursOut, const std::vector<uint8_t>& libyuvOut) {
    const double n = static_cast<double>(state.iterations());
    state.counters["max_diff"] = benchmark::Counter(maxDifference(oursOut, libyuvOut));
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3 / n);
    state.counters["libyuv_ms"] = benchmark::Counter(libyuv * 1e3 / n);
    state.counters["ours_per_libyuv"] = benchmark::Counter(libyuv > 0 ? ours / libyuv : 0);
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}

void BM_CpuI420ToRgba(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t> yuv = testI420(w, h);
    const I420Planes p = planesOf(yuv.data(), w, h);
    std::vector<uint8_t> ours(rgbaBytes(w, h)), theirs(rgbaBytes(w, h));
    double oursTotal = 0, libyuvTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const int ret = cvt_yuv2rgba(yuv.data(), ours.data(), VQE_AI_PIXEL_FORMAT_I420, w, h, w, h, 0, false);
        const double t = secondsSince(start);
        benchmark::DoNotOptimize(ours.data());
        if (ret != 0) {
            state.SkipWithError("cvt_yuv2rgba failed");
            return;
        }
        oursTotal += t;
        state.SetIterationTime(t);
        // libyuv's "ABGR" is R, G, B, A in memory: our RGBA.  J420 is full range.
        start = Clock::now();
        libyuv::J420ToABGR(p.y, w, p.u, w / 2, p.v, w / 2, theirs.data(), w * 4, w, h);
        libyuvTotal += secondsSince(start);
        benchmark::DoNotOptimize(theirs.data());
    }
    reportAgainstLibyuv(state, oursTotal, libyuvTotal, w, h, ours, theirs);
}

void BM_CpuRgbaToI420(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t> rgba = testRgba(w, h);
    std::vector<uint8_t> ours(i420Bytes(w, h)), theirs(i420Bytes(w, h));
    const size_t luma = static_cast<size_t>(w) * h;
    double oursTotal = 0, libyuvTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const int ret = cvt_rgba2yuv(rgba.data(), ours.data(), VQE_AI_PIXEL_FORMAT_I420, w, h);
        const double t = secondsSince(start);
        benchmark::DoNotOptimize(ours.data());
        if (ret != 0) {
            state.SkipWithError("cvt_rgba2yuv failed");
            return;
        }
        oursTotal += t;
        state.SetIterationTime(t);
        start = Clock::now();
        libyuv::ABGRToJ420(rgba.data(), w * 4, theirs.data(), w, theirs.data() + luma, w / 2,
                           theirs.data() + luma + luma / 4, w / 2, w, h);
        libyuvTotal += secondsSince(start);
        benchmark::DoNotOptimize(theirs.data());
    }
    reportAgainstLibyuv(state, oursTotal, libyuvTotal, w, h, ours, theirs);
}

void frameSizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->ArgNames({"w", "h"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CpuI420ToRgba)->Apply(frameSizes)->UseManualTime();
BENCHMARK(BM_CpuRgbaToI420)->Apply(frameSizes)->UseManualTime();

}  // namespace
