// The render-cache and image-capturer hot paths at 1280x720, each against
// the bare GL (and OpenCV) work it cannot avoid, on the same context and the
// same data in the same iteration.
//
// BM_ReadTexBuffer/<format>: ImageCapturer::readTexBuffer of an RGBA texture
//   to BGRA (1) or gray (4), against glReadPixels of the texture through a
//   framebuffer plus cv::cvtColor to the same format.  Counters: ours_ms,
//   yardstick_ms and ours_per_yardstick (their ratio).
//
// BM_BufferRequest: an app image handed to the render cache
//   (setRenderCacheTextureWithBuffer, which copies it on the app's thread) and
//   turned into a texture by processRenderCacheCommands on the frame thread,
//   against glTexImage2D of the same pixels into a new texture with the same
//   (non-mipmapped) sampling state.  Both finish their GPU work (glFinish)
//   inside the timing.  ours_ms is the frame thread's drain, request_copy_ms
//   the app thread's copy; with_copy_per_yardstick counts both.
//
// On a shared machine run with --benchmark_repetitions and read the medians.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effect/Mosa/Cap/ImageCapturer.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "bench/BenchSupport.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

const std::vector<uint8_t>& frame() {
    static const std::vector<uint8_t> pixels = bench::randomBytes(kBytes);
    return pixels;
}

using bench::ensureContext;

// One initialised engine for the program; its context is current on this thread.
VQE::EffectManager* engine() {
    static VQE::EffectManager* manager = [] {
        vqe_effect_handle_t h = nullptr;
        vqe_effect_ai_create(&h);
        vqe_effect_ai_init(h, kWidth, kHeight, CALV_BENCH_MODEL_DIR, "bench");
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(h));
        VQE::EffectManager* m = guard.get();
        static VQE::VQEContextSetter setter(m->getContext());
        VQE::RenderManager* render = m->renderManager();
        if (!render->getRenderEngine()->getTextureManager()) render->initRenderEngine();
        return m;
    }();
    return manager;
}

void report(benchmark::State& state, double ours, double yardstick) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["yardstick_ms"] = yardstick / n;
    state.counters["ours_per_yardstick"] = ours / yardstick;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}

void BM_ReadTexBuffer(benchmark::State& state) {
    if (!ensureContext(state)) return;
    const int format = static_cast<int>(state.range(0));
    VQE::EffectManager* manager = engine();
    VQE::RenderManager* render = manager->renderManager();
    VRC::SharePtr<VRC::Texture> texture(render->getRenderEngine()->getTextureManager()->createTexture(
        "bench_read", VRC::TT_2D, kWidth, kHeight, 1, VRC::PF_RGBA8, frame().data(), false));
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    std::vector<uint8_t> rgba(kBytes);
    cv::Mat converted;
    const int code = format == VQE_PIXEL_FORMAT_GRAY ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGBA2BGRA;
    double ours = 0, yardstick = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        vqe_image_t image = VQE::ImageCapturer::readTexBuffer(render, texture.get(), format, 1.0f, VRC::Viewport());
        benchmark::DoNotOptimize(image.data);
        std::free(image.data);
        ours += msSince(start);

        start = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getTextureId(), 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        cv::cvtColor(cv::Mat(kHeight, kWidth, CV_8UC4, rgba.data()), converted, code);
        benchmark::DoNotOptimize(converted.data);
        yardstick += msSince(start);
    }
    glDeleteFramebuffers(1, &fbo);
    report(state, ours, yardstick);
}
BENCHMARK(BM_ReadTexBuffer)->Arg(VQE_PIXEL_FORMAT_BGRA)->Arg(VQE_PIXEL_FORMAT_GRAY)->Unit(benchmark::kMillisecond);

void BM_BufferRequest(benchmark::State& state) {
    if (!ensureContext(state)) return;
    VQE::RenderCacheCap* cap = engine()->renderCacheCap();
    std::vector<uint8_t> pixels = frame();
    const vqe_image_t image{pixels.data(), kWidth, kHeight, kWidth * 4, VQE_PIXEL_FORMAT_RGBA, 0};
    // Warm-up: the first request makes the entry the later ones replace.
    cap->setRenderCacheTextureWithBuffer("bench_buffer", &image);
    cap->processRenderCacheCommands();
    glFinish();
    double copy = 0, ours = 0, yardstick = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        cap->setRenderCacheTextureWithBuffer("bench_buffer", &image);
        copy += msSince(start);
        start = Clock::now();
        cap->processRenderCacheCommands();
        glFinish();
        ours += msSince(start);

        start = Clock::now();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The same sampling state the engine gives its textures (no mipmaps).
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        glDeleteTextures(1, &texture);
        yardstick += msSince(start);
    }
    report(state, ours, yardstick);
    state.counters["request_copy_ms"] = copy / static_cast<double>(state.iterations());
    state.counters["with_copy_per_yardstick"] = (copy + ours) / yardstick;
}
BENCHMARK(BM_BufferRequest)->Unit(benchmark::kMillisecond);

}  // namespace
