// The matting feature's hot passes on a 1280 × 720 frame, each through the
// filter and its render engine against the same shaders issued as raw GLES
// calls (own programs, textures and framebuffers) in the same run:
// - the person composite: the mask upload, the copy of the frame and the
//   blended matting pass with a two-colour border;
// - the sky mask refinement: the two guided-filter passes at 320 × 640.
// Both sides finish the frame (glFinish); the ratio is a counter.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "bench/BenchEngine.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/Features/Matting/MattingFilter.h"
#include "effect/Features/Matting/SkyMaskProcessor.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"

namespace {

constexpr int W = 1280;
constexpr int H = 720;
// The largest mask a record holds at this aspect: 560 × 320.
constexpr int MW = 560;
constexpr int MH = 320;
constexpr int RW = 320;
constexpr int RH = 640;

std::vector<unsigned char> frame(int w, int h, int k) {
    std::vector<unsigned char> p(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<unsigned char>((x * 3 + k) & 0xff), q[1] = static_cast<unsigned char>((y * 5) & 0xff);
            q[2] = static_cast<unsigned char>((x + y + 7 * k) & 0xff), q[3] = 255;
        }
    return p;
}

std::vector<unsigned char> personMask() {
    std::vector<unsigned char> m(static_cast<size_t>(MW) * MH);
    for (int y = 0; y < MH; ++y)
        for (int x = 0; x < MW; ++x) {
            const float dx = (x - MW / 2.f) / (MW * 0.2f), dy = (y - MH / 2.f) / (MH * 0.4f);
            const float d = dx * dx + dy * dy;
            m[static_cast<size_t>(y) * MW + x] = static_cast<unsigned char>(d < 0.8f ? 255 : d > 1.2f ? 0 : (1.2f - d) / 0.4f * 255);
        }
    return m;
}

GLuint alphaTexture(int w, int h, const void* bytes) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, bytes);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void bindSampler(GLuint program, const char* name, int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, name), unit);
}

// ---- person composite ------------------------------------------------------

class RawComposite {
public:
    RawComposite(const std::vector<unsigned char>& input, const std::vector<unsigned char>& camera,
                 const std::vector<unsigned char>& mask)
        : m_mask(mask) {
        m_input = bench::linearTexture(W, H, input.data());
        m_camera = bench::linearTexture(W, H, camera.data());
        m_output = bench::linearTexture(W, H, nullptr);
        m_maskTexture = alphaTexture(MW, MH, mask.data());
        m_fbo = bench::framebufferOver(m_output);
        m_copy = bench::filterProgram(VQE::kPassThroughVertexShader, VQE::kPassThroughFragmentShader);
        m_matting = bench::filterProgram(VQE::kPassThroughVertexShader, VQE::MattingFilter::fragmentShader());
    }
    ~RawComposite() {
        glDeleteProgram(m_copy);
        glDeleteProgram(m_matting);
        glDeleteFramebuffers(1, &m_fbo);
        for (GLuint t : {m_input, m_camera, m_output, m_maskTexture}) glDeleteTextures(1, &t);
    }
    void frame() {
        glBindTexture(GL_TEXTURE_2D, m_maskTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, MW, MH, GL_ALPHA, GL_UNSIGNED_BYTE, m_mask.data());
        m_quad.bind();
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, W, H);
        glUseProgram(m_copy);
        bindSampler(m_copy, "inputImageTexture1", 0, m_input);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glUseProgram(m_matting);
        bindSampler(m_matting, "inputImageTexture", 0, m_camera);
        bindSampler(m_matting, "mattingAlphaTexture", 1, m_maskTexture);
        bindSampler(m_matting, "backgroundTexture", 2, m_input);
        glUniform1f(glGetUniformLocation(m_matting, "influencefactor"), 0.3f);
        glUniform4f(glGetUniformLocation(m_matting, "mattingBorderColor1"), 1.f, 0.f, 0.f, 1.f);
        glUniform4f(glGetUniformLocation(m_matting, "mattingBorderColor2"), 0.f, 0.f, 1.f, 1.f);
        glUniform1i(glGetUniformLocation(m_matting, "borderType"), 2);
        glUniform1i(glGetUniformLocation(m_matting, "FlipY"), 1);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glDisable(GL_BLEND);
        glFinish();
    }

private:
    const std::vector<unsigned char>& m_mask;
    GLuint m_input = 0, m_camera = 0, m_output = 0, m_maskTexture = 0, m_fbo = 0, m_copy = 0, m_matting = 0;
    bench::IndexedQuad m_quad;
};

