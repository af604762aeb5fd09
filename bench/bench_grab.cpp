// The grab filter's frame grab (1280 x 720 at scale 0.5) and the hook filter's
// read-back with the frame-brightness measure, each against its yardstick in
// the same run: one raw-GL draw into an FBO of the same size plus
// glReadPixels, and OpenCV doing the brightness computation on the read-back
// directly.  Counter "ratio" is ours over the yardstick.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "platform/gl/GLContext.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"

namespace {

constexpr unsigned kW = 1280;
constexpr unsigned kH = 720;

class Effect : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return &cache; }
    VQE::RenderCache cache;
};

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 uv;\n"
    "void main() { uv = attUV; gl_Position = vec4(attPosition, 1.0); }\n";
const char* kFragment =
    "precision mediump float;\n"
    "varying vec2 uv;\n"
    "uniform sampler2D inputTexture;\n"
    "void main() { gl_FragColor = texture2D(inputTexture, uv); }\n";

// One draw of `source` into a w x h FBO, and its read-back when `read`.
class RawCopy {
public:
    RawCopy(GLuint source, unsigned w, unsigned h) : m_source(source), m_w(w), m_h(h), m_pixels(w * h * 4) {
        m_program = glCreateProgram();
        for (auto [type, text] :
             {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(m_program, 0, "attPosition");
        glBindAttribLocation(m_program, 1, "attUV");
        glLinkProgram(m_program);
        const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        glGenBuffers(1, &m_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        glGenTextures(1, &m_target);
        glBindTexture(GL_TEXTURE_2D, m_target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_target, 0);
    }
    ~RawCopy() {
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteTextures(1, &m_target);
        glDeleteBuffers(1, &m_vbo);
        glDeleteProgram(m_program);
    }
    void run(bool read) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, static_cast<GLsizei>(m_w), static_cast<GLsizei>(m_h));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_source);
        glUniform1i(glGetUniformLocation(m_program, "inputTexture"), 0);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (read) glReadPixels(0, 0, static_cast<GLsizei>(m_w), static_cast<GLsizei>(m_h), GL_RGBA, GL_UNSIGNED_BYTE,
                               m_pixels.data());
        glFinish();
    }
    std::vector<unsigned char>& pixels() { return m_pixels; }

private:
    GLuint m_source;
    unsigned m_w, m_h;
    GLuint m_program = 0, m_vbo = 0, m_target = 0, m_fbo = 0;
    std::vector<unsigned char> m_pixels;
};

// The frame-brightness measure done directly with OpenCV.
float brightness(std::vector<unsigned char>& rgba, int w, int h) {
    cv::Mat image(h, w, CV_8UC4, rgba.data());
    cv::Mat bgr, half;
    cv::cvtColor(image, bgr, cv::COLOR_RGBA2BGR);
    cv::resize(bgr, half, cv::Size(std::max(1, w / 2), std::max(1, h / 2)));
    cv::cvtColor(half, half, cv::COLOR_BGR2Lab);
    double sum = 0.0;
    for (int y = 0; y < half.rows; ++y)
        for (int x = 0; x < half.cols; ++x) sum += std::log(half.at<cv::Vec3b>(y, x)[0] / 255.0 + 1e-6);
    return static_cast<float>(std::exp(sum / static_cast<double>(half.total())));
}

struct World {
    World() {
        context = platform::GLContext::create(platform::GLApi::ES3);
        if (!context) return;
        platform::GLContext::setCurrent(context.get());
        engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        engine->init(true);
        engine->getRenderDevice()->prepare();
        std::vector<unsigned char> pixels(kW * kH * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 % 251);
        frame = engine->getTextureManager()->createTexture("frame", VRC::TT_2D, kW, kH, 0, VRC::PF_RGBA8,
                                                           pixels.data(), false);
    }
    ~World() {
        frame = nullptr;
        engine.reset();
        platform::GLContext::setCurrent(nullptr);
    }
    std::unique_ptr<platform::GLContext> context;
    std::unique_ptr<VRC::RenderEngine> engine;
    VRC::SharePtr<VRC::Texture> frame;
};

void BM_GrabFrame(benchmark::State& state) {
    World world;
    if (!world.context) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        Effect effect;
        VQE::GrabFrameFilter filter;
        filter.setTag("grab");
        filter.attachRenderEngine(world.engine.get());
        filter.setEffectInterface(&effect);
        filter.setTextureSize(kW, kH);
        filter.setInputTexture(world.frame.get(), 0);
        VRC::CBundle bundle;
        bundle.SetInt("display_width", kW);
        bundle.SetInt("display_height", kH);
        RawCopy raw(world.frame->getTextureId(), kW / 2, kH / 2);
        const VQE::vqe_rectf_t rect{0.f, 0.f, 1.f, 1.f};
        const bench::SideBySide t = bench::timeSideBySide(
            state,
            [&] {
                filter.pushCommand(new VQE::GFCommandGrab("grab", rect, 0.5f, 0.5f, VRC::PF_RGBA8));
                filter.processNewFrame(bundle, 0);
                glFinish();
            },
            [&] { raw.run(true); });
        state.counters["raw_ms"] = bench::msPerIteration(state, t.theirs);
        state.counters["ratio"] = t.theirs > 0 ? t.ours / t.theirs : 0.0;
        state.SetItemsProcessed(state.iterations());
    }
}
BENCHMARK(BM_GrabFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

void BM_HookReadBackBrightness(benchmark::State& state) {
    World world;
    if (!world.context) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        VQE::HookFilter hook(true);
        hook.setTag("hook");
        hook.attachRenderEngine(world.engine.get());
        hook.setViewport(VRC::Viewport(0, 0, kW, kH));
        hook.setInputTexture(world.frame.get(), 0);
        VRC::CBundle bundle;
        RawCopy raw(world.frame->getTextureId(), kW / 10, kH / 10);
        float sink = 0.f;
        const bench::SideBySide t = bench::timeSideBySide(
            state,
            [&] {
                // The read-back and the measure only; the hook's pass-through
                // draw of the whole frame is not part of the yardstick.
                hook.pushHookCommand("light", VQE::HookFilter::HOOK_FRAME_BRIGHTNESS);
                hook.takeCpuCopy(bundle);
                hook.processCPUAlgorithm(bundle);
                glFinish();
                sink += hook.getFloatData("light");
            },
            [&] {
                raw.run(true);
                sink += brightness(raw.pixels(), kW / 10, kH / 10);
            });
        benchmark::DoNotOptimize(sink);
        state.counters["yardstick_ms"] = bench::msPerIteration(state, t.theirs);
        state.counters["ratio"] = t.theirs > 0 ? t.ours / t.theirs : 0.0;
        state.SetItemsProcessed(state.iterations());
    }
}
BENCHMARK(BM_HookReadBackBrightness)->UseManualTime()->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

}  // namespace
