// Patched sources compile and link on real ES 2 and ES 3 contexts, and drawing
// with them proves the flip: each flag, height and scale uniform turns what is
// read or drawn upside down.
#include <gtest/gtest.h>

#include <array>

#include "graphics_device/tests/FlipPatchFixtures.h"
#include "platform/gl/testing/GlTestFixture.h"

using namespace flip_fixtures;
using namespace LustrinEngine;

namespace {

GLuint compileShader(GLenum type, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[4096] = {};
        glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
        log += buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links vs and fs with aPosition at location 0; 0 and a log on failure.
GLuint linkProgram(const std::string& vs, const std::string& fs, std::string& log) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, log);
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, log);
    GLuint program = 0;
    if (v && f) {
        program = glCreateProgram();
        glAttachShader(program, v);
        glAttachShader(program, f);
        glBindAttribLocation(program, 0, "aPosition");
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buffer[4096] = {};
            glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
            log += buffer;
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return program;
}

std::string versionLine(const std::string& source) {
    const size_t at = source.find("#version");
    return at == std::string::npos ? std::string() : source.substr(at, source.find('\n', at) + 1 - at);
}

// A plain other stage for a fixture, in the fixture's language version.
std::string companion(const std::string& fixture, LTGShaderType stage) {
    const std::string version = versionLine(fixture);
    if (stage == LTGShaderType::FRAGMENT) {
        if (version.empty())
            return "attribute vec4 aPosition;\nvarying vec2 vTexCoord;\n"
                   "void main() { vTexCoord = aPosition.xy * 0.5 + 0.5; gl_Position = aPosition; }\n";
        return version + "in vec4 aPosition;\nout vec2 vTexCoord;\n"
                         "void main() { vTexCoord = aPosition.xy * 0.5 + 0.5; gl_Position = aPosition; }\n";
    }
    return version + "precision mediump float;\nin vec2 vTexCoord;\nout vec4 fragColor;\n"
                     "void main() { fragColor = vec4(vTexCoord, 0.0, 1.0); }\n";
}

class GlShaderPatcherCompileTest : public platform::testing::GlTest,
                                   public ::testing::WithParamInterface<platform::GLApi> {
protected:
    platform::GLApi api() const override { return GetParam(); }
};

TEST_P(GlShaderPatcherCompileTest, EveryPatchedFixtureCompilesAndLinks) {
    for (bool oldPatcher : {true, false}) {
        for (const std::string& name : fixtureNames()) {
            const std::string source = readText(dataPath(name));
            const LTGShaderType stage = stageOf(name);
            std::unordered_map<std::string, uint64_t> samplers;
            const std::string patched = patchWith(oldPatcher, stage, source, samplers);
            const std::string other = companion(source, stage);
            std::string log;
            const GLuint program = stage == LTGShaderType::VERTEX ? linkProgram(patched, other, log)
                                                                  : linkProgram(other, patched, log);
            EXPECT_NE(program, 0u) << name << (oldPatcher ? " (wrappers)" : " (coordinate helpers)") << "\n"
                                   << log << "\n" << patched;
            if (program) glDeleteProgram(program);
        }
    }
    CALV_EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Gl, GlShaderPatcherCompileTest,
                         ::testing::Values(platform::GLApi::ES2, platform::GLApi::ES3),
                         [](const auto& info) { return info.param == platform::GLApi::ES2 ? "ES2" : "ES3"; });

constexpr int kSize = 4;

// Draws with patched sources into a 4x4 target; the texture's row r has red r * 60 + 20.
class GlShaderPatcherDrawTest : public platform::testing::GlTest, public ::testing::WithParamInterface<bool> {
protected:
    struct Uniforms {
        float flag = 0.0f;
        float yUp = 1.0f;
        float height = kSize;
        int early = 0;
    };

    void SetUp() override {
        GlTest::SetUp();
        m_target = makeTarget(kSize, kSize);
        std::array<unsigned char, kSize * kSize * 4> pixels{};
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                unsigned char* p = &pixels[(y * kSize + x) * 4];
                p[0] = static_cast<unsigned char>(y * 60 + 20);
                p[3] = 255;
            }
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) glTexParameteri(GL_TEXTURE_2D, p, GL_NEAREST);
        for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) glTexParameteri(GL_TEXTURE_2D, p, GL_CLAMP_TO_EDGE);
        glGenBuffers(1, &m_buffer);
    }

    void TearDown() override {
        glDeleteBuffers(1, &m_buffer);
        glDeleteTextures(1, &m_texture);
        destroyTarget(m_target);
        GlTest::TearDown();
    }

    // Red of each row of the target, bottom row first; empty if the program failed.
    std::vector<int> draw(const std::string& vs, const std::string& fs, const Uniforms& u,
                          std::array<float, 8> quad = {-1, -1, 1, -1, -1, 1, 1, 1}) {
        std::unordered_map<std::string, uint64_t> vsSamplers, fsSamplers;
        const std::string pvs = patchWith(GetParam(), LTGShaderType::VERTEX, vs, vsSamplers);
        const std::string pfs = patchWith(GetParam(), LTGShaderType::FRAGMENT, fs, fsSamplers);
        std::string log;
        const GLuint program = linkProgram(pvs, pfs, log);
        EXPECT_NE(program, 0u) << log << "\n" << pvs << "\n" << pfs;
        if (!program) return {};
        glUseProgram(program);
        glUniform4f(glGetUniformLocation(program, "u_is_texture_0_flip_"), u.flag, 0.0f, 0.0f, 0.0f);
        glUniform1f(glGetUniformLocation(program, "u_Is_Y_up"), u.yUp);
        glUniform1f(glGetUniformLocation(program, "u_FlipPatch_Rt_height_"), u.height);
        glUniform1i(glGetUniformLocation(program, "u_early"), u.early);
        glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        const std::vector<unsigned char> pixels = readPixels(kSize, kSize);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
        glDeleteProgram(program);
        CALV_EXPECT_NO_GL_ERROR();
        std::vector<int> rows;
        for (int y = 0; y < kSize; ++y) rows.push_back(pixels[(y * kSize + 1) * 4]);
        return rows;
    }

    static std::vector<int> textureRows(std::initializer_list<int> rows) {
        std::vector<int> reds;
        for (int r : rows) reds.push_back(r * 60 + 20);
        return reds;
    }

    Target m_target;
    GLuint m_texture = 0;
    GLuint m_buffer = 0;
};

