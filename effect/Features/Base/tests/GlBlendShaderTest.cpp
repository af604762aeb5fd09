// Every blend mode and transparent variant drawn on a real context over a
// strip of (sticker, background) pixel pairs and compared with the CPU
// formulas.  Tolerance: 2 of 255 per channel (3 for the HLG variants, whose
// exp/log run at shader precision).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/Base/EffectBlendShader.h"
#include "effect/Features/Base/tests/BlendReference.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << "shader compile failed: " << log << "\n" << source;
    }
    return shader;
}

GLuint link(const char* vs, const char* fs) {
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glBindAttribLocation(program, 0, "attPosition");
    glBindAttribLocation(program, 1, "attUV");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        ADD_FAILURE() << "program link failed: " << log;
    }
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

GLuint makeTexture(const std::vector<unsigned char>& rgba, int width, int height) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return t;
}

struct BlendCase {
    int variant;
    float alphaFactor;
    int gamut;
};

std::string caseName(const ::testing::TestParamInfo<BlendCase>& info) {
    std::string n = "Mode" + std::to_string(info.param.variant) + "_Af" +
                    std::to_string(static_cast<int>(std::lround(info.param.alphaFactor * 100)));
    if (info.param.gamut == EFFECT_BLEND_GAMUT_HLG) n += "_Hlg";
    return n;
}

std::vector<BlendCase> allCases() {
    std::vector<BlendCase> cases;
    for (float af : {1.0f, 0.5f}) {
        for (int m = 0; m < EFFECT_BLEND_MODE_COUNT; ++m) {
            cases.push_back({m, af, 0});
            cases.push_back({m + EFFECT_BLEND_TRANSPARENT_OFFSET, af, 0});
        }
    }
    for (int m : {EFFECT_BLEND_ADD, EFFECT_BLEND_LINEAR_DODGE, EFFECT_BLEND_SCREEN}) {
        cases.push_back({m + EFFECT_BLEND_TRANSPARENT_OFFSET, 1.0f, EFFECT_BLEND_GAMUT_HLG});
        cases.push_back({m + EFFECT_BLEND_TRANSPARENT_OFFSET, 0.5f, EFFECT_BLEND_GAMUT_HLG});
        // gamut 3 on a mode that has no HLG variant changes nothing.
        cases.push_back({m, 1.0f, EFFECT_BLEND_GAMUT_HLG});
    }
    return cases;
}

// The strip: sticker colours (straight, then premultiplied by their alpha)
// against background colours, with alpha 1, about one half and 0.  Colour 0
// and 255 exercise burn and dodge at their ends.
struct Strip {
    std::vector<unsigned char> sticker;
    std::vector<unsigned char> background;
    int width = 0;
};

Strip makeStrip() {
    const unsigned char bg[] = {0, 64, 128, 200, 255};
    const unsigned char fg[] = {0, 30, 127, 128, 200, 255};
    const unsigned char alpha[] = {255, 128, 0};
    Strip s;
    for (int bi = 0; bi < 5; ++bi)
        for (int fi = 0; fi < 6; ++fi)
            for (unsigned char a : alpha) {
                const unsigned char colour[3] = {fg[fi], fg[(fi + 2) % 6], fg[(fi + 4) % 6]};
                for (unsigned char c : colour)
                    s.sticker.push_back(static_cast<unsigned char>(std::lround(c * a / 255.0)));
                s.sticker.push_back(a);
                s.background.push_back(bg[bi]);
                s.background.push_back(bg[(bi + 1) % 5]);
                s.background.push_back(bg[(bi + 3) % 5]);
                s.background.push_back(255);
                ++s.width;
            }
    return s;
}

class GlBlendShaderTest : public platform::testing::GlTest,
                          public ::testing::WithParamInterface<BlendCase> {
protected:
    // Draws a full-target quad with the pair of `variant`; positions and UVs
    // as given (4 vertices, triangle strip).
    std::vector<unsigned char> drawStrip(const char* vs, const char* fs, const Strip& strip,
                                         float alphaFactor, int gamut, const float* positions,
                                         const float* uvs, const float* perspective = nullptr) {
        Target target = makeTarget(strip.width, 1);
        GLuint program = link(vs, fs);
        GLuint bgTex = makeTexture(strip.background, strip.width, 1);
        GLuint stTex = makeTexture(strip.sticker, strip.width, 1);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, bgTex);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, stTex);
        glUniform1i(glGetUniformLocation(program, "inputImageTexture1"), 0);
        glUniform1i(glGetUniformLocation(program, "inputImageTexture2"), 1);
        glUniform1f(glGetUniformLocation(program, "alphaFactor"), alphaFactor);
        glUniform2f(glGetUniformLocation(program, "bgResolution"), float(strip.width), 1.f);
        GLint gamutLoc = glGetUniformLocation(program, "gamut");
        if (gamutLoc >= 0) glUniform1i(gamutLoc, gamut);
        if (perspective)
            glUniformMatrix3fv(glGetUniformLocation(program, "perspectiveMat"), 1, GL_FALSE, perspective);
        glViewport(0, 0, strip.width, 1);
        glClearColor(0.3f, 0.3f, 0.3f, 0.3f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        std::vector<unsigned char> out = readPixels(strip.width, 1);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glDeleteTextures(1, &bgTex);
        glDeleteTextures(1, &stTex);
        glDeleteProgram(program);
        destroyTarget(target);
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }
};

const float kQuad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
const float kQuadUV[] = {0, 0, 1, 0, 0, 1, 1, 1};

