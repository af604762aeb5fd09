#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/Shader.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles20/ProgramGLES20.h"
#include "render_core/render/gles20/ProgramManagerGLES20.h"
#include "render_core/render/gles30/ProgramGLES30.h"
#include "render_core/render/gles30/ProgramManagerGLES30.h"
#include "render_core/render/tests/GlTestSupport.h"

namespace {

using namespace VRC;

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "void main() { gl_Position = vec4(attPosition, 1.0); }\n";
const char* kFragment =
    "precision mediump float;\n"
    "uniform vec4 uColor;\n"
    "void main() { gl_FragColor = vec4(gl_FragCoord.x / 16.0, gl_FragCoord.y / 16.0, uColor.b, uColor.a); }\n";

class GlProgram : public rc_test::GlVersionTest {
protected:
    std::unique_ptr<ProgramManager> makeManager() const {
        if (es3()) return std::make_unique<ProgramManagerGLES30>();
        return std::make_unique<ProgramManagerGLES20>();
    }
    // Draws a full-screen quad with the program bound.
    void drawQuad(Program* program) {
        const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        GLuint vbo = 0;
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        const int loc = program->getAttributeId("attPosition");
        ASSERT_GE(loc, 0);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(loc);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &vbo);
    }
    void TearDown() override {
        glUseProgram(0);
        EXPECT_EQ(glErrorCount(), m_errorsBefore);
        rc_test::GlVersionTest::TearDown();
    }
    unsigned long m_errorsBefore = glErrorCount();
};

TEST_P(GlProgram, BuildsOnFirstPrepareAndDrawsWithItsUniforms) {
    auto manager = makeManager();
    SharePtr<Program> program = manager->createProgram("gradient", kVertex, kFragment);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->getProgramId(), 0u);  // nothing compiled yet
    Target target = makeTarget(16, 16);
    ASSERT_TRUE(program->apply());
    ASSERT_NE(program->getProgramId(), 0u);
    const int color = program->getUniformId("uColor");
    ASSERT_GE(color, 0);
    glUniform4f(color, 0.0f, 0.0f, 0.5f, 1.0f);
    drawQuad(program.get());

    std::vector<unsigned char> expected(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned char* p = &expected[(y * 16 + x) * 4];
            p[0] = static_cast<unsigned char>((x + 0.5f) / 16.0f * 255.0f + 0.5f);
            p[1] = static_cast<unsigned char>((y + 0.5f) / 16.0f * 255.0f + 0.5f);
            p[2] = 128;
            p[3] = 255;
        }
    auto result = platform::testing::compareRgba(readPixels(16, 16), expected, 16, 16, 2,
                                                 "GlProgram_gradient_" + std::to_string(GetParam()));
    EXPECT_TRUE(result.match) << "max diff " << result.maxDiff << ", see " << result.actualPath;
    destroyTarget(target);
}

TEST_P(GlProgram, SourceChangeRebuildsAndEmptiesLocationCaches) {
    auto manager = makeManager();
    SharePtr<Program> program = manager->createProgram("p", kVertex, kFragment);
    ASSERT_TRUE(program->prepare());
    const unsigned first = program->getProgramId();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(program->getUniformId("uScale"), -1);  // not declared yet: cached -1

    program->getShader(Shader::SHADER_FRAGMENT)
        ->setSource(
            "precision mediump float;\nuniform float uScale;\n"
            "void main() { gl_FragColor = vec4(uScale); }\n");
    ASSERT_TRUE(program->prepare());
    EXPECT_FALSE(glIsProgram(first) && program->getProgramId() != first);
    EXPECT_NE(program->getProgramId(), 0u);
    EXPECT_GE(program->getUniformId("uScale"), 0);  // asked again after the rebuild
    EXPECT_TRUE(program->prepare());  // nothing changed: no rebuild
}

TEST_P(GlProgram, MissingNamesAreLoggedOnceAndCached) {
    auto manager = makeManager();
    SharePtr<Program> program = manager->createProgram("p", kVertex, kFragment);
    ASSERT_TRUE(program->prepare());
    rc_test::LogCounter log("uMissing");
    EXPECT_EQ(program->getUniformId("uMissing"), -1);
    EXPECT_EQ(program->getUniformId("uMissing"), -1);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(program->getAttributeId("attNowhere"), -1);
}

struct BrokenCase {
    const char* what;
    const char* vertex;
    const char* fragment;
    const char* message20;
    const char* message30;
};

TEST_P(GlProgram, FailedBuildsAnswerFalseLeaveNoGlObjectsAndAreNotRetried) {
    const std::vector<BrokenCase> cases = {
        {"vertex does not compile", "void main() { gl_Position = nope; }", kFragment,
         "vertexShader or vertexShader is invalid", "invalid vertex shader"},
        {"fragment does not compile", kVertex, "void main() { gl_FragColor = nope; }",
         "vertexShader or vertexShader is invalid", "invalid fragment shader"},
        {"does not link", kVertex,
         "precision mediump float;\nvarying vec2 vNeverWritten;\n"
         "void main() { gl_FragColor = vec4(vNeverWritten, 0.0, 1.0); }\n",
         "buildProgram: unlinked", "buildProgram: unlinked"},
    };
    auto manager = makeManager();
    for (const BrokenCase& c : cases) {
        rc_test::LogCounter log(es3() ? c.message30 : c.message20);
        SharePtr<Program> program = manager->createProgram("broken", c.vertex, c.fragment);
        EXPECT_FALSE(program->prepare()) << c.what;
        EXPECT_EQ(program->getProgramId(), 0u) << c.what;
        EXPECT_TRUE(program->isLinked()) << c.what;  // built once, not again
        EXPECT_FALSE(program->prepare()) << c.what;
        EXPECT_FALSE(program->apply()) << c.what;
        EXPECT_EQ(log.count(), 1) << c.what;  // the later prepares built nothing
        program->doApply();                    // no program to use
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0) << c.what;
        EXPECT_EQ(program->getUniformId("uColor"), -1) << c.what;
        EXPECT_TRUE(platform::testing::liveGlObjects().empty()) << c.what;
    }
}

