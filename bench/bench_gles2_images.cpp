// Image copies of the GLES2 device against the raw GL doing the same work, on
// one context in one run (each iteration times both sides):
//   readImage 1280 x 720 at the same size  vs glReadPixels from a framebuffer made once;
//   blitImage 1280 x 720 -> 640 x 360      vs one hand-written textured quad into a
//                                             framebuffer made once (both end in glFinish);
//   NV21 1280 x 720 -> RGBA through createTextureFromNv21Data and readImage
//                                          vs libyuv's NV21ToARGB on the CPU (yardstick only).
// The GLES3 device's framebuffer-blit paths against the same raw GL calls:
//   readImage 1280 x 720 at the same size  vs glReadPixels from a framebuffer made once;
//   readImage 1280 x 720 flipped           vs glBlitFramebuffer into a renderbuffer, then glReadPixels;
//   blitImage 1280 x 720 -> 640 x 360      vs one glBlitFramebuffer between framebuffers made once.
// Counters: the milliseconds of each side and the device/raw ratio.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <libyuv/convert_argb.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"

namespace {

using namespace LustrinEngine;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720, kHalfWidth = 640, kHalfHeight = 360;

// A device of type Device, made once, with its frame (random pixels) and
// half-size RGBA8 textures and a framebuffer over each for the raw side.
template <class Device>
struct DeviceScene {
    std::unique_ptr<Device> device;
    DeviceTexture frame, half;
    GLuint frameFbo = 0, halfFbo = 0;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);

    // False (the benchmark skipped) without a context; `made` tells whether
    // this call made the device.
    bool initDevice(benchmark::State& state, bool linear, bool& made) {
        made = false;
        if (!bench::ensureContext(state)) return false;
        if (device) return true;
        device = std::make_unique<Device>(nullptr, 0);
        device->init();
        const std::vector<uint8_t> data = bench::randomBytes(pixels.size());
        frame = make(kWidth, kHeight, data.data(), linear);
        half = make(kHalfWidth, kHalfHeight, nullptr, linear);
        frameFbo = bench::framebufferOver(static_cast<GLuint>(frame.texture->getId()));
        halfFbo = bench::framebufferOver(static_cast<GLuint>(half.texture->getId()));
        made = true;
        return true;
    }
    DeviceTexture make(int w, int h, const void* data, bool linear) {
        const void* levels[1] = {data};
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = w;
        info.height = h;
        info.levels = data ? levels : nullptr;
        if (linear) info.magFilter = info.minFilter = LTGFilterMode::LINEAR;
        return device->createTexture(&info);
    }
};

struct Scene : DeviceScene<RendererGLES2> {
    GLuint program = 0;
    std::vector<uint8_t> nv21 = bench::randomBytes(size_t(kWidth) * kHeight * 3 / 2);

    bool init(benchmark::State& state) {
        bool made = false;
        if (!initDevice(state, true, made)) return false;
        if (made) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            program = bench::texturedQuadProgram();
        }
        return true;
    }
    // The raw side of the blit: one quad, its state set by hand.
    void rawBlit() {
        static const float positions[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
        static const float coords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, halfFbo);
        glViewport(0, 0, kHalfWidth, kHalfHeight);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(frame.texture->getId()));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coords);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glFinish();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(benchmark::State& state, double device, double raw) {
    const double n = static_cast<double>(state.iterations());
    state.counters["device_ms"] = device / n;
    state.counters["raw_ms"] = raw / n;
    state.counters["ratio"] = raw > 0 ? device / raw : 0;
    state.SetItemsProcessed(state.iterations());
}

// Times onDevice then onRaw in each iteration and reports both sides.
template <class OnDevice, class OnRaw>
void timeBoth(benchmark::State& state, OnDevice&& onDevice, OnRaw&& onRaw) {
    double device = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        onDevice();
        auto t1 = Clock::now();
        onRaw();
        auto t2 = Clock::now();
        device += ms(t1 - t0);
        raw += ms(t2 - t1);
    }
    report(state, device, raw);
}

// The blit of the whole frame into the half-size texture, linear filtering.
image_blit_info halfBlit(DeviceTexture frame, DeviceTexture half) {
    image_blit_info info;
    info.src = frame;
    info.dst = half;
    info.srcWidth = kWidth;
    info.srcHeight = kHeight;
    info.dstWidth = kHalfWidth;
    info.dstHeight = kHalfHeight;
    info.filter = LTGFilterMode::LINEAR;
    return info;
}

