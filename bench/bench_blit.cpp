// Reading a 1280 x 720 RGBA frame texture back to the CPU through the blit
// device, on the caller's context (synchronous queue, host state saved and
// restored), against the raw GL that does the same work, on one context in
// one run:
//   full size:  the blitter's direct read   vs glReadPixels from a framebuffer made once;
//   320 x 180:  the blitter's drawn read     vs a hand-written draw-and-read with one
//               program and target made once and no state saving;
//   for information, glReadPixels at full size followed by cv::resize to 320 x 180.
// Every timing includes the read into client memory, so GL has finished.
// Counters: the milliseconds of each side and the blit/raw ratio.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"
#include "bench/BenchSupport.h"

namespace {

using namespace Zask;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720, kSmallWidth = 320, kSmallHeight = 180;

// The frame texture, the blitter over the current context, and the raw side's
// framebuffers, target and program, all made once.
struct Scene {
    GLuint frame = 0, frameFbo = 0, small = 0, smallFbo = 0, program = 0;
    std::shared_ptr<LEBlitterImpl> blitter;
    _LETexture* wrapped = nullptr;
    std::vector<uint8_t> full = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    std::vector<uint8_t> scaled = std::vector<uint8_t>(size_t(kSmallWidth) * kSmallHeight * 4);

    bool init(benchmark::State& state) {
        if (!bench::ensureContext(state)) return false;
        if (blitter) return true;
        const std::vector<uint8_t> pixels = bench::randomBytes(full.size());
        glGenTextures(1, &frame);
        glBindTexture(GL_TEXTURE_2D, frame);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glGenTextures(1, &small);
        glBindTexture(GL_TEXTURE_2D, small);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSmallWidth, kSmallHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        frameFbo = bench::framebufferOver(frame);
        smallFbo = bench::framebufferOver(small);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        program = bench::texturedQuadProgram();
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glUseProgram(0);

        blitter = std::make_shared<LEBlitterImpl>(currentBlitterContext());
        LEExternalTextureDescriptor external;
        external.textureId = frame;
        external.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
        external.width = kWidth;
        external.height = kHeight;
        wrapped = blitter->createTexture(external);
        if (!wrapped) state.SkipWithError("no blit texture");
        return wrapped != nullptr;
    }

    LEBlitResult blitRead(int outWidth, int outHeight, void* output) {
        LETextureReadDescriptor d;
        d.source = wrapped;
        d.width = kWidth;
        d.height = kHeight;
        d.outputWidth = outWidth;
        d.outputHeight = outHeight;
        d.outputFormat = LE_PIXEL_FORMAT_RGBA8;
        d.filter = LE_FILTER_LINEAR;
        d.output = output;
        return blitter->readTextureSync(d);
    }

    void rawFullRead() {
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, full.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void rawScaledRead() {
        static const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
        static const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, smallFbo);
        glViewport(0, 0, kSmallWidth, kSmallHeight);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, frame);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, quad);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8, uv);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glReadPixels(0, 0, kSmallWidth, kSmallHeight, GL_RGBA, GL_UNSIGNED_BYTE, scaled.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

template <typename Blit, typename Raw>
void compare(benchmark::State& state, Blit blit, Raw raw) {
    // Warm-up: first use makes the queue, the programs and the driver's caches.
    for (int i = 0; i < 3; ++i) {
        blit();
        raw();
    }
    double blitSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        blit();
        const auto t1 = Clock::now();
        raw();
        const auto t2 = Clock::now();
        blitSeconds += std::chrono::duration<double>(t1 - t0).count();
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["blit_ms"] = 1e3 * blitSeconds / n;
    state.counters["raw_ms"] = 1e3 * rawSeconds / n;
    state.counters["ratio"] = blitSeconds / rawSeconds;
    state.SetItemsProcessed(state.iterations());
}

void BM_BlitReadFullSize(benchmark::State& state) {
    Scene& s = scene();
    if (!s.init(state)) return;
    compare(
        state,
        [&] {
            if (s.blitRead(kWidth, kHeight, s.full.data()).commandBuffer->getBlitStatus() != LE_BLIT_STATUS_COMPLETED)
                state.SkipWithError("blit read failed");
        },
        [&] { s.rawFullRead(); });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.full.size()));
}

void BM_BlitReadScaled(benchmark::State& state) {
    Scene& s = scene();
    if (!s.init(state)) return;
    compare(
        state,
        [&] {
            if (s.blitRead(kSmallWidth, kSmallHeight, s.scaled.data()).commandBuffer->getBlitStatus() !=
                LE_BLIT_STATUS_COMPLETED)
                state.SkipWithError("blit read failed");
        },
        [&] { s.rawScaledRead(); });
}

// For information: the whole frame to the CPU, then scaled there.
void BM_ReadPixelsThenCvResize(benchmark::State& state) {
    Scene& s = scene();
    if (!s.init(state)) return;
    cv::Mat small(kSmallHeight, kSmallWidth, CV_8UC4);
    for (auto _ : state) {
        s.rawFullRead();
        cv::Mat frame(kHeight, kWidth, CV_8UC4, s.full.data());
        cv::resize(frame, small, small.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(small.data);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BlitReadFullSize)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BlitReadScaled)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadPixelsThenCvResize)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
