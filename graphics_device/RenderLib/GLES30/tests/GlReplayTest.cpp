// Replay on a real context: the host's state survives engine rendering, a
// recorded quad draws the expected pixels, and a program with 16 sampler units
// (more than the cache's table) replays correctly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/tests/BuilderFixture.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

using namespace LustrinEngine;
using namespace gles_testing;

GLuint compile(const char* vs, const char* fs) {
    auto stage = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof(log), nullptr, log);
            ADD_FAILURE() << log;
        }
        return s;
    };
    GLuint p = glCreateProgram();
    GLuint v = stage(GL_VERTEX_SHADER, vs), f = stage(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glBindAttribLocation(p, 0, "a_position");
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    EXPECT_TRUE(ok);
    return p;
}

const char* kVertex = R"(#version 300 es
in vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); })";

class GlReplay : public platform::testing::GlTest {};

GLint geti(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

TEST_F(GlReplay, HostStateSurvivesEngineRendering) {
    const GLuint hostProgram = compile(kVertex, "#version 300 es\nprecision mediump float; out vec4 o; void main() { o = vec4(1); }");
    GLuint hostTex[4], engineTex[4], hostSampler[4], engineSampler = 0, vao = 0, buffers[3];
    glGenTextures(4, hostTex);
    glGenTextures(4, engineTex);
    glGenSamplers(4, hostSampler);
    glGenSamplers(1, &engineSampler);
    glGenVertexArrays(1, &vao);
    glGenBuffers(3, buffers);  // host vertices, host elements, engine elements
    for (int u = 0; u < 4; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, hostTex[u]);
        glBindSampler(u, hostSampler[u]);
    }
    glActiveTexture(GL_TEXTURE2);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribDivisor(1, 3);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glUseProgram(hostProgram);
    glViewport(3, 4, 50, 60);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 30, 40);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    glBlendColor(0.25f, 0.5f, 0.75f, 1.0f);
    glEnable(GL_STENCIL_TEST);
    glStencilFuncSeparate(GL_FRONT, GL_EQUAL, 3, 0x0F);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glPolygonOffset(2.0f, 3.0f);

    // The reference reads back clamped to the stencil bits of the bound framebuffer.
    const GLint hostStencilRef = geti(GL_STENCIL_REF);
    ContextGLES30 cache;
    cache.syncState(STATE_EVERYTHING);
    cache.pushState(STATE_EVERYTHING);

    CommandBufferGLES30 engine;
    engine.logger_glViewport(0, 0, 8, 8);
    engine.logger_glScissor(0, 0, 8, 8);
    engine.logger_glDisable(GL_BLEND);
    engine.logger_glDisable(GL_SCISSOR_TEST);
    engine.logger_glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    engine.logger_glBlendColor(0, 0, 0, 0);
    engine.logger_glDisable(GL_STENCIL_TEST);
    engine.logger_glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 0xFF);
    engine.logger_glDisable(GL_DEPTH_TEST);
    engine.logger_glDepthFunc(GL_ALWAYS);
    engine.logger_glDepthMask(1);
    engine.logger_glUseProgram(0);
    for (unsigned u = 0; u < 4; ++u) {
        engine.logger_glBindSampledTexture(u, GL_TEXTURE_2D, engineTex[u]);
        engine.logger_glBindSampler(u, u == 0 ? engineSampler : 0);
    }
    engine.logger_glBindVertexArray(0);
    engine.logger_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    engine.logger_glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    engine.logger_glEnableVertexAttribArray(0);
    engine.logger_glVertexAttribDivisor(0, 1);
    engine.setContext(&cache);
    engine.play();
    CALV_EXPECT_NO_GL_ERROR();

    {
        RecordingGL::Scope rec;
        cache.popState();
        // Unchanged values are not set again; changed ones once.
        EXPECT_TRUE(RecordingGL::named("glPolygonOffset(").empty());
        EXPECT_TRUE(RecordingGL::named("glFrontFace(").empty());
        EXPECT_TRUE(RecordingGL::named("glCullFace(").empty());
        EXPECT_TRUE(RecordingGL::named("glStencilOpSeparate(").empty());
        EXPECT_TRUE(RecordingGL::named("glStencilMaskSeparate(").empty());
        EXPECT_TRUE(RecordingGL::named("glBlendEquationSeparate(").empty());
        EXPECT_EQ(RecordingGL::named("glViewport(").size(), 1u);
        EXPECT_EQ(RecordingGL::named("glScissor(").size(), 1u);
        EXPECT_EQ(RecordingGL::named("glBlendColor(").size(), 1u);
        EXPECT_EQ(RecordingGL::named("glStencilFuncSeparate(").size(), 1u);
        EXPECT_EQ(RecordingGL::named("glEnable(").size(), 4u);  // scissor, stencil, depth, blend
    }
    CALV_EXPECT_NO_GL_ERROR();

    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(std::vector<GLint>(v, v + 4), (std::vector<GLint>{3, 4, 50, 60}));
    glGetIntegerv(GL_SCISSOR_BOX, v);
    EXPECT_EQ(std::vector<GLint>(v, v + 4), (std::vector<GLint>{1, 2, 30, 40}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(geti(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(geti(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    GLfloat bc[4];
    glGetFloatv(GL_BLEND_COLOR, bc);
    EXPECT_FLOAT_EQ(bc[1], 0.5f);
    EXPECT_EQ(geti(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(geti(GL_STENCIL_REF), hostStencilRef);
    EXPECT_EQ(geti(GL_DEPTH_FUNC), GL_LEQUAL);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_FALSE(depthMask);
    EXPECT_EQ(geti(GL_CURRENT_PROGRAM), static_cast<GLint>(hostProgram));
    EXPECT_EQ(geti(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    for (int u = 0; u < 4; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        EXPECT_EQ(geti(GL_TEXTURE_BINDING_2D), static_cast<GLint>(hostTex[u])) << "unit " << u;
        EXPECT_EQ(geti(GL_SAMPLER_BINDING), static_cast<GLint>(hostSampler[u])) << "unit " << u;
    }
    EXPECT_EQ(geti(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
    EXPECT_EQ(geti(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
    EXPECT_EQ(geti(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[0]));
    GLint attrib = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attrib);
    EXPECT_EQ(attrib, 1);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &attrib);
    EXPECT_EQ(attrib, 3);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attrib);
    EXPECT_EQ(attrib, 0);

    glBindVertexArray(0);
    glUseProgram(0);
    for (int u = 0; u < 4; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindSampler(u, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteSamplers(4, hostSampler);
    glDeleteSamplers(1, &engineSampler);
    glDeleteTextures(4, hostTex);
    glDeleteTextures(4, engineTex);
    glDeleteProgram(hostProgram);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// A pass drawing a quad over the left half of the target.
struct QuadScene {
    ProgramBuilder program;
    PassGLES30 pass;
    GL::Buffer vertices;
    GeometryDesc geometry;
    GLuint vbo = 0;

    void init(GLuint glProgram) {
        program.symbol.program = glProgram;
        program.addAttribute("a_position", 0, LTGVertexAttribType::POSITION);
        pass.symbol = &program.symbol;
        const float quad[] = {-1, -1, 0, -1, -1, 1, 0, 1};
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        vertices.name = vbo;
        geometry.buffers.push_back({handleOf(vertices), 0, 8, 0});
        geometry.attributes.push_back({"a_position", LTGVertexAttribType::POSITION, 0, 2, LTGDataType::F32, 0});
        geometry.primitive = LTGPrimitive::TRIANGLE_STRIP;
        geometry.vertexCount = 4;
    }
    void record(CommandBufferGLES30& frame, const GL::Framebuffer& fb) {
        CommandBufferGLES30 uniforms, state, geometryCommands;
        uniforms.buildProgramUniformCommands(&pass);
        state.buildRenderStateCommands(nullptr);
        geometryCommands.buildVertexGeometryCommands(&pass, geometry, false);
        frame.append(&uniforms);
        frame.append(&state);
        frame.buildDynamicRenderStateCommands(nullptr, nullptr, fb);
        frame.append(&geometryCommands);
    }
    void destroy() { glDeleteBuffers(1, &vbo); }
};

TEST_F(GlReplay, RecordedQuadDrawsTheExpectedPixels) {
    const GLuint prog = compile(kVertex, R"(#version 300 es
precision mediump float;
uniform vec4 u_color;
uniform float u_scale;
out vec4 o;
void main() { o = u_color * u_scale; })");
    Target target = makeTarget(16, 16);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    QuadScene scene;
    scene.init(prog);
    scene.program.addUniform("u_color", SymbolType::Float4, glGetUniformLocation(prog, "u_color"));
    scene.program.addUniform("u_scale", SymbolType::Float, glGetUniformLocation(prog, "u_scale"));
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const float scale = 1.0f;
    scene.pass.uniforms.resize(2);
    scene.pass.uniforms[0] = {1, 0, color, 0};
    scene.pass.uniforms[1] = {1, 0, &scale, 0};
    GL::Framebuffer fb;
    fb.width = fb.height = 16;
    CommandBufferGLES30 frame;
    scene.record(frame, fb);
    ContextGLES30 cache;
    frame.setContext(&cache);
    frame.play();
    CALV_EXPECT_NO_GL_ERROR();
    const std::vector<unsigned char> px = readPixels(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const unsigned char* p = &px[(y * 16 + x) * 4];
            const int expect[3] = {x < 8 ? 51 : 0, x < 8 ? 102 : 0, x < 8 ? 153 : 0};
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c], expect[c], 1) << x << "," << y;
        }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    scene.destroy();
    glDeleteProgram(prog);
    destroyTarget(target);
}

TEST_F(GlReplay, SixteenSamplerUnitsReplayPastTheCacheTable) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    if (units < 16) GTEST_SKIP() << "fewer than 16 texture units";
    std::string fs = "#version 300 es\nprecision mediump float;\nuniform sampler2D u_tex[16];\nout vec4 o;\nvoid main() {\n  vec4 s = vec4(0.0);\n";
    for (int i = 0; i < 16; ++i) fs += "  s += texture(u_tex[" + std::to_string(i) + "], vec2(0.5));\n";
    fs += "  o = s;\n}\n";
    const GLuint prog = compile(kVertex, fs.c_str());
    // Texture i holds 1/255 * (i+1) in red, so the sum shows every unit was bound right.
    GLuint tex[16];
    glGenTextures(16, tex);
    std::vector<std::unique_ptr<TestTexture>> owned;
    std::vector<DeviceTexture> values;
    int expectedRed = 0;
    for (int i = 0; i < 16; ++i) {
        const unsigned char texel[4] = {static_cast<unsigned char>(i + 1), 0, 0, 0};
        expectedRed += i + 1;
        glBindTexture(GL_TEXTURE_2D, tex[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        GL::Texture t;
        t.name = tex[i];
        owned.push_back(std::make_unique<TestTexture>(t));
        values.emplace_back(owned.back().get());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    Target target = makeTarget(4, 4);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    QuadScene scene;
    scene.init(prog);
    std::vector<int> unitList;
    for (int i = 0; i < 16; ++i) unitList.push_back(15 - i);  // highest units first
    glUseProgram(prog);
    for (int i = 0; i < 16; ++i)
        glUniform1i(glGetUniformLocation(prog, ("u_tex[" + std::to_string(i) + "]").c_str()), unitList[i]);
    glUseProgram(0);
    scene.program.addUniform("u_tex", SymbolType::Texture2D, glGetUniformLocation(prog, "u_tex[0]"), unitList);
    scene.pass.uniforms.resize(1);
    scene.pass.uniforms[0] = {16, 0, values.data(), 0};
    GL::Framebuffer fb;
    fb.width = fb.height = 4;
    CommandBufferGLES2 frame;  // the GLES2 form: texture parameters per element
    CommandBufferGLES2 uniforms, geometryCommands;
    uniforms.buildProgramUniformCommands(&scene.pass);
    geometryCommands.buildVertexGeometryCommands(&scene.pass, scene.geometry, false);
    frame.append(&uniforms);
    frame.buildRenderStateCommands(nullptr);
    frame.buildDynamicRenderStateCommands(nullptr, nullptr, fb);
    frame.append(&geometryCommands);
    ContextGLES2 cache;
    frame.setContext(&cache);
    frame.play();
    CALV_EXPECT_NO_GL_ERROR();
    const std::vector<unsigned char> px = readPixels(4, 4);
    EXPECT_NEAR(px[0], expectedRed, 1);
    for (int u = 0; u < 16; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    scene.destroy();
    glDeleteTextures(16, tex);
    glDeleteProgram(prog);
    destroyTarget(target);
}

}  // namespace
