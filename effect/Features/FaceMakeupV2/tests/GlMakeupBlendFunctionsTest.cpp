// Every makeup blend mode, plain and with an opacity, drawn on a real context
// over a 16 x 16 grid of (base, blend) values and compared with the formulas
// evaluated on the CPU.  Tolerance: 1 of 255 per channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBlendFunctions.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

using VQE::getBlendFunction;
using VQE::getBlendName;

constexpr int kGrid = 16;
constexpr double kOpacity = 0.25;

// ---- CPU formulas ------------------------------------------------------------

double burn(double a, double b) { return b == 0.0 ? b : std::max(1.0 - (1.0 - a) / b, 0.0); }
double dodge(double a, double b) { return b == 1.0 ? b : std::min(a / (1.0 - b), 1.0); }
double reflect(double a, double b) { return b == 1.0 ? b : std::min(a * a / (1.0 - b), 1.0); }
double overlay(double a, double b) { return a < 0.5 ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b); }
double vivid(double a, double b) { return b < 0.5 ? burn(a, 2 * b) : dodge(a, 2 * (b - 0.5)); }

double channel(int mode, double a, double b) {
    switch (mode) {
        case 0: return b;
        case 1: case 13: return std::min(a + b, 1.0);
        case 2: return (a + b) / 2;
        case 3: return burn(a, b);
        case 4: return dodge(a, b);
        case 5: return std::min(a, b);
        case 6: return std::fabs(a - b);
        case 7: return a + b - 2 * a * b;
        case 8: return reflect(b, a);
        case 9: return overlay(b, a);
        case 10: return vivid(a, b) < 0.5 ? 0.0 : 1.0;
        case 11: return std::max(a, b);
        case 12: case 23: return std::max(a + b - 1, 0.0);
        case 14: return b < 0.5 ? std::max(a + 2 * b - 1, 0.0) : std::min(a + 2 * (b - 0.5), 1.0);
        case 15: return a * b;
        case 16: return 1 - std::fabs(1 - a - b);
        case 17: return overlay(a, b);
        case 18: return std::min(a, b) - std::max(a, b) + 1;
        case 19: return b < 0.5 ? std::min(a, 2 * b) : std::max(a, 2 * (b - 0.5));
        case 20: return reflect(a, b);
        case 21: return 1 - (1 - a) * (1 - b);
        case 22: return b < 0.5 ? 2 * a * b + a * a * (1 - 2 * b) : std::sqrt(a) * (2 * b - 1) + 2 * a * (1 - b);
        case 24: return vivid(a, b);
        default: return 0.0;
    }
}

// Modes that fade to the blend colour as the opacity drops; all others fade to base.
bool fadesToBlend(int mode) {
    for (int m : {0, 1, 3, 4, 11, 12, 13, 15, 17, 21, 23})
        if (m == mode) return true;
    return false;
}

struct Rgb {
    double v[3];
};

Rgb toHsl(const Rgb& c) {
    const double r = c.v[0], g = c.v[1], b = c.v[2];
    double p[4], q[4];
    if (g < b) {
        p[0] = b, p[1] = g, p[2] = -1.0, p[3] = 2.0 / 3.0;
    } else {
        p[0] = g, p[1] = b, p[2] = 0.0, p[3] = -1.0 / 3.0;
    }
    if (r < p[0]) {
        q[0] = p[0], q[1] = p[1], q[2] = p[3], q[3] = r;
    } else {
        q[0] = r, q[1] = p[1], q[2] = p[2], q[3] = p[0];
    }
    const double chroma = q[0] - std::min(q[3], q[1]);
    const double h = std::fabs((q[3] - q[1]) / (6 * chroma + 1e-7) + q[2]);
    const double l = q[0] - chroma / 2;
    const double s = chroma / (1 - std::fabs(2 * l - 1) + 1e-7);
    return {{h, s, l}};
}

Rgb fromHsl(const Rgb& hsl) {
    const double h = hsl.v[0];
    const double rgb[3] = {std::fabs(h * 6 - 3) - 1, 2 - std::fabs(h * 6 - 2), 2 - std::fabs(h * 6 - 4)};
    const double c = (1 - std::fabs(2 * hsl.v[2] - 1)) * hsl.v[1];
    Rgb out;
    for (int k = 0; k < 3; ++k) out.v[k] = (std::clamp(rgb[k], 0.0, 1.0) - 0.5) * c + hsl.v[2];
    return out;
}

