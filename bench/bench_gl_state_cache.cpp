// A frame of 500 draws of 4 entities whose state differs in a few groups:
// recorded into a sequence buffer and replayed through the GL state cache,
// against the same draws issued as raw GL calls that set every state each
// draw, on one context in one run.  Both finish the frame (glFinish).
// Counters: the cached/raw time ratio and the GL calls the cache saved.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "platform/gl/GLContext.h"

namespace {

using namespace LustrinEngine;

constexpr int kDraws = 500;
constexpr int kEntities = 4;
constexpr int kSize = 64;

const char* kVertex = "#version 300 es\nin vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n";
const char* kFragment = "#version 300 es\nprecision mediump float;\nuniform vec4 u_color;\nout vec4 o;\nvoid main() { o = u_color; }\n";

// Counts the calls that pass through the entry-point table.
long g_calls = 0;
#define CALV_COUNTING(ret, name, params, args) \
    ret count_##name params {                  \
        ++g_calls;                             \
        return GLFunctions::defaults().name args; \
    }
CALV_GL_FUNCTIONS(CALV_COUNTING)
#undef CALV_COUNTING
GLFunctions countingTable() {
    GLFunctions t;
#define CALV_FILL(ret, name, params, args) t.name = &count_##name;
    CALV_GL_FUNCTIONS(CALV_FILL)
#undef CALV_FILL
    return t;
}

struct Entity {
    PipelineRenderState state;
    float color[4];
    PassGLES30 pass;
    CommandBufferGLES30 uniforms, stateCommands, geometry;
};

struct Scene {
    std::unique_ptr<platform::GLContext> context;
    GLuint program = 0, vbo = 0, target = 0, fbo = 0;
    GLint colorLocation = -1;
    SymbolGLES2 symbol;
    GL::Buffer vertices;
    GeometryDesc geometryDesc;
    GL::Framebuffer framebuffer;
    Entity entities[kEntities];
    std::unique_ptr<ContextGLES30> cache;
    CommandBufferGLES30 sequence;

