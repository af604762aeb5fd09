// A frame of 1,000 textured quads through the render engine against the same
// draws issued as raw GL calls on the same context.  Both finish the frame
// (glFinish), so the difference is the engine's CPU overhead per draw.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "platform/gl/GLContext.h"
#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexIndexSource.h"
#include "render_core/render/RenderFactory.h"

namespace {

using namespace VRC;

constexpr int kQuads = 1000;
constexpr unsigned kTargetSize = 256;

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 vUV;\n"
    "void main() { vUV = attUV; gl_Position = vec4(attPosition, 1.0); }\n";
const char* kFragment =
    "precision mediump float;\n"
    "varying vec2 vUV;\n"
    "uniform sampler2D uTex;\n"
    "uniform vec4 uTint;\n"
    "void main() { gl_FragColor = texture2D(uTex, vUV) * uTint; }\n";

struct Quad {
    float x0, y0, x1, y1;
};

std::vector<Quad> layout() {
    std::vector<Quad> quads;
    for (int i = 0; i < kQuads; ++i) {
        const float x = -1.0f + 0.0625f * static_cast<float>(i % 32);
        const float y = -1.0f + 0.0625f * static_cast<float>(i / 32);
        quads.push_back({x, y, x + 0.05f, y + 0.05f});
    }
    return quads;
}

class Context {
public:
    Context() {
        m_context = platform::GLContext::create(platform::GLApi::ES3);
        if (m_context) platform::GLContext::setCurrent(m_context.get());
    }
    ~Context() {
        platform::GLContext::setCurrent(nullptr);
    }
    bool ok() const { return m_context != nullptr; }

private:
    std::unique_ptr<platform::GLContext> m_context;
};

std::vector<unsigned char> checker() {
    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
        const unsigned char v = ((i / 64 / 8 + i % 64 / 8) % 2) ? 255 : 64;
        pixels[i * 4] = v, pixels[i * 4 + 1] = v, pixels[i * 4 + 2] = 255, pixels[i * 4 + 3] = 255;
    }
    return pixels;
}

void BM_EngineQuads(benchmark::State& state) {
    Context context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        auto engine = RenderFactory::getInstance()->createRenderEngine(ER_GLES30, false);
        engine->init(true);
        SharePtr<Program> program =
            engine->getProgramManager()->createProgram("quad", kVertex, kFragment);
        auto pixels = checker();
        SharePtr<Texture> image(engine->getTextureManager()->createTexture(
            "image", TT_2D, 64, 64, 0, PF_RGBA8, pixels.data(), false));
        SharePtr<Texture> target(engine->getTextureManager()->createTexture(
            "target", TT_2D, kTargetSize, kTargetSize, 0, PF_RGBA8, nullptr, false));
        SharePtr<RenderPipelineSingleAtt> pipeline(new RenderPipelineSingleAtt());
        pipeline->m_colorTarget = engine->createTextureTarget("t", target.get(), false, Color());
        pipeline->m_viewport = Viewport(0, 0, kTargetSize, kTargetSize);
        SharePtr<RenderState> renderState(new RenderState("quad"));
        renderState->m_program = program;
        renderState->addUniform(TextureState::create(image.get(), "uTex"));
        renderState->addUniform(ShaderUniform::create("uTint", Color(1.0f, 1.0f, 1.0f, 1.0f)));
        renderState->m_graphicsState.setBlendType(BT_TRANSPARENT_ALPHA);
        std::vector<SharePtr<VertexIndexSource>> sources;
        for (const Quad& q : layout()) {
            sources.push_back(engine->getVertexIndexSourceManager()->createVertexIndexSource(
                {Vec3(q.x0, q.y0, 0), Vec3(q.x1, q.y0, 0), Vec3(q.x1, q.y1, 0),
                 Vec3(q.x0, q.y1, 0)},
                {0, 1, 2, 0, 2, 3}, {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}, {}, {}));
        }
        RenderDevice* device = engine->getRenderDevice();
        for (auto _ : state) {
            device->prepare();
            for (const auto& source : sources) {
                RenderCommand command(renderState.get(), source.get(), pipeline.get());
                engine->pushCommand(&command, RenderCommandQueue::RT_OPAQUE);
            }
            engine->render();
            glFinish();
        }
        state.SetItemsProcessed(state.iterations() * kQuads);
    }
}
BENCHMARK(BM_EngineQuads)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

void BM_RawGlQuads(benchmark::State& state) {
    Context context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, kVertex},
                              {GL_FRAGMENT_SHADER, kFragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    const GLint aPos = glGetAttribLocation(program, "attPosition");
    const GLint aUV = glGetAttribLocation(program, "attUV");
    const GLint uTex = glGetUniformLocation(program, "uTex");
    const GLint uTint = glGetUniformLocation(program, "uTint");
    auto pixels = checker();
    GLuint image = 0, target = 0, fbo = 0;
    glGenTextures(1, &image);
    glBindTexture(GL_TEXTURE_2D, image);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTargetSize, kTargetSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    struct Buffers {
        GLuint pos, uv, index;
    };
    std::vector<Buffers> quads;
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const unsigned short indices[] = {0, 1, 2, 0, 2, 3};
    for (const Quad& q : layout()) {
        const float pos[] = {q.x0, q.y0, 0, q.x1, q.y0, 0, q.x1, q.y1, 0, q.x0, q.y1, 0};
        Buffers b{};
        glGenBuffers(1, &b.pos);
        glBindBuffer(GL_ARRAY_BUFFER, b.pos);
        glBufferData(GL_ARRAY_BUFFER, sizeof pos, pos, GL_STATIC_DRAW);
        glGenBuffers(1, &b.uv);
        glBindBuffer(GL_ARRAY_BUFFER, b.uv);
        glBufferData(GL_ARRAY_BUFFER, sizeof uvs, uvs, GL_STATIC_DRAW);
        glGenBuffers(1, &b.index);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.index);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        quads.push_back(b);
    }
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kTargetSize, kTargetSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        for (const Buffers& b : quads) {
            // What a feature needs per draw: its uniforms, texture and geometry.
            glUniform1i(uTex, 0);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, image);
            glUniform4f(uTint, 1.0f, 1.0f, 1.0f, 1.0f);
            glBindBuffer(GL_ARRAY_BUFFER, b.pos);
            glEnableVertexAttribArray(static_cast<GLuint>(aPos));
            glVertexAttribPointer(static_cast<GLuint>(aPos), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, b.uv);
            glEnableVertexAttribArray(static_cast<GLuint>(aUV));
            glVertexAttribPointer(static_cast<GLuint>(aUV), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.index);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            glDisableVertexAttribArray(static_cast<GLuint>(aPos));
            glDisableVertexAttribArray(static_cast<GLuint>(aUV));
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    for (const Buffers& b : quads) {
        glDeleteBuffers(1, &b.pos);
        glDeleteBuffers(1, &b.uv);
        glDeleteBuffers(1, &b.index);
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &image);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
}
BENCHMARK(BM_RawGlQuads)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

}  // namespace