// The read of the whole frame at its size into pixels.
image_read_info frameRead(DeviceTexture frame, uint8_t* pixels) {
    image_read_info info;
    info.texture = frame;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.srcWidth = info.dstWidth = kWidth;
    info.srcHeight = info.dstHeight = kHeight;
    info.pixels = pixels;
    return info;
}

void BM_ReadImageSameSize(benchmark::State& state) {
    Scene& s = scene();
    if (!s.init(state)) return;
    image_read_info info = frameRead(s.frame, s.pixels.data());
    timeBoth(
        state,
        [&] { s.device->readImage(&info); },
        [&] {
            glBindFramebuffer(GL_FRAMEBUFFER, s.frameFbo);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, s.pixels.data());
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    state.SetBytesProcessed(state.iterations() * int64_t(s.pixels.size()));
}

void BM_BlitImageHalf(benchmark::State& state) {
    Scene& s = scene();
    if (!s.init(state)) return;
    image_blit_info info = halfBlit(s.frame, s.half);
    timeBoth(
        state,
        [&] {
            s.device->blitImage(&info);
            glFinish();
        },
        [&] { s.rawBlit(); });
}

void BM_Nv21ToRgba(benchmark::State& state) {
    Scene& s = scene();
    if (!s.init(state)) return;
    std::vector<uint8_t> argb(size_t(kWidth) * kHeight * 4);
    timeBoth(
        state,
        [&] {
            const DeviceTexture texture = s.device->createTextureFromNv21Data(
                kWidth, kHeight, s.nv21.data(), FlipMode::None, RotateMode::None, LTGPixelFormat::RGBA8Unorm, "nv21");
            s.device->readImage(texture, kWidth, kHeight, s.pixels.data(), FlipMode::None, RotateMode::None,
                                LTGFilterMode::NEAREST, LTGPixelFormat::RGBA8Unorm);
            s.device->destroyTexture(texture);
        },
        [&] {
            libyuv::NV21ToARGB(s.nv21.data(), kWidth, s.nv21.data() + size_t(kWidth) * kHeight, kWidth, argb.data(),
                               kWidth * 4, kWidth, kHeight);
        });
}

// The GLES3 device and the framebuffers and renderbuffer of its raw side.
struct Scene3 : DeviceScene<RendererGLES30> {
    GLuint flipFbo = 0, flipRbo = 0;

    bool init(benchmark::State& state) {
        bool made = false;
        if (!initDevice(state, false, made)) return false;
        if (!made) return true;
        glGenRenderbuffers(1, &flipRbo);
        glBindRenderbuffer(GL_RENDERBUFFER, flipRbo);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glGenFramebuffers(1, &flipFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, flipFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, flipRbo);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
};

Scene3& scene3() {
    static Scene3 s;
    return s;
}

void readImage3(benchmark::State& state, FlipMode flip) {
    Scene3& s = scene3();
    if (!s.init(state)) return;
    image_read_info info = frameRead(s.frame, s.pixels.data());
    info.flip = flip;
    timeBoth(
        state,
        [&] { s.device->readImage(&info); },
        [&] {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frameFbo);
            if (flip != FlipMode::None) {
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.flipFbo);
                glBlitFramebuffer(0, kHeight, kWidth, 0, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, s.flipFbo);
            }
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, s.pixels.data());
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    state.SetBytesProcessed(state.iterations() * int64_t(s.pixels.size()));
}

void BM_Gles3ReadImageSameSize(benchmark::State& state) { readImage3(state, FlipMode::None); }
void BM_Gles3ReadImageFlipped(benchmark::State& state) { readImage3(state, FlipMode::Vertical); }

void BM_Gles3BlitImageHalf(benchmark::State& state) {
    Scene3& s = scene3();
    if (!s.init(state)) return;
    image_blit_info info = halfBlit(s.frame, s.half);
    timeBoth(
        state,
        [&] {
            s.device->blitImage(&info);
            glFinish();
        },
        [&] {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frameFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.halfFbo);
            glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kHalfWidth, kHalfHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glFinish();
        });
}

BENCHMARK(BM_ReadImageSameSize)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_BlitImageHalf)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_Nv21ToRgba)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_Gles3ReadImageSameSize)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_Gles3ReadImageFlipped)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
BENCHMARK(BM_Gles3BlitImageHalf)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

}  // namespace
