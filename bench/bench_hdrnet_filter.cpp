// The HDR feature's grid pass on a 1920 × 1080 frame: through the filter and
// its render engine (uniform and grid uploads included) against the same
// shader issued as raw GLES calls (own program, 3D textures and framebuffer)
// in the same run.  Both sides upload the three grid rows every frame, as a
// delivered result changes them, and finish the frame (glFinish); the ratio
// is a counter.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "bench/BenchEngine.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/Features/Hdrnet/HdrnetFilter.h"
#include "effect/Features/Hdrnet/HdrnetParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHdrNet.h"

namespace {

using VQE::HdrnetFilter;

constexpr int W = 1920;
constexpr int H = 1080;

std::vector<unsigned char> frame() {
    std::vector<unsigned char> p(static_cast<size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* q = &p[(static_cast<size_t>(y) * W + x) * 4];
            q[0] = static_cast<unsigned char>(x * 255 / (W - 1)), q[1] = static_cast<unsigned char>(y * 255 / (H - 1));
            q[2] = static_cast<unsigned char>((x + y) & 0xff), q[3] = 255;
        }
    return p;
}

struct Result {
    algorithm_result_hdrnet_st record;
    std::vector<float> grid = std::vector<float>(HdrnetFilter::kGridFloats);
    Result() {
        for (int i = 0; i < 9; i += 4) record.ccm[i] = 1.f;
        for (int i = 0; i < 48; ++i) {
            record.shifts[i] = static_cast<float>(i / 3) / 16.f;
            record.slopes[i] = i < 3 ? 1.f : 0.05f;
        }
        record.channel_mix_weight[0] = record.channel_mix_weight[1] = record.channel_mix_weight[2] = 0.33f;
        for (size_t i = 0; i < grid.size(); ++i) grid[i] = (i % 4 == (i / (grid.size() / 3)) % 4) ? 0.9f : 0.02f;
        record.grid = grid.data();
    }
};

GLuint gridTexture() {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_3D, t);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

class RawGridPass {
public:
    RawGridPass(const std::vector<unsigned char>& input, const Result& result) : m_result(result) {
        m_input = bench::linearTexture(W, H, input.data());
        m_output = bench::linearTexture(W, H, nullptr);
        m_fbo = bench::framebufferOver(m_output);
        for (GLuint& t : m_rows) t = gridTexture();
        m_program = bench::filterProgram(HdrnetFilter::vertexShader(), HdrnetFilter::fragmentShader());
    }
    ~RawGridPass() {
        glDeleteProgram(m_program);
        glDeleteFramebuffers(1, &m_fbo);
        for (GLuint t : {m_input, m_output, m_rows[0], m_rows[1], m_rows[2]}) glDeleteTextures(1, &t);
    }
    void frame() {
        const algorithm_result_hdrnet_st& r = m_result.record;
        m_quad.bind();
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, W, H);
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_input);
        glUniform1i(glGetUniformLocation(m_program, "inputImageTexture"), 0);
        const char* names[3] = {"sAffineGridRow0", "sAffineGridRow1", "sAffineGridRow2"};
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE1 + i);
            glBindTexture(GL_TEXTURE_3D, m_rows[i]);
            glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, HdrnetFilter::kGridGuide, HdrnetFilter::kGridWidth,
                         HdrnetFilter::kGridHeight, 0, GL_RGBA, GL_FLOAT,
                         r.grid + static_cast<size_t>(i) * HdrnetFilter::kGridTexels * 4);
            glUniform1i(glGetUniformLocation(m_program, names[i]), 1 + i);
        }
        glUniform1i(glGetUniformLocation(m_program, "enableHdr"), 1);
        glUniformMatrix3fv(glGetUniformLocation(m_program, "ccm"), 1, GL_TRUE, r.ccm);
        glUniform3fv(glGetUniformLocation(m_program, "ccm_bias"), 1, r.ccm_bias);
        glUniform3fv(glGetUniformLocation(m_program, "shifts"), 16, r.shifts);
        glUniform3fv(glGetUniformLocation(m_program, "slopes"), 16, r.slopes);
        glUniform3fv(glGetUniformLocation(m_program, "mix_weight"), 1, r.channel_mix_weight);
        glUniform1f(glGetUniformLocation(m_program, "mix_bias"), r.channel_mix_bias);
        glUniform1f(glGetUniformLocation(m_program, "intensity"), 1.f);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }

private:
    const Result& m_result;
    GLuint m_input = 0, m_output = 0, m_fbo = 0, m_program = 0;
    GLuint m_rows[3] = {0, 0, 0};
    bench::IndexedQuad m_quad;
};

void BM_HdrnetGridPass_1920x1080(benchmark::State& state) {
    bench::OwnContext context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const auto input = frame();
    const Result result;
    {
        bench::EngineInput side(W, H, input.data());
        auto filter = std::make_unique<HdrnetFilter>();
        auto* record = new VQE::vqe_filter_hdrnet_config_st();
        record->needblend = false;
        filter->setParam(record);
        filter->attachRenderEngine(side.engine.get());
        filter->setViewport(VRC::Viewport(0, 0, W, H));
        RawGridPass raw(input, result);
        auto ours = [&] {
            VRC::CBundle bundle;
            bundle.SetHandle(HdrnetFilter::RESULT_KEY, const_cast<algorithm_result_hdrnet_st*>(&result.record));
            side.frame(*filter, bundle);
        };
        for (int i = 0; i < 3; ++i) ours(), raw.frame();
        const bench::SideBySide t = bench::timeSideBySide(state, ours, [&] { raw.frame(); });
        bench::reportSideBySide(state, t, "filter_ms", "raw_gl_ms");
        state.SetItemsProcessed(state.iterations() * W * H);
        filter.reset();
    }
}
BENCHMARK(BM_HdrnetGridPass_1920x1080)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