void BM_MattingComposite_1280x720(benchmark::State& state) {
    bench::OwnContext context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const auto input = frame(W, H, 0), camera = frame(W, H, 1);
    const auto mask = personMask();
    auto result = std::make_unique<algorithm_result_matting_st>();
    result->mask_width = MW;
    result->mask_height = MH;
    std::copy(mask.begin(), mask.end(), result->mask);
    {
        bench::EngineInput side(W, H, input.data());
        VRC::SharePtr<VRC::Texture> src(side.engine->getTextureManager()->createTexture(
            "src_texture", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8, camera.data(), false));
        side.engine->getTextureManager()->addTexture(src);
        auto filter = std::make_unique<VQE::MattingFilter>();
        auto* record = new VQE::vqe_filter_matting_st();
        record->border = std::make_unique<VQE::vqe_matting_border_st>();
        record->border->type = 2;
        record->border->fps = 0.5;
        record->border->colors = {VRC::Color(1.f, 0.f, 0.f, 1.f), VRC::Color(0.f, 0.f, 1.f, 1.f)};
        filter->setParam(record);
        filter->attachRenderEngine(side.engine.get());
        filter->setViewport(VRC::Viewport(0, 0, W, H));
        RawComposite raw(input, camera, mask);
        auto ours = [&] {
            VRC::CBundle bundle;
            bundle.SetHandle("matting", result.get());
            side.frame(*filter, bundle);
        };
        for (int i = 0; i < 3; ++i) ours(), raw.frame();
        const bench::SideBySide t = bench::timeSideBySide(state, ours, [&] { raw.frame(); });
        bench::reportSideBySide(state, t, "filter_ms", "raw_gl_ms");
        state.SetItemsProcessed(state.iterations() * W * H);
        filter.reset();
        src.reset();
    }
}
BENCHMARK(BM_MattingComposite_1280x720)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- sky mask refinement ---------------------------------------------------

class RawRefine {
public:
    RawRefine(const std::vector<unsigned char>& camera, const std::vector<unsigned char>& mask) {
        m_camera = bench::linearTexture(W, H, camera.data());
        m_mask = alphaTexture(MW, MH, mask.data());
        m_blur1 = bench::linearTexture(RW, RH, nullptr);
        m_blur3 = bench::linearTexture(RW, RH, nullptr);
        m_fbo1 = bench::framebufferOver(m_blur1);
        m_fbo3 = bench::framebufferOver(m_blur3);
        m_pass0 = bench::filterProgram(VQE::kPassThroughVertexShader, VQE::SkyMaskProcessor::horizontalShader());
        m_pass1 = bench::filterProgram(VQE::kPassThroughVertexShader, VQE::SkyMaskProcessor::verticalShader());
    }
    ~RawRefine() {
        glDeleteProgram(m_pass0);
        glDeleteProgram(m_pass1);
        for (GLuint f : {m_fbo1, m_fbo3}) glDeleteFramebuffers(1, &f);
        for (GLuint t : {m_camera, m_mask, m_blur1, m_blur3}) glDeleteTextures(1, &t);
    }
    void frame() {
        m_quad.bind();
        glViewport(0, 0, RW, RH);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo1);
        glUseProgram(m_pass0);
        bindSampler(m_pass0, "inputImageTexture", 0, m_camera);
        bindSampler(m_pass0, "maskTexture", 1, m_mask);
        glUniform1f(glGetUniformLocation(m_pass0, "texelWidthOffset"), 1.f / MW);
        glUniform1f(glGetUniformLocation(m_pass0, "texelHeightOffset"), 0.f);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo3);
        glUseProgram(m_pass1);
        bindSampler(m_pass1, "inputImageTexture", 0, m_blur1);
        bindSampler(m_pass1, "originImageTexture", 1, m_camera);
        glUniform1f(glGetUniformLocation(m_pass1, "texelWidthOffset"), 0.f);
        glUniform1f(glGetUniformLocation(m_pass1, "texelHeightOffset"), 1.f / MH);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }

private:
    GLuint m_camera = 0, m_mask = 0, m_blur1 = 0, m_blur3 = 0, m_fbo1 = 0, m_fbo3 = 0, m_pass0 = 0, m_pass1 = 0;
    bench::IndexedQuad m_quad;
};

void BM_SkyMaskRefine_320x640_From1280x720(benchmark::State& state) {
    bench::OwnContext context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const auto camera = frame(W, H, 2);
    const auto mask = personMask();
    {
        bench::EngineInput side(W, H, camera.data());
        VRC::SharePtr<VRC::Texture> maskTexture(side.engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, MW, MH, 0, VRC::PF_A8, mask.data(), false));
        VQE::SkyMaskProcessor processor;
        processor.attach(side.engine.get());
        processor.setViewport(VRC::Viewport(0, 0, RW, RH));
        RawRefine raw(camera, mask);
        auto ours = [&] {
            side.engine->getRenderDevice()->prepare();
            processor.handle2(maskTexture.get(), side.input.get(), MW, MH);
            glFinish();
        };
        for (int i = 0; i < 3; ++i) ours(), raw.frame();
        const bench::SideBySide t = bench::timeSideBySide(state, ours, [&] { raw.frame(); });
        bench::reportSideBySide(state, t, "processor_ms", "raw_gl_ms");
        state.SetItemsProcessed(state.iterations() * RW * RH);
        maskTexture.reset();
    }
}
BENCHMARK(BM_SkyMaskRefine_320x640_From1280x720)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