TEST_P(GlBlendShaderTest, MatchesCpuFormula) {
    const BlendCase c = GetParam();
    const Strip strip = makeStrip();
    const auto mode = static_cast<EffectBlendMode>(c.variant);
    std::vector<unsigned char> actual =
        drawStrip(getVertexShaderWithMode(mode, STRETCH_TYPE_PLAIN), getFragmentShaderWithMode(mode),
                  strip, c.alphaFactor, c.gamut, kQuad, kQuadUV);

    const int tolerance = c.gamut == EFFECT_BLEND_GAMUT_HLG ? 3 : 2;
    std::vector<unsigned char> expected(actual.size());
    for (int i = 0; i < strip.width; ++i) {
        blend_ref::Rgba s, b;
        for (int k = 0; k < 4; ++k) {
            s[k] = strip.sticker[i * 4 + k] / 255.f;
            b[k] = strip.background[i * 4 + k] / 255.f;
        }
        bool ambiguous = false;
        blend_ref::Rgba r = blend_ref::blend(c.variant, s, b, c.alphaFactor, c.gamut, &ambiguous);
        for (int k = 0; k < 4; ++k)
            expected[i * 4 + k] = static_cast<unsigned char>(std::lround(std::clamp(r[k], 0.f, 1.f) * 255.f));
        // A threshold hit within float noise may fall either way: take the GPU's side.
        if (ambiguous)
            for (int k = 0; k < 3; ++k) expected[i * 4 + k] = actual[i * 4 + k];
    }
    auto result = platform::testing::compareRgba(actual, expected, strip.width, 1, tolerance,
                                                 "blend_" + caseName({c, 0}));
    EXPECT_TRUE(result.match) << "max diff " << result.maxDiff << ", " << result.mismatched
                              << " pixels; see " << result.actualPath;
}

INSTANTIATE_TEST_SUITE_P(GlBlend, GlBlendShaderTest, ::testing::ValuesIn(allCases()), caseName);

// Spot checks of the properties the modes promise, on the same rig.
using GlBlendShaderPropertyTest = GlBlendShaderTest;

TEST_F(GlBlendShaderPropertyTest, TransparentStickerKeepsBackgroundOrStaysTransparent) {
    Strip strip;
    strip.width = 1;
    strip.sticker = {0, 0, 0, 0};
    strip.background = {10, 120, 240, 255};
    for (int m = 1; m < EFFECT_BLEND_MODE_COUNT; ++m) {
        for (int variant : {m, m + EFFECT_BLEND_TRANSPARENT_OFFSET}) {
            auto mode = static_cast<EffectBlendMode>(variant);
            auto px = drawStrip(getVertexShaderWithMode(mode, STRETCH_TYPE_PLAIN),
                                getFragmentShaderWithMode(mode), strip, 1.f, 0, kQuad, kQuadUV);
            std::vector<unsigned char> want = variant < EFFECT_BLEND_TRANSPARENT_OFFSET
                                                  ? std::vector<unsigned char>{10, 120, 240, 255}
                                                  : std::vector<unsigned char>{0, 0, 0, 0};
            EXPECT_EQ(px, want) << "variant " << variant;
        }
    }
}

TEST_F(GlBlendShaderPropertyTest, PerspectiveStretchTakesStickerCoordinateFromPosition) {
    Strip strip;
    strip.width = 4;
    strip.sticker = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    strip.background = std::vector<unsigned char>(16, 0);
    // Maps clip space to texture space; scaled by 2 to show the divide by z.
    const float m[9] = {1.0f, 0, 0, 0, 1.0f, 0, 1.0f, 1.0f, 2.0f};
    const float uvIgnored[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    auto px = drawStrip(getVertexShaderWithMode(EFFECT_BLEND_NORMAL, STRETCH_TYPE_PERSPECTIVE),
                        getFragmentShaderWithMode(EFFECT_BLEND_NORMAL), strip, 1.f, 0, kQuad,
                        uvIgnored, m);
    EXPECT_EQ(px, strip.sticker);
    // The plain shader follows attUV: all zero samples the first texel everywhere.
    px = drawStrip(getVertexShaderWithMode(EFFECT_BLEND_NORMAL, STRETCH_TYPE_PLAIN),
                   getFragmentShaderWithMode(EFFECT_BLEND_NORMAL), strip, 1.f, 0, kQuad, uvIgnored);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<unsigned char>(px.begin() + i * 4, px.begin() + i * 4 + 4),
                  std::vector<unsigned char>(strip.sticker.begin(), strip.sticker.begin() + 4));
}

TEST(BlendShaderSources, NamesAndFallbacks) {
    EXPECT_STREQ(getBlendFunctionName(EFFECT_BLEND_SUBTRACT), "blendSubstract");
    EXPECT_STREQ(getBlendFunctionName(1000 + EFFECT_BLEND_SNOW_HUE), "blendSnowHue");
    EXPECT_STREQ(getBlendFunctionName(77), "blendNormal");
    // Unknown values and 1000 fall back to the pass-through sticker shader.
    const char* normal = getFragmentShaderWithMode(EFFECT_BLEND_NORMAL);
    EXPECT_EQ(getFragmentShaderWithMode(static_cast<EffectBlendMode>(1000)), normal);
    EXPECT_EQ(getFragmentShaderWithMode(static_cast<EffectBlendMode>(-3)), normal);
    EXPECT_EQ(getFragmentShaderWithMode(static_cast<EffectBlendMode>(1027)), normal);
    // Only the three HLG-aware variants declare the gamut uniform.
    for (int v = 1; v < 1027; ++v) {
        std::string src = getFragmentShaderWithMode(static_cast<EffectBlendMode>(v));
        bool hlg = v == 1001 || v == 1013 || v == 1021;
        EXPECT_EQ(src.find("uniform int gamut") != std::string::npos, hlg) << v;
    }
}

}  // namespace
