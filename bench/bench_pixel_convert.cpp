// Frame conversion costs at 1280x720: I420 to RGBA and RGBA to I420 on the GPU
// (shader on the EGL context, with and without reading the result back) and
// on the CPU (the exported cvt_* functions, plain and with mirroring/rotation).

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <random>
#include <vector>

#include "effect/api/PixelFormatConvertor2.h"
#include "effect/api/YuvConvert.h"
#include "effect/api/vqe_pixel_convert_api.h"
#include "bench/BenchSupport.h"
#include "platform/gl/GLContext.h"

namespace {

using bench::ensureContext;
using bench::randomBytes;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

using VQE::PixelFormatConvertor2;


const std::vector<uint8_t>& i420Frame() {
    static const std::vector<uint8_t> frame =
        randomBytes(VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight));
    return frame;
}

const std::vector<uint8_t>& rgbaFrame() {
    static const std::vector<uint8_t> frame =
        randomBytes(VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, kWidth, kHeight));
    return frame;
}


void setCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * kPixels * 4);
}

void BM_GpuI420ToRgbaTexture(benchmark::State& state) {
    if (!ensureContext(state)) return;
    PixelFormatConvertor2 conv(PixelFormatConvertor2::I420_TO_RGBA);
    const auto& yuv = i420Frame();
    conv.cvtYUVBufToTexture(kWidth, kHeight, yuv.data(), yuv.size());  // warm-up: program, textures
    glFinish();
    for (auto _ : state) {
        benchmark::DoNotOptimize(conv.cvtYUVBufToTexture(kWidth, kHeight, yuv.data(), yuv.size()));
        glFinish();
    }
    setCounters(state);
}
BENCHMARK(BM_GpuI420ToRgbaTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuI420ToRgbaBuffer(benchmark::State& state) {
    if (!ensureContext(state)) return;
    PixelFormatConvertor2 conv(PixelFormatConvertor2::I420_TO_RGBA);
    const auto& yuv = i420Frame();
    std::vector<uint8_t> out(kPixels * 4);
    for (auto _ : state) {
        const unsigned int texture = conv.cvtYUVBufToTexture(kWidth, kHeight, yuv.data(), yuv.size());
        conv.cvtTextureToBuf(kWidth, kHeight, texture, VQE_AI_PIXEL_FORMAT_RGBA, out.data(), out.size());
    }
    setCounters(state);
}
BENCHMARK(BM_GpuI420ToRgbaBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuRgbaBufferToI420(benchmark::State& state) {
    if (!ensureContext(state)) return;
    PixelFormatConvertor2 conv(PixelFormatConvertor2::RGBA_TO_I420);
    const auto& rgba = rgbaFrame();
    std::vector<uint8_t> out(VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight));
    for (auto _ : state)
        conv.cvtRGBA2YUV(kWidth, kHeight, rgba.data(), rgba.size(), out.data(), out.size());
    setCounters(state);
}
BENCHMARK(BM_GpuRgbaBufferToI420)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuRgbaTextureToI420(benchmark::State& state) {
    if (!ensureContext(state)) return;
    PixelFormatConvertor2 conv(PixelFormatConvertor2::RGBA_TO_I420);
    const auto& rgba = rgbaFrame();
    const unsigned int texture = PixelFormatConvertor2::BufToTexture(
        kWidth, kHeight, VQE_AI_PIXEL_FORMAT_RGBA, rgba.data(), rgba.size());
    std::vector<uint8_t> out(VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight));
    for (auto _ : state) conv.cvtTexture2YUVBuf(kWidth, kHeight, texture, out.data(), out.size());
    glDeleteTextures(1, &texture);
    setCounters(state);
}
BENCHMARK(BM_GpuRgbaTextureToI420)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpuI420ToRgba(benchmark::State& state) {
    const auto& yuv = i420Frame();
    std::vector<uint8_t> out(kPixels * 4);
    for (auto _ : state)
        cvt_yuv2rgba(yuv.data(), out.data(), VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight, kWidth, kHeight,
                     0, false);
    setCounters(state);
}
BENCHMARK(BM_CpuI420ToRgba)->Unit(benchmark::kMillisecond);

// Mirrored, as a front camera's frames are.
void BM_CpuI420ToRgbaMirrored(benchmark::State& state) {
    const auto& yuv = i420Frame();
    std::vector<uint8_t> out(kPixels * 4);
    for (auto _ : state)
        cvt_yuv2rgba(yuv.data(), out.data(), VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight, kWidth, kHeight,
                     0, true);
    setCounters(state);
}
BENCHMARK(BM_CpuI420ToRgbaMirrored)->Unit(benchmark::kMillisecond);

void BM_CpuI420ToRgbaRotatedMirrored(benchmark::State& state) {
    const auto& yuv = i420Frame();
    std::vector<uint8_t> out(kPixels * 4);
    for (auto _ : state)
        cvt_yuv2rgba(yuv.data(), out.data(), VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight, kWidth, kHeight,
                     1, true);
    setCounters(state);
}
BENCHMARK(BM_CpuI420ToRgbaRotatedMirrored)->Unit(benchmark::kMillisecond);

void BM_CpuRgbaToI420(benchmark::State& state) {
    const auto& rgba = rgbaFrame();
    std::vector<uint8_t> out(VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight));
    for (auto _ : state)
        cvt_rgba2yuv(rgba.data(), out.data(), VQE_AI_PIXEL_FORMAT_I420, kWidth, kHeight);
    setCounters(state);
}
BENCHMARK(BM_CpuRgbaToI420)->Unit(benchmark::kMillisecond);

}  // namespace