// The mode's result for base and blend colours; opacity < 0 is the plain form.
Rgb expected(int mode, const Rgb& base, const Rgb& blend, double opacity) {
    Rgb out;
    if (mode == 25 || mode == 26) {
        const Rgb a = toHsl(base);  // the part's colour comes first
        const Rgb b = toHsl(blend);
        return fromHsl(mode == 25 ? Rgb{{a.v[0], a.v[1], b.v[2]}} : Rgb{{a.v[0], b.v[1], b.v[2]}});
    }
    for (int k = 0; k < 3; ++k) {
        const double r = channel(mode, base.v[k], blend.v[k]);
        const double other = fadesToBlend(mode) ? blend.v[k] : base.v[k];
        out.v[k] = opacity < 0 ? r : r * opacity + other * (1 - opacity);
    }
    return out;
}

// The grid: pixel (i, j) blends base (i, j, (i + j) / 2) / 15 with blend
// (j, i, 15 - (i + j) / 2) / 15, so 0 and 1 meet every mode's branches.
Rgb gridBase(int i, int j) { return {{i / 15.0, j / 15.0, (i + j) / 30.0}}; }
Rgb gridBlend(int i, int j) { return {{j / 15.0, i / 15.0, 1.0 - (i + j) / 30.0}}; }

// ---- drawing ------------------------------------------------------------------

const char* const kVertex = "attribute vec2 attPosition;\nvoid main() { gl_Position = vec4(attPosition, 0.0, 1.0); }\n";

std::string fragmentFor(int mode, bool withOpacity) {
    const EffectBlendMode m = static_cast<EffectBlendMode>(mode);
    return "precision highp float;\n" + getBlendFunction(m) + "\n#define blendModel " + getBlendName(m) + "\n" +
           "uniform float opacity;\n"
           "void main() {\n"
           "    vec2 c = floor(gl_FragCoord.xy);\n"
           "    vec3 base = vec3(c.x / 15.0, c.y / 15.0, (c.x + c.y) / 30.0);\n"
           "    vec3 blend = vec3(c.y / 15.0, c.x / 15.0, 1.0 - (c.x + c.y) / 30.0);\n" +
           (withOpacity ? "    vec3 r = blendModel(base, blend, opacity);\n" : "    vec3 r = blendModel(base, blend);\n") +
           "    gl_FragColor = vec4(r, 1.0);\n"
           "}\n";
}

GLuint compile(GLenum type, const std::string& text) {
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        ADD_FAILURE() << "compile failed: " << log << "\n" << text;
    }
    return shader;
}

class GlMakeupBlendFunctionsTest : public platform::testing::GlTest {
protected:
    // Draws the grid through the mode and returns the pixels (GL row order).
    std::vector<unsigned char> drawGrid(int mode, bool withOpacity) {
        Target target = makeTarget(kGrid, kGrid);
        GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentFor(mode, withOpacity));
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, 0, "attPosition");
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        EXPECT_TRUE(ok) << "mode " << mode;
        glUseProgram(program);
        glUniform1f(glGetUniformLocation(program, "opacity"), static_cast<float>(kOpacity));
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        std::vector<unsigned char> pixels = readPixels(kGrid, kGrid);
        glUseProgram(0);
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        destroyTarget(target);
        return pixels;
    }
};

TEST_F(GlMakeupBlendFunctionsTest, EveryModeAndOpacityFormMatchesTheFormulas) {
    for (int mode = 0; mode < EFFECT_BLEND_MODE_COUNT; ++mode) {
        for (bool withOpacity : {false, true}) {
            const std::vector<unsigned char> pixels = drawGrid(mode, withOpacity);
            int worst = 0;
            for (int j = 0; j < kGrid; ++j) {
                for (int i = 0; i < kGrid; ++i) {
                    const Rgb base = gridBase(i, j), blend = gridBlend(i, j);
                    const Rgb want = expected(mode, base, blend, withOpacity ? kOpacity : -1.0);
                    for (int k = 0; k < 3; ++k) {
                        // Hard mix is a step: where vivid light sits on 0.5 the
                        // GPU's rounding may land either side.
                        if (mode == 10 && std::fabs(vivid(base.v[k], blend.v[k]) - 0.5) < 1e-3) continue;
                        const int e = static_cast<int>(std::lround(std::clamp(want.v[k], 0.0, 1.0) * 255));
                        const int got = pixels[static_cast<size_t>((j * kGrid + i) * 4 + k)];
                        worst = std::max(worst, std::abs(got - e));
                        if (std::abs(got - e) > 1)
                            ADD_FAILURE() << getBlendName(static_cast<EffectBlendMode>(mode))
                                          << (withOpacity ? " (opacity)" : "") << " at " << i << "," << j
                                          << " channel " << k << ": " << got << " vs " << e;
                    }
                }
            }
            EXPECT_LE(worst, 1) << "mode " << mode;
            CALV_EXPECT_NO_GL_ERROR();
        }
    }
}