TEST_P(GlProgram, AFailedProgramBuildsAgainOnceAShaderChanges) {
    auto manager = makeManager();
    SharePtr<Program> program = manager->createProgram("p", kVertex, "void main() { gl_FragColor = nope; }");
    EXPECT_FALSE(program->prepare());
    EXPECT_FALSE(program->prepare());
    program->getShader(Shader::SHADER_FRAGMENT)->setSource(kFragment);
    EXPECT_TRUE(program->prepare());
    EXPECT_NE(program->getProgramId(), 0u);
    EXPECT_GE(program->getUniformId("uColor"), 0);
}

TEST_P(GlProgram, NullShadersGiveAProgramWithoutShaders) {
    auto manager = makeManager();
    const char* message = es3() ? "ProgramManagerGLES30: program setShader while fragment shader invalid"
                                : "ProgramManagerGLES20: program setShader while fragment shader invalid";
    rc_test::LogCounter log(message);
    SharePtr<Program> program =
        manager->createProgram("p", Shader::create("", Shader::SHADER_VERTEX, kVertex), nullptr);
    ASSERT_TRUE(program);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(program->getShader(Shader::SHADER_VERTEX), nullptr);
    EXPECT_FALSE(program->prepare());
}

INSTANTIATE_TEST_SUITE_P(GlPrograms, GlProgram, ::testing::Values(20, 30), rc_test::versionName);

// The desktop-GL text tools.
TEST(ShaderTextTools, ReplaceString) {
    std::string text = "aaa";
    ProgramGLES20::replaceString(text, "a", "aa", 0);
    EXPECT_EQ(text, "aaaaaa");
    text = "abc";
    ProgramGLES30::replaceString(text, "", "x", 0);
    EXPECT_EQ(text, "abc");
    ProgramGLES20::replaceString(text, "a", "x", 10);
    EXPECT_EQ(text, "abc");
    text = "a-b-a";
    ProgramGLES20::replaceString(text, "a", "z", 1);
    EXPECT_EQ(text, "a-b-z");
}

TEST(ShaderTextTools, RegexReplaceRemovesRequireAndEnableDirectivesOnly) {
    const std::string ext = "GL_OES_standard_derivatives";
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"#extension GL_OES_standard_derivatives : enable\nx", "\nx"},
        {"#  extension   GL_OES_standard_derivatives:require\n", "\n"},
        {"#extensionGL_OES_standard_derivatives  :  enable", ""},
        {"#extension GL_OES_standard_derivatives : warn\n", "#extension GL_OES_standard_derivatives : warn\n"},
        {"#extension GL_OES_standard_derivatives : disable", "#extension GL_OES_standard_derivatives : disable"},
        {"#extension\tGL_OES_standard_derivatives : enable", "#extension\tGL_OES_standard_derivatives : enable"},
        {"#extension GL_EXT_frag_depth : enable", "#extension GL_EXT_frag_depth : enable"},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        ProgramGLES20::regexReplace(text, ext);
        EXPECT_EQ(text, c.out) << c.in;
    }
    // Names are matched literally, and a name that is no valid pattern is harmless.
    std::string text = "#extension GLXOES : enable";
    ProgramGLES30::regexReplace(text, "GL.OES");
    EXPECT_EQ(text, "#extension GLXOES : enable");
    ProgramGLES30::regexReplace(text, "GL_(broken");
    EXPECT_EQ(text, "#extension GLXOES : enable");
}

TEST(ShaderTextTools, ConvertToDesktopGl) {
    std::string es2 =
        "precision mediump float;\nvarying highp vec2 uv;\nfloat highpValue;\r\n"
        "#extension GL_EXT_shader_texture_lod : enable\nvec4 c = texture2DLodEXT(s, uv, 0.0);\n";
    ProgramGLES20::convertToOpenGLShader(es2);
    EXPECT_EQ(es2,
              "\nvarying  vec2 uv;\nfloat Value;\n"
              "#extension GL_ARB_shader_texture_lod : enable\nvec4 c = texture2DLod(s, uv, 0.0);\n");

    std::string es3 = "#version 300 es\nprecision highp float;\n#extension GL_EXT_frag_depth : require\n";
    ProgramGLES30::convertToOpenGLShader(es3);
    EXPECT_EQ(es3, "#version 330\n#version 300 es\nprecision highp float;\n\n");
    std::string es1 = "void main() {}";
    ProgramGLES30::convertToOpenGLShader(es1);
    EXPECT_EQ(es1, "#version 100\nvoid main() {}");
}

}  // namespace
