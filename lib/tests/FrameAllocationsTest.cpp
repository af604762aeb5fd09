// Heap allocations of steady-state frames: one handle with the demo's
// settings (face detection from the model folder, the warm colour filter,
// face beauty, a reshape, lipstick and the crown sticker) driven through the
// C interface over the demo photo, and every operator new counted over 100
// frames after a warm-up.
//
// operator new is what the engine's C++ code allocates through; the GL
// driver and the C libraries allocate with malloc, which is not counted, so
// the figure is the engine's own.
#include <sys/stat.h>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "lib/tests/AppGlContext.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(size_t n, std::align_val_t a) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    const size_t align = static_cast<size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// Allocations the 100 counted frames may make in all: today's count (about
// 115 a frame: the requirement merge of a chain rebuilt every frame, names
// built per draw by the render-environment check and the makeup filters'
// uniforms, vertex uploads and a few per-frame maps and vectors of the
// algorithm and render managers) with a little room, so that a change that
// adds allocations to every frame fails here.  Lowered as the sources go.
constexpr long kFrameAllocationBudget = 12000;

TEST(GlFrameAllocations, SteadyStateFramesOfTheDemoSettingsAllocateWithinTheBudget) {
    const std::string models = app_test::CacheDir() + "/model-folder";
    const cv::Mat photo = cv::imread(app_test::CacheDir() + "/photos/astronaut.png", cv::IMREAD_COLOR);
    struct stat folder {};
    if (photo.empty() || stat(models.c_str(), &folder) != 0)
        GTEST_SKIP() << "no demo photo or model folder (run scripts/demo once)";
    app_test::AppGlContext gl;
    ASSERT_TRUE(gl.ok()) << "no EGL context";

    const int w = 640, h = 480;
    cv::Mat frame(h, w, CV_8UC3, cv::Scalar(128, 128, 128));
    cv::resize(photo, frame(cv::Rect(80, 0, 480, 480)), cv::Size(480, 480), 0, 0, cv::INTER_AREA);
    cv::Mat rgba;
    cv::cvtColor(frame, rgba, cv::COLOR_BGR2RGBA);
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);

    vqe_effect_handle_t handle = NULL;
    ASSERT_EQ(vqe_effect_ai_create(&handle), VQE_RESULT_OK);
    ASSERT_EQ(vqe_effect_ai_init(handle, w, h, models.c_str(), "hostsim"), VQE_RESULT_OK);
    const std::string res = std::string(CALV_SOURCE_DIR) + "/effect/Features/";
    EXPECT_EQ(vqe_effect_ai_set_color_filter_v2(handle, (res + "GlobalFilter/resources/warm").c_str()), 0);
    EXPECT_EQ(vqe_effect_ai_set_beauty(handle, (res + "Beauty/resources/R375").c_str()), 0);
    EXPECT_EQ(vqe_effect_ai_set_intensity(handle, 2, 0.6f), 0);
    EXPECT_EQ(vqe_effect_ai_set_intensity(handle, 1, 0.3f), 0);
    EXPECT_EQ(vqe_effect_ai_set_buildin_makeup(handle, (res + "FaceMakeupV2/resources/builtin").c_str()), 0);
    EXPECT_EQ(vqe_effect_ai_set_intensity(handle, 17, 0.8f), 0);
    EXPECT_EQ(vqe_effect_ai_set_reshape_face(handle, (res + "FaceReshape/resources/reshape_v3").c_str()), 0);
    EXPECT_EQ(vqe_effect_ai_set_effect(handle, (res + "2DSticker/resources/sticker_crown").c_str()), 0);

    double t = 0;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i, t += 33.0) {
            vqe_effect_ai_algorithm_buffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4, t);
            ASSERT_EQ(vqe_effect_ai_process_buffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, t),
                      VQE_RESULT_OK);
        }
    };
    // Loads, first detections and caches settle in the warm-up.
    run(30);
    g_allocations = 0;
    g_counting = true;
    run(100);
    g_counting = false;
    const long counted = g_allocations.load();
    std::printf("allocations over 100 steady-state frames: %ld\n", counted);
    EXPECT_LE(counted, kFrameAllocationBudget);
    vqe_effect_ai_destroy(handle);
}

}  // namespace
