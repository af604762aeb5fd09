// The body box and leg filters on a 720 x 1280 frame with an upright
// skeleton, each through the filter and its render engine against its
// built-in shader issued as raw GLES calls (own program, textures and
// framebuffer) with the same uniforms.  Both finish the frame (glFinish);
// the ratio is a counter.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/Features/BodyDistortion/LegDistortionFilter.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "platform/gl/GLContext.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"

namespace {

constexpr int W = 720;
constexpr int H = 1280;

std::vector<unsigned char> frame() {
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 4, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* p = &out[(static_cast<size_t>(y) * W + x) * 4];
            p[0] = static_cast<unsigned char>(x % 256);
            p[1] = static_cast<unsigned char>(y % 256);
            p[2] = static_cast<unsigned char>((x / 40 + y / 40) % 2 ? 200 : 40);
        }
    return out;
}

algorithm_result_skeleton_st skeleton() {
    static const float kPoints[18][2] = {{360, 200}, {360, 300}, {440, 310}, {470, 450}, {480, 580}, {280, 310},
                                         {250, 450}, {240, 580}, {420, 640}, {425, 880}, {430, 1120}, {300, 640},
                                         {295, 880}, {290, 1120}, {375, 185}, {345, 185}, {390, 195}, {330, 195}};
    algorithm_result_skeleton_st sk;
    sk.body_count = 1;
    sk.width = W;
    sk.height = H;
    for (int i = 0; i < 18; ++i) sk.bodies[0].key_points[i] = {kPoints[i][0], kPoints[i][1], true, 0.9f};
    return sk;
}

class Context {
public:
    Context() {
        m_context = platform::GLContext::create(platform::GLApi::ES3);
        if (m_context) platform::GLContext::setCurrent(m_context.get());
    }
    ~Context() { platform::GLContext::setCurrent(nullptr); }
    bool ok() const { return m_context != nullptr; }

private:
    std::unique_ptr<platform::GLContext> m_context;
};

template <class F>
class FilterRun {
public:
    explicit FilterRun(float scale) : m_filter(new F()) {
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        m_engine->init(true);
        m_engine->getRenderDevice()->prepare();
        const auto pixels = frame();
        m_input = m_engine->getTextureManager()->createTexture("bench_input", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8,
                                                               pixels.data(), false);
        auto* record = new VQE::vqe_filter_body_distortion_st();
        VQE::vqe_body_distortion_item_st item;
        item.scale = scale;
        record->items.push_back(item);
        m_filter->setParam(record);
        m_filter->attachRenderEngine(m_engine.get());
        m_filter->setViewport(VRC::Viewport(0, 0, W, H));
        m_skeleton = skeleton();
    }
    ~FilterRun() {
        m_filter.reset();
        m_input.reset();
        m_engine.reset();
    }
    void run() {
        m_engine->getRenderDevice()->prepare();
        m_filter->setInputTexture(m_input.get(), 0);
        VRC::CBundle bundle;
        bundle.SetHandle("skeletondetect", &m_skeleton);
        m_filter->processNewFrame(bundle, 0);
        glFinish();
    }
    F& filter() { return *m_filter; }

private:
    std::unique_ptr<VRC::RenderEngine> m_engine;
    VRC::SharePtr<VRC::Texture> m_input;
    std::unique_ptr<F> m_filter;
    algorithm_result_skeleton_st m_skeleton;
};

// One full-screen pass as raw GL calls.
class RawPass {
public:
    explicit RawPass(const char* fragment) {
        const auto pixels = frame();
        m_input = texture(pixels.data());
        m_output = texture(nullptr);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_output, 0);
        m_program = glCreateProgram();
        const char* sources[2] = {VQE::VQEImageProcessFilter::kDefaultVertexShader, fragment};
        const GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        for (int i = 0; i < 2; ++i) {
            GLuint s = glCreateShader(types[i]);
            glShaderSource(s, 1, &sources[i], nullptr);
            glCompileShader(s);
            glAttachShader(m_program, s);
            glDeleteShader(s);
        }
        glBindAttribLocation(m_program, 0, "attPosition");
        glBindAttribLocation(m_program, 1, "attUV");
        glLinkProgram(m_program);
        const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        const unsigned short indices[] = {0, 1, 2, 1, 3, 2};
        glGenBuffers(1, &m_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glGenBuffers(1, &m_ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    }
    ~RawPass() {
        glDeleteProgram(m_program);
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteTextures(1, &m_input);
        glDeleteTextures(1, &m_output);
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
    }
    GLuint program() const { return m_program; }
    // Binds the pass; the caller sets its uniforms, then draw() runs it.
    void bind() {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, W, H);
        glUseProgram(m_program);
    }
    void draw() {
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_input);
        glUniform1i(glGetUniformLocation(m_program, "inputImageTexture1"), 0);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }

private:
    static GLuint texture(const void* pixels) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }
    GLuint m_input = 0, m_output = 0, m_fbo = 0, m_program = 0, m_vbo = 0, m_ibo = 0;
};

void report(benchmark::State& state, const bench::SideBySide& t) {
    state.SetItemsProcessed(state.iterations() * W * H);
    state.counters["raw_ms"] = 1000.0 * t.theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = t.theirs > 0 ? t.ours / t.theirs : 0.0;
}

void BM_BodyBox_Scale08(benchmark::State& state) {
    Context context;
    if (!context.ok()) return state.SkipWithError("no GL context");
    FilterRun<VQE::BodyDistortionFilter> ours(0.8f);
    for (int i = 0; i < 30; ++i) ours.run();  // settles the scale and the box
    auto& f = ours.filter();
    RawPass raw(VQE::BodyDistortionShaders::kBodyFragmentShader);
    const auto t = bench::timeSideBySide(state, [&] { ours.run(); }, [&] {
        raw.bind();
        const GLuint p = raw.program();
        glUniform2f(glGetUniformLocation(p, "left_top"), f.getLeftTop().x, f.getLeftTop().y);
        glUniform2f(glGetUniformLocation(p, "right_bottom"), f.getRightBottom().x, f.getRightBottom().y);
        glUniform1f(glGetUniformLocation(p, "scale"), f.getScale());
        glUniform1i(glGetUniformLocation(p, "orient"), f.getOrient());
        glUniform1f(glGetUniformLocation(p, "xstd"), f.getXstd());
        glUniform1f(glGetUniformLocation(p, "head_rate"), 0.33333f);
        raw.draw();
    });
    report(state, t);
}
BENCHMARK(BM_BodyBox_Scale08)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Leg_Scale12(benchmark::State& state) {
    Context context;
    if (!context.ok()) return state.SkipWithError("no GL context");
    FilterRun<VQE::LegDistortionFilter> ours(1.2f);
    for (int i = 0; i < 40; ++i) ours.run();  // past the presence wait, scale at its bound
    auto& f = ours.filter();
    RawPass raw(VQE::BodyDistortionShaders::kLegFragmentShader);
    const auto t = bench::timeSideBySide(state, [&] { ours.run(); }, [&] {
        raw.bind();
        const GLuint p = raw.program();
        glUniform2f(glGetUniformLocation(p, "range_weight_mean"), f.getRangeWeightMean().x, f.getRangeWeightMean().y);
        glUniform1f(glGetUniformLocation(p, "scale"), f.getScale());
        glUniform1i(glGetUniformLocation(p, "orient"), f.getOrient());
        raw.draw();
    });
    report(state, t);
}
BENCHMARK(BM_Leg_Scale12)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