    bool init() {
        context = platform::GLContext::create(platform::GLApi::ES3);
        if (!context || !platform::GLContext::setCurrent(context.get())) return false;
        program = glCreateProgram();
        for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}}) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            glAttachShader(program, s);
            glDeleteShader(s);
        }
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        colorLocation = glGetUniformLocation(program, "u_color");
        const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

        symbol.program = program;
        symbol.attributes.push_back({0, "a_position", LTGVertexAttribType::POSITION});
        symbol.attribMask = 1;
        uniform_info color;
        color.type = SymbolType::Float4;
        color.location = colorLocation;
        symbol.uniforms.push_back(color);
        vertices.name = vbo;
        geometryDesc.buffers.push_back({reinterpret_cast<handle_DeviceBuffer_t*>(&vertices), 0, 8, 0});
        geometryDesc.attributes.push_back({"a_position", LTGVertexAttribType::POSITION, 0, 2, LTGDataType::F32, 0});
        geometryDesc.primitive = LTGPrimitive::TRIANGLE_STRIP;
        geometryDesc.vertexCount = 4;
        framebuffer.width = framebuffer.height = kSize;
        for (int i = 0; i < kEntities; ++i) {
            Entity& e = entities[i];
            // Entities differ in blending, depth testing and culling.
            e.state.rasterization = PipelineRasterization{};
            e.state.rasterization->cullMode = (i & 1) ? LTGCullFace::BACK : LTGCullFace::NONE;
            e.state.depthstencil = PipelineDepthStencil{};
            e.state.depthstencil->depthTestEnable = i >= 2;
            e.state.depthstencil->depthCompareOp = LTGCompareOp::ALWAYS;
            e.state.colorBlend = PipelineColorBlend{};
            PipelineColorBlendAttachment a;
            a.blendEnable = (i % 2) == 0;
            a.srcColorBlendFactor = LTGBlendFactor::SRC_ALPHA;
            a.dstColorBlendFactor = LTGBlendFactor::ONE_MINUS_SRC_ALPHA;
            e.state.colorBlend->attachments.push_back(a);
            e.color[0] = 0.25f * i, e.color[1] = 0.5f, e.color[2] = 1.0f - 0.25f * i, e.color[3] = 0.5f;
            e.pass.symbol = &symbol;
            e.pass.state = &e.state;
            e.pass.uniforms.resize(1);
            e.pass.uniforms[0].count = 1;
            e.pass.uniforms[0].values = e.color;
            e.uniforms.buildProgramUniformCommands(&e.pass);
            e.stateCommands.buildRenderStateCommands(&e.state);
            e.geometry.buildVertexGeometryCommands(&e.pass, geometryDesc, false);
        }
        cache = std::make_unique<ContextGLES30>();
        return true;
    }

    // What the renderer does per frame: copy the pass buffers into the
    // sequence, replay it through the cache, reset it.
    void cachedFrame() {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        sequence.reset();
        for (int d = 0; d < kDraws; ++d) {
            Entity& e = entities[d % kEntities];
            sequence.append(&e.uniforms);
            sequence.append(&e.stateCommands);
            sequence.buildDynamicRenderStateCommands(&e.state, nullptr, framebuffer);
            sequence.append(&e.geometry);
        }
        sequence.setContext(cache.get());
        sequence.play();
        glFinish();
    }

    // Every state of every draw set on GL directly.
    long rawFrame() {
        long calls = 1;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        for (int d = 0; d < kDraws; ++d) {
            const int i = d % kEntities;
            Entity& e = entities[i];
            glUseProgram(program);
            glUniform4fv(colorLocation, 1, e.color);
            glViewport(0, 0, kSize, kSize);
            glDepthRangef(0, 1);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_RASTERIZER_DISCARD);
            if (i & 1) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
            } else {
                glDisable(GL_CULL_FACE);
            }
            glFrontFace(GL_CCW);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_STENCIL_TEST);
            if (i >= 2)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_FALSE);
            glBlendColor(0, 0, 0, 0);
            if (i % 2 == 0) {
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
                glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
                calls += 3;
            } else {
                glDisable(GL_BLEND);
                calls += 1;
            }
            glColorMask(1, 1, 1, 1);
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribDivisor(0, 0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            calls += 20 + ((i & 1) ? 2 : 1);  // 20 calls every draw, plus culling
        }
        glFinish();
        return calls;
    }

    ~Scene() {
        if (!context) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &target);
        glDeleteBuffers(1, &vbo);
        glDeleteProgram(program);
        cache.reset();
        platform::GLContext::setCurrent(nullptr);
    }
};

void BM_GlStateCacheFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.init()) {
        state.SkipWithError("no GL context");
        return;
    }
    // Calls that reach GL in one cached frame (counted once, outside the timing).
    static const GLFunctions counting = countingTable();
    const GLFunctions* previous = GLFunctions::install(&counting);
    g_calls = 0;
    scene.cachedFrame();
    const long cachedCalls = g_calls + 1;  // + glFinish
    GLFunctions::install(previous);
    long rawCalls = 0;
    for (int i = 0; i < 5; ++i) scene.cachedFrame(), rawCalls = scene.rawFrame();  // warm-up

    using Clock = std::chrono::steady_clock;
    double cached = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        scene.cachedFrame();
        auto t1 = Clock::now();
        scene.rawFrame();
        auto t2 = Clock::now();
        cached += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cached_ms"] = 1e3 * cached / n;
    state.counters["raw_ms"] = 1e3 * raw / n;
    state.counters["ratio"] = cached / raw;
    state.counters["gl_calls_cached"] = static_cast<double>(cachedCalls);
    state.counters["gl_calls_raw"] = static_cast<double>(rawCalls);
    state.counters["gl_calls_saved"] = static_cast<double>(rawCalls - cachedCalls);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_GlStateCacheFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
