// setAuxiliaryAlgorithmBuffer with one 1280x720 I420 source to a 640x360
// algorithm size, against OpenCV doing the same work (nearest-neighbour
// resize of the planes, then NV12 to RGBA).  Counter "allocations_per_call"
// counts heap allocations per call after the first.  Target: the engine's
// time at most 1.2x OpenCV's, and no allocation per call.

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bench/BenchAllocations.h"
#include "effect/base/EffectManager.h"
#include "platform/corevideo/PixelBuffer.h"
#include "render_core/core/CBundle.h"

namespace {

constexpr int kW = 1280, kH = 720;

platform::cv::PixelBuffer* makeI420() {
    auto* b = platform::cv::PixelBuffer::create(kW, kH, platform::cv::kPixelFormat420YpCbCr8Planar);
    b->lock();
    for (size_t p = 0; p < 3; ++p) {
        auto* base = static_cast<uint8_t*>(b->baseAddressOfPlane(p));
        for (int y = 0; y < b->heightOfPlane(p); ++y)
            for (int x = 0; x < b->widthOfPlane(p); ++x)
                base[y * b->bytesPerRowOfPlane(p) + x] = static_cast<uint8_t>((x * 7 + y * 3 + p * 50) & 0xFF);
    }
    b->unlock();
    return b;
}

void BM_SetAuxiliaryAlgorithmBuffer(benchmark::State& state) {
    platform::cv::PixelBuffer* buffer = makeI420();
    VQE::EffectManager manager;
    manager.setExternalAlgorithmPreConfig(360, 640);
    VqeRequirement r;
    r.setAlgorithm(82);
    manager.processRequirements(r, true);
    const AlgorithmPreProcessConfig size = manager.getAlgorithmSize();
    VQE::vqe_src_texture_st source;
    source.pixelFormat = 5;
    source.pixelBuffer = buffer;
    if (manager.setAuxiliaryAlgorithmBuffer(&source, 1, nullptr) != 0) {
        state.SkipWithError("setAuxiliaryAlgorithmBuffer failed");
        buffer->release();
        return;
    }
    long allocations = 0;
    long calls = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        benchmark::DoNotOptimize(manager.setAuxiliaryAlgorithmBuffer(&source, 1, nullptr));
        allocations += g_allocations.load() - before;
        ++calls;
    }
    state.counters["allocations_per_call"] = calls ? static_cast<double>(allocations) / calls : 0.0;
    state.counters["algorithm_width"] = size.width;
    state.counters["algorithm_height"] = size.height;
    buffer->release();
}
BENCHMARK(BM_SetAuxiliaryAlgorithmBuffer)->Unit(benchmark::kMicrosecond);

void BM_OpenCvNearestNv12ToRgba(benchmark::State& state) {
    platform::cv::PixelBuffer* buffer = makeI420();
    buffer->lock(platform::cv::kLockReadOnly);
    const cv::Mat y(kH, kW, CV_8UC1, buffer->baseAddressOfPlane(0), buffer->bytesPerRowOfPlane(0));
    const cv::Mat u(kH / 2, kW / 2, CV_8UC1, buffer->baseAddressOfPlane(1), buffer->bytesPerRowOfPlane(1));
    const cv::Mat v(kH / 2, kW / 2, CV_8UC1, buffer->baseAddressOfPlane(2), buffer->bytesPerRowOfPlane(2));
    const int outW = 640, outH = 360;
    cv::Mat nv12(outH * 3 / 2, outW, CV_8UC1);
    cv::Mat us, vs, uv;
    cv::Mat rgba(outH, outW, CV_8UC4);
    for (auto _ : state) {
        cv::Mat yOut = nv12.rowRange(0, outH);
        cv::resize(y, yOut, yOut.size(), 0, 0, cv::INTER_NEAREST);
        cv::resize(u, us, cv::Size(outW / 2, outH / 2), 0, 0, cv::INTER_NEAREST);
        cv::resize(v, vs, cv::Size(outW / 2, outH / 2), 0, 0, cv::INTER_NEAREST);
        cv::Mat planes[] = {us, vs};
        cv::merge(planes, 2, uv);
        std::memcpy(nv12.ptr(outH), uv.data, static_cast<size_t>(outW) * outH / 2);
        cv::cvtColor(nv12, rgba, cv::COLOR_YUV2RGBA_NV12);
        benchmark::DoNotOptimize(rgba.data);
    }
    buffer->unlock(platform::cv::kLockReadOnly);
    buffer->release();
}
BENCHMARK(BM_OpenCvNearestNv12ToRgba)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
