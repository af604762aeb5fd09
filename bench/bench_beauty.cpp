// The Beauty-12 filter (smooth 0.6, brighten 0.3) on a 720 x 1280 frame of
// the demo photo, through the filter and its render engine, against the same
// five shaders issued as raw GLES calls (own programs, textures and
// framebuffers).  Both finish the frame (glFinish); the ratio is a counter.
// The look-up-only case (smooth below 0.01) runs one pass.  CPU yardstick:
// OpenCV's bilateral filter (d 9) on the same frame.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/BenchTiming.h"
#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Beauty/filters/OQTBeauty12OptimizeFilter.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "platform/gl/GLContext.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"
#include "render_core/util/image/Image.h"

namespace {

using VQE::OQTBeauty12OptimizeFilter;

constexpr int W = 720;
constexpr int H = 1280;
const std::string kTable = std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/R375/brighten.png";

// The demo photo stretched over the frame (nearest), or a colour ramp when
// the photo is not in the cache.
std::vector<unsigned char> demoFrame() {
    const char* cache = std::getenv("CALV_CACHE_DIR");
    const char* home = std::getenv("HOME");
    const std::string path = (cache && *cache ? std::string(cache) : std::string(home ? home : "") + "/.cache/calvorine") +
                             "/photos/astronaut.png";
    std::unique_ptr<VRC::Image> photo = VRC::Image::loadFile(path, 1);
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 4, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* p = &out[(static_cast<size_t>(y) * W + x) * 4];
            if (photo && photo->isValid() && photo->getBytePerPixel() >= 3) {
                const int px = x * photo->getWidth() / W, py = y * photo->getHeight() / H;
                const unsigned char* q = photo->getData() + (py * photo->getWidth() + px) * photo->getBytePerPixel();
                p[0] = q[0], p[1] = q[1], p[2] = q[2];
            } else {
                p[0] = static_cast<unsigned char>(150 + x % 100), p[1] = static_cast<unsigned char>(y % 200);
                p[2] = static_cast<unsigned char>(90 + (x + y) % 60);
            }
        }
    return out;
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

// The filter on its own render engine.
class FilterRun {
public:
    FilterRun(float smooth, float brighten) {
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        m_engine->init(true);
        m_engine->getRenderDevice()->prepare();
        const auto pixels = demoFrame();
        m_input = m_engine->getTextureManager()->createTexture("bench_input", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8,
                                                               pixels.data(), false);
        m_filter.reset(new OQTBeauty12OptimizeFilter());
        m_filter->switchLUT(kTable);
        m_filter->setSmoothIntensity(smooth);
        m_filter->setBrightenIntensity(brighten);
        m_filter->attachRenderEngine(m_engine.get());
        m_filter->setViewport(VRC::Viewport(0, 0, W, H));
    }
    ~FilterRun() {
        m_filter.reset();
        m_input.reset();
        m_engine.reset();
    }
    void frame() {
        m_engine->getRenderDevice()->prepare();
        m_filter->setInputTexture(m_input.get(), 0);
        VRC::CBundle bundle;
        m_filter->processNewFrame(bundle, 0);
        glFinish();
    }

private:
    std::unique_ptr<VRC::RenderEngine> m_engine;
    VRC::SharePtr<VRC::Texture> m_input;
    std::unique_ptr<OQTBeauty12OptimizeFilter> m_filter;
};

GLuint program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        glAttachShader(p, s);
        glDeleteShader(s);
    }
    glBindAttribLocation(p, 0, "attPosition");
    glBindAttribLocation(p, 1, "attUV");
    glLinkProgram(p);
    return p;
}