TEST(MakeupBlendFunctions, NumbersOutsideTheTableAreNormal) {
    for (int mode : {27, -1, 1000}) {
        const auto m = static_cast<EffectBlendMode>(mode);
        EXPECT_EQ(getBlendName(m), "blendNormal") << mode;
        EXPECT_EQ(getBlendFunction(m), getBlendFunction(EFFECT_BLEND_NORMAL)) << mode;
    }
    EXPECT_EQ(getBlendName(EFFECT_BLEND_SUBTRACT), "blendSubstract");
    EXPECT_EQ(getBlendName(EFFECT_BLEND_SNOW_HUE), "blendSnowHue");
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(MakeupBlendFunctions, CompositesHoldEachSectionOnce) {
    struct Case {
        EffectBlendMode mode;
        std::vector<std::string> guards;
    };
    const Case cases[] = {
        {EFFECT_BLEND_HARD_MIX, {"BLEND_HARDMIX", "BLEND_VIVIDLIGHT", "BLEND_COLOR_DODGE", "BLEND_COLOR_BURN"}},
        {EFFECT_BLEND_GLOW, {"BLEND_GLOW", "BLEND_REFLECT"}},
        {EFFECT_BLEND_HARD_LIGHT, {"BLEND_HARDLIGHT", "BLEND_OVERLAY"}},
        {EFFECT_BLEND_LINEAR_LIGHT, {"BLEND_LINEAR_LIGHT", "BLEND_LINEAR_DODGE", "BLEND_LINEAR_BURN"}},
        {EFFECT_BLEND_PIN_LIGHT, {"BLEND_PINLIGHT", "BLEND_DRAKEN", "BLEND_LIGHTEN"}},
        {EFFECT_BLEND_SNOW_COLOR, {"BLEND_SNOWCOLOR", "BLEND_RGB2HSL"}},
        {EFFECT_BLEND_SNOW_HUE, {"BLEND_SNOWHUE", "BLEND_RGB2HSL"}},
        {EFFECT_BLEND_MULTIPLY, {"BLEND_MULTIPLY"}},
    };
    for (const Case& c : cases) {
        const std::string& text = getBlendFunction(c.mode);
        for (const std::string& guard : c.guards) {
            EXPECT_EQ(countOf(text, "#ifndef " + guard + "\n"), 1u) << guard;
            EXPECT_EQ(countOf(text, "#define " + guard + "\n"), 1u) << guard;
        }
        EXPECT_EQ(countOf(text, "#ifndef "), c.guards.size()) << getBlendName(c.mode);
        // The mode's own section comes last, after what it contains.
        if (c.guards.size() > 1) {
            EXPECT_GT(text.find("#define " + c.guards[0] + "\n"), text.find("#define " + c.guards.back() + "\n"));
        }
    }
}

// Sources of several modes joined into one shader still compile: the guards
// keep shared sections from being defined twice.
TEST_F(GlMakeupBlendFunctionsTest, JoinedSourcesCompile) {
    std::string all = "precision highp float;\n";
    for (int mode = 0; mode < EFFECT_BLEND_MODE_COUNT; ++mode) all += getBlendFunction(static_cast<EffectBlendMode>(mode));
    all += "void main() { gl_FragColor = vec4(blendHardMix(vec3(0.2), vec3(0.7)), 1.0); }\n";
    GLuint fs = compile(GL_FRAGMENT_SHADER, all);
    glDeleteShader(fs);
}

}  // namespace
