// Heap allocations of steady-state frames: one handle with the demo's
// settings (face detection from the model folder, the warm colour filter,
// face beauty, a reshape, lipstick and the crown sticker) driven through the
// C interface over the demo photo, and every operator new counted over 100
// frames after a warm-up.
//
// operator new is what the engine's C++ code allocates through; the GL
// driver and the C libraries allocate with malloc, which is not counted, so
// the figure is the engine's own.
//
// With CALV_ALLOC_SITES set, the test also prints the call stacks that
// allocated most, as "object+offset" frames (addr2line -f -C -e OBJECT
// OFFSET names them; the engine library hides its symbols).
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/stat.h>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// Call stacks of counted allocations, kept in malloc'ed storage only when
// CALV_ALLOC_SITES asks for them.
constexpr int kTraceDepth = 10;
constexpr size_t kMaxTraces = 50000;
struct Trace {
    void* frames[kTraceDepth];
    int depth;
};
Trace* g_traces = nullptr;
std::atomic<size_t> g_traceCount{0};
thread_local bool t_tracing = false;

void Record() {
    if (!g_traces || t_tracing) return;
    const size_t i = g_traceCount.fetch_add(1, std::memory_order_relaxed);
    if (i >= kMaxTraces) return;
    t_tracing = true;  // backtrace may allocate the first time it runs
    g_traces[i].depth = backtrace(g_traces[i].frames, kTraceDepth);
    t_tracing = false;
}

void PrintSites() {
    const size_t n = std::min(g_traceCount.load(), kMaxTraces);
    std::map<std::vector<void*>, long> sites;
    for (size_t i = 0; i < n; ++i) {
        // Frame 0 is operator new (Record and Allocate are inlined into it,
        // or show as the first frames).
        const Trace& t = g_traces[i];
        sites[std::vector<void*>(t.frames + std::min(1, t.depth), t.frames + t.depth)] += 1;
    }
    std::vector<std::pair<long, std::vector<void*>>> sorted;
    for (const auto& s : sites) sorted.push_back({s.second, s.first});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; k < sorted.size() && k < 40; ++k) {
        std::printf("%ld allocations from:\n", sorted[k].first);
        for (void* f : sorted[k].second) {
            Dl_info info{};
            if (dladdr(f, &info) && info.dli_fname)
                std::printf("    %s+0x%lx\n", info.dli_fname,
                            static_cast<unsigned long>(static_cast<char*>(f) - static_cast<char*>(info.dli_fbase) - 1));
        }
    }
}

void* Allocate(size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        Record();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(size_t n, std::align_val_t a) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        Record();
    }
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
// 73 a frame: per-frame maps and vectors of the algorithm and render
// managers, the face result copies, render-target names built per draw, a
// few uniform names still passed as strings, vertex uploads) with a little
// room, so that a change that adds allocations to every frame fails here.
// Lowered as the sources go.
constexpr long kFrameAllocationBudget = 8000;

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
    if (std::getenv("CALV_ALLOC_SITES")) g_traces = static_cast<Trace*>(std::calloc(kMaxTraces, sizeof(Trace)));
    g_allocations = 0;
    g_counting = true;
    run(100);
    g_counting = false;
    const long counted = g_allocations.load();
    std::printf("allocations over 100 steady-state frames: %ld\n", counted);
    if (g_traces) PrintSites();
    EXPECT_LE(counted, kFrameAllocationBudget);
    vqe_effect_ai_destroy(handle);
}

}  // namespace