GLuint texture(int w, int h, const void* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

GLuint framebuffer(GLuint target) {
    GLuint f = 0;
    glGenFramebuffers(1, &f);
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    return f;
}

// The same five passes as raw GL.
class RawRun {
public:
    RawRun(float smooth, float brighten) : m_smooth(smooth), m_brighten(brighten) {
        const char* vs = VQE::kPassThroughVertexShader;
        m_copy = program(vs, OQTBeauty12OptimizeFilter::kCopyFragmentShader);
        m_skin = program(vs, OQTBeauty12OptimizeFilter::kSkinFragmentShader);
        m_bilateral = program(OQTBeauty12OptimizeFilter::kBilateralVertexShader,
                              OQTBeauty12OptimizeFilter::kBilateralFragmentShader);
        m_smoothProgram = program(vs, OQTBeauty12OptimizeFilter::kSmoothFragmentShader);
        const auto pixels = demoFrame();
        m_input = texture(W, H, pixels.data());
        std::unique_ptr<VRC::Image> table = VRC::Image::loadFile(kTable, 1);
        std::vector<unsigned char> rgba(512 * 512 * 4, 255);
        if (table && table->isValid())
            for (int i = 0; i < 512 * 512; ++i)
                for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = table->getData()[i * table->getBytePerPixel() + c];
        m_table = texture(512, 512, rgba.data());
        m_scaled = texture(W / 2, H / 2, nullptr);
        m_mask = texture(W / 2, H / 2, nullptr);
        m_blur = texture(W / 2, H / 2, nullptr);
        m_output = texture(W, H, nullptr);
        for (GLuint t : {m_scaled, m_mask, m_blur, m_output}) m_fbos.push_back(framebuffer(t));
        const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        const unsigned short indices[] = {0, 1, 2, 1, 3, 2};
        glGenBuffers(1, &m_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glGenBuffers(1, &m_ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    }
    ~RawRun() {
        for (GLuint p : {m_copy, m_skin, m_bilateral, m_smoothProgram}) glDeleteProgram(p);
        for (GLuint f : m_fbos) glDeleteFramebuffers(1, &f);
        for (GLuint t : {m_input, m_table, m_scaled, m_mask, m_blur, m_output}) glDeleteTextures(1, &t);
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
    }
    void frame() {
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glDisable(GL_BLEND);
        const float halfW = W / 2, halfH = H / 2;
        if (m_smooth >= OQTBeauty12OptimizeFilter::kMinSmooth) {
            pass(m_copy, m_fbos[0], W / 2, H / 2, {m_input});
            pass(m_skin, m_fbos[1], W / 2, H / 2, {m_scaled});
            pass(m_bilateral, m_fbos[2], W / 2, H / 2, {m_scaled, m_mask}, 2.7f / halfW, 0.f);
            pass(m_bilateral, m_fbos[0], W / 2, H / 2, {m_blur, m_mask}, 0.f, 2.7f / halfH);
        }
        glUseProgram(m_smoothProgram);
        glUniform1f(glGetUniformLocation(m_smoothProgram, "smoothIntensity"), m_smooth);
        glUniform1f(glGetUniformLocation(m_smoothProgram, "brightenIntensity"), m_brighten);
        pass(m_smoothProgram, m_fbos[3], W, H, {m_input, m_scaled, m_mask, m_table});
        glFinish();
    }

private:
    void pass(GLuint p, GLuint fbo, int w, int h, std::initializer_list<GLuint> inputs, float dx = -1.f,
              float dy = 0.f) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        glUseProgram(p);
        static const char* const names[] = {"inputImageTexture1", "inputImageTexture2", "inputImageTexture3",
                                            "inputImageTexture4"};
        int unit = 0;
        for (GLuint t : inputs) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, t);
            glUniform1i(glGetUniformLocation(p, names[unit]), unit);
            ++unit;
        }
        if (dx >= 0.f) {
            glUniform1f(glGetUniformLocation(p, "texelWidthOffset"), dx);
            glUniform1f(glGetUniformLocation(p, "texelHeightOffset"), dy);
            glUniform1f(glGetUniformLocation(p, "distanceNormalizationFactor"), 2.746f);
        }
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }

    float m_smooth, m_brighten;
    GLuint m_copy = 0, m_skin = 0, m_bilateral = 0, m_smoothProgram = 0;
    GLuint m_input = 0, m_table = 0, m_scaled = 0, m_mask = 0, m_blur = 0, m_output = 0;
    std::vector<GLuint> m_fbos;
    GLuint m_vbo = 0, m_ibo = 0;
};

// Filter and raw GL side by side; the iteration time is the filter's.
void sideBySide(benchmark::State& state, float smooth, float brighten) {
    Context context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    FilterRun filter(smooth, brighten);
    RawRun raw(smooth, brighten);
    for (int i = 0; i < 3; ++i) {
        filter.frame();
        raw.frame();
    }
    const bench::SideBySide t = bench::timeSideBySide(state, [&] { filter.frame(); }, [&] { raw.frame(); });
    state.counters["filter_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["raw_gl_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ratio"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_Beauty12_Smooth06_Brighten03(benchmark::State& state) { sideBySide(state, 0.6f, 0.3f); }
BENCHMARK(BM_Beauty12_Smooth06_Brighten03)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Beauty12_LookupOnly_Smooth0005(benchmark::State& state) { sideBySide(state, 0.005f, 0.3f); }
BENCHMARK(BM_Beauty12_LookupOnly_Smooth0005)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OpenCvBilateral_d9(benchmark::State& state) {
    const auto pixels = demoFrame();
    cv::Mat rgba(H, W, CV_8UC4, const_cast<unsigned char*>(pixels.data()));
    cv::Mat rgb, out;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    for (auto _ : state) {
        cv::bilateralFilter(rgb, out, 9, 30.0, 5.0);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_OpenCvBilateral_d9)->Unit(benchmark::kMillisecond);

}  // namespace
