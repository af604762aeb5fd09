// A three-pass general effect (blur, tint, tint) at 1280 x 720 through the
// filter, against the same three passes issued as raw GLES calls (programs,
// framebuffers, quads) in the same run on the same context.  Both sides end
// each frame with glFinish.  Counters: filter_ms, raw_ms and filter_per_raw.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int W = 1280;
constexpr int H = 720;
const std::string kDir = std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/tests/data/ge_filter/";

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

GLuint rawProgram(const std::string& vertex, const std::string& fragment) {
    const GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair<GLenum, std::string>{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        const char* source = text.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "attPosition");
    glBindAttribLocation(program, 1, "attUV");
    glLinkProgram(program);
    return program;
}

std::shared_ptr<VQE::vqe_general_effect_info_st> pass(const char* name, const char* fragment, const char* input,
                                                      float tint) {
    auto p = std::make_shared<VQE::vqe_general_effect_info_st>();
    p->directory = kDir;
    p->name = name;
    p->vertexShader = "quad.vsh";
    p->fragmentShader = fragment;
    auto sampler = std::make_shared<VQE::vqe_general_effect_base_st>();
    sampler->name = "inputImageTexture";
    if (input) {
        sampler->type = VQE::GENERAL_UNIFORM_PASS_OUTPUT;
        p->inputEffect = {input};
    } else {
        sampler->type = VQE::GENERAL_UNIFORM_FILTER_INPUT;
    }
    p->uniforms.push_back(sampler);
    if (tint > 0.f) {
        auto colour = std::make_shared<VQE::vqe_general_effect_Vec4_st>();
        colour->name = "uTint";
        colour->type = VQE::GENERAL_UNIFORM_VEC4;
        colour->data = {VRC::Vec4(tint, 1.f, tint, 1.f)};
        p->uniforms.push_back(colour);
    } else {
        auto texel = std::make_shared<VQE::vqe_general_effect_base_st>();
        texel->name = "texelWidth";
        texel->type = VQE::GENERAL_UNIFORM_TEXEL_WIDTH;
        p->uniforms.push_back(texel);
    }
    return p;
}

void BM_GeneralEffectThreePasses(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    std::unique_ptr<VRC::RenderEngine> engine(
        VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false));
    engine->init(true);
    engine->getRenderDevice()->prepare();
    const std::vector<uint8_t> pixels = bench::randomBytes(static_cast<size_t>(W) * H * 4);
    VRC::SharePtr<VRC::Texture> input(engine->getTextureManager()->createTexture(
        "frame", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8, pixels.data(), false));

    VQE::GeneralEffectFilter filter;
    filter.setTag("bench_general_effect");
    filter.attachRenderEngine(engine.get());
    filter.setViewport(VRC::Viewport(0, 0, W, H));
    auto* config = new VQE::vqe_general_effect_st();
    config->needblend = false;
    config->passes = {pass("blur", "blur.fsh", nullptr, 0.f), pass("tint1", "tint.fsh", "blur", 0.9f),
                      pass("tint2", "tint.fsh", "tint1", 0.8f)};
    filter.setParam(config);
    VRC::CBundle bundle;
    bundle.SetDouble("delta_frame_time_stamp", 0.033);

    // The raw side: the same shaders, two intermediate textures and an output.
    const std::string vertex = readText(kDir + "quad.vsh");
    const GLuint blur = rawProgram(vertex, readText(kDir + "blur.fsh"));
    const GLuint tint = rawProgram(vertex, readText(kDir + "tint.fsh"));
    GLuint textures[3] = {bench::randomTexture(W, H), bench::randomTexture(W, H), bench::randomTexture(W, H)};
    GLuint fbos[3];
    for (int i = 0; i < 3; ++i) fbos[i] = bench::framebufferOver(textures[i]);
    const GLuint source = bench::randomTexture(W, H);
    // Linear sampling with clamped edges, as the engine's textures sample
    // (a texture left at the mipmapped default without mipmaps samples nothing).
    for (GLuint t : {textures[0], textures[1], textures[2], source}) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    auto rawPass = [&](GLuint program, GLuint from, GLuint fbo, float tintValue) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, from);
        glUniform1i(glGetUniformLocation(program, "inputImageTexture"), 0);
        if (tintValue > 0.f)
            glUniform4f(glGetUniformLocation(program, "uTint"), tintValue, 1.f, tintValue, 1.f);
        else
            glUniform1f(glGetUniformLocation(program, "texelWidth"), 1.f / W);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    };

    // Warm-up: the filter builds its passes, the driver compiles both sides.
    filter.setInputTexture(input.get(), 0);
    filter.processNewFrame(bundle, 0);
    glFinish();
    double filterTime = 0, rawTime = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        filter.setInputTexture(input.get(), 0);
        filter.processNewFrame(bundle, 0);
        glFinish();
        filterTime += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        rawPass(blur, source, fbos[0], 0.f);
        rawPass(tint, textures[0], fbos[1], 0.9f);
        rawPass(tint, textures[1], fbos[2], 0.8f);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
        rawTime += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["filter_ms"] = benchmark::Counter(filterTime * 1e3 / n);
    state.counters["raw_ms"] = benchmark::Counter(rawTime * 1e3 / n);
    state.counters["filter_per_raw"] = benchmark::Counter(rawTime > 0 ? filterTime / rawTime : 0);
    state.SetItemsProcessed(state.iterations());

    glDeleteBuffers(1, &vbo);
    glDeleteFramebuffers(3, fbos);
    glDeleteTextures(3, textures);
    glDeleteTextures(1, &source);
    glDeleteProgram(blur);
    glDeleteProgram(tint);
}
BENCHMARK(BM_GeneralEffectThreePasses)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

}  // namespace