const char* kVs100 =
    "attribute vec4 aPosition;\nvarying vec2 vTexCoord;\n"
    "void main() { vTexCoord = aPosition.xy * 0.5 + 0.5; gl_Position = aPosition; }\n";
const char* kVs300 =
    "#version 300 es\nin vec4 aPosition;\nout vec2 vTexCoord;\n"
    "void main() { vTexCoord = aPosition.xy * 0.5 + 0.5; gl_Position = aPosition; }\n";

std::string fs300(const std::string& body) {
    return "#version 300 es\nprecision mediump float;\nuniform sampler2D u_tex;\nin vec2 vTexCoord;\n"
           "out vec4 fragColor;\nvoid main() { " + body + " }\n";
}

TEST_P(GlShaderPatcherDrawTest, FlagReversesTheRowOrderOfALookup) {
    const std::string fs100 = "precision mediump float;\nuniform sampler2D u_tex;\nvarying vec2 vTexCoord;\n"
                              "void main() { gl_FragColor = texture2D(u_tex, vTexCoord); }\n";
    EXPECT_EQ(draw(kVs100, fs100, {0.0f}), textureRows({0, 1, 2, 3}));
    EXPECT_EQ(draw(kVs100, fs100, {1.0f}), textureRows({3, 2, 1, 0}));
    const std::string fs = fs300("fragColor = texture(u_tex, vTexCoord);");
    EXPECT_EQ(draw(kVs300, fs, {0.0f}), textureRows({0, 1, 2, 3}));
    EXPECT_EQ(draw(kVs300, fs, {1.0f}), textureRows({3, 2, 1, 0}));
}

TEST_P(GlShaderPatcherDrawTest, OffsetLookupReadsTheMirroredNeighbour) {
    const std::string fs = fs300("fragColor = textureOffset(u_tex, vTexCoord, ivec2(0, 1));");
    // Unflipped: the row above (clamped); flipped: the mirrored row's neighbour in flipped order.
    EXPECT_EQ(draw(kVs300, fs, {0.0f}), textureRows({1, 2, 3, 3}));
    EXPECT_EQ(draw(kVs300, fs, {1.0f}), textureRows({2, 1, 0, 0}));
}

TEST_P(GlShaderPatcherDrawTest, TexelFetchReadsTheMirroredRow) {
    const std::string fs = fs300("fragColor = texelFetch(u_tex, ivec2(gl_FragCoord.xy), 0);");
    EXPECT_EQ(draw(kVs300, fs, {0.0f}), textureRows({0, 1, 2, 3}));
    EXPECT_EQ(draw(kVs300, fs, {1.0f}), textureRows({3, 2, 1, 0}));
}

TEST_P(GlShaderPatcherDrawTest, FragCoordMirrorsAgainstTheTargetHeight) {
    const std::string fs = fs300("fragColor = vec4((gl_FragCoord.y - 0.5) * 60.0 + 20.0, 0.0, 0.0, 255.0) / 255.0;");
    EXPECT_EQ(draw(kVs300, fs, {0.0f, 1.0f}), textureRows({0, 1, 2, 3}));
    // Mirrored against a height of 4 the rows read 3.5 .. 0.5; the full-screen
    // quad covers the same pixels upside down.
    EXPECT_EQ(draw(kVs300, fs, {0.0f, -1.0f, 4.0f}), textureRows({3, 2, 1, 0}));
}

TEST_P(GlShaderPatcherDrawTest, NegativeYUpFlipsTheVertexOutputThroughEveryExit) {
    const std::string vs =
        "#version 300 es\nuniform bool u_early;\nin vec4 aPosition;\nout vec2 vTexCoord;\n"
        "void main() { vTexCoord = vec2(0.5);\n"
        "    gl_Position = vec4(aPosition.x, aPosition.y * 0.5 + 0.5, 0.0, 1.0);\n"
        "    if (u_early) return;\n    gl_Position.w = 1.0;\n}\n";
    const std::string fs = fs300("fragColor = vec4(1.0);");
    const std::vector<int> top = {0, 0, 255, 255}, bottom = {255, 255, 0, 0};
    for (int early : {0, 1}) {
        EXPECT_EQ(draw(vs, fs, {0.0f, 1.0f, 4.0f, early}), top) << early;
        EXPECT_EQ(draw(vs, fs, {0.0f, -1.0f, 4.0f, early}), bottom) << early;
    }
}

INSTANTIATE_TEST_SUITE_P(Gl, GlShaderPatcherDrawTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wrappers" : "CoordinateHelpers"; });

}  // namespace
