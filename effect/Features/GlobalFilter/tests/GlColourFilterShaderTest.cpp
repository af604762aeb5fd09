// The colour filter shaders drawn on a real context with plain GL, against the
// CPU reference.  The filters that own these shaders are tested separately;
// here every kind, blend mode and pair code is checked at the pixel level.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

using namespace calv_test;
using VQE::VQEGlobalFilterShaders;

namespace {

constexpr int W = 64;
constexpr int H = 40;

class GlColourFilterShader : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        m_frameBytes = makeTestFrame(W, H);
        m_frame = FloatImage::fromRgba8(m_frameBytes.data(), W, H);
        m_warm = FloatImage::load(colourFilterResources() + "warm/warm/warm.png");
        m_mono = FloatImage::load(colourFilterResources() + "mono/mono/mono.png");
        m_identity = FloatImage::load(colourFilterResources() + "identity/identity/identity.png");
        m_overlay = FloatImage::load(colourFilterResources() + "overlay/overlay/overlay.png");
        ASSERT_EQ(m_warm.width, 512);
        ASSERT_EQ(m_overlay.width, 256);
    }

    GLuint upload(const FloatImage& img) {
        std::vector<unsigned char> bytes(img.data.size());
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(img.data[i] * 255.f + 0.5f);
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }

    static GLuint compile(GLenum type, const std::string& src) {
        GLuint s = glCreateShader(type);
        const char* text = src.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            ADD_FAILURE() << log << "\n" << src;
        }
        return s;
    }

    // Draws the frame through `fragment` with the given uniforms and images.
    std::vector<unsigned char> draw(const std::string& fragment, const ColourFilterParams& p, const FloatImage& left,
                                    const FloatImage& right) {
        Target target = makeTarget(W, H);
        GLuint vs = compile(GL_VERTEX_SHADER, VQE::kPassThroughVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
        glUseProgram(program);

        GLuint textures[3] = {upload(m_frame), upload(left), upload(right)};
        const char* samplers[3] = {"inputImageTexture1", "inputImageTexture2", "inputImageTexture3"};
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glUniform1i(glGetUniformLocation(program, samplers[i]), i);
        }
        glUniform1f(glGetUniformLocation(program, "leftIntensity"), p.leftIntensity);
        glUniform1f(glGetUniformLocation(program, "rightIntensity"), p.rightIntensity);
        glUniform1f(glGetUniformLocation(program, "mposition"), p.position);
        glUniform1i(glGetUniformLocation(program, "leftTwoColorBlendMode"), p.leftMode);
        glUniform1i(glGetUniformLocation(program, "rightTwoColorBlendMode"), p.rightMode);
        glUniform4f(glGetUniformLocation(program, "activeArea"), p.activeArea[0], p.activeArea[1], p.activeArea[2],
                    p.activeArea[3]);

        const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        GLuint vbo = 0;
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        const GLint pos = glGetAttribLocation(program, "attPosition");
        const GLint uv = glGetAttribLocation(program, "attUV");
        glEnableVertexAttribArray(pos);
        glEnableVertexAttribArray(uv);
        glVertexAttribPointer(pos, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::vector<unsigned char> out = readPixels(W, H);

        glDisableVertexAttribArray(pos);
        glDisableVertexAttribArray(uv);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &vbo);
        glDeleteTextures(3, textures);
        glUseProgram(0);
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        destroyTarget(target);
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }

    void expectMatchesReference(const std::string& fragment, const ColourFilterParams& p, const FloatImage& left,
                                const FloatImage& right, const std::string& name, int tolerance = 2) {
        ASSERT_FALSE(fragment.empty()) << name;
        const std::vector<unsigned char> gpu = draw(fragment, p, left, right);
        const std::vector<unsigned char> cpu = renderReference(p, m_frame, left, right);
        const auto result = platform::testing::compareRgba(gpu, cpu, W, H, tolerance, "colour_filter_" + name);
        EXPECT_TRUE(result.match) << name << ": max diff " << result.maxDiff << ", " << result.mismatched
                                  << " pixels, see " << result.actualPath;
    }

    std::vector<unsigned char> m_frameBytes;
    FloatImage m_frame, m_warm, m_mono, m_identity, m_overlay;
};

TEST_F(GlColourFilterShader, IdentityTableLeavesTheFrame) {
    ColourFilterParams p;
    const auto out = draw(VQEGlobalFilterShaders::singleKindShader(1), p, m_identity, m_identity);
    const auto result = platform::testing::compareRgba(out, m_frameBytes, W, H, 1, "colour_filter_identity");
    EXPECT_TRUE(result.match) << "max diff " << result.maxDiff;
}

TEST_F(GlColourFilterShader, LookupTableAtSeveralIntensities) {
    for (float intensity : {0.f, 0.35f, 1.f}) {
        ColourFilterParams p;
        p.leftIntensity = p.rightIntensity = intensity;
        expectMatchesReference(VQEGlobalFilterShaders::singleKindShader(1), p, m_warm, m_warm,
                               "warm_" + std::to_string(intensity));
    }
    ColourFilterParams zero;
    zero.leftIntensity = zero.rightIntensity = 0.f;
    const auto out = draw(VQEGlobalFilterShaders::singleKindShader(1), zero, m_warm, m_warm);
    EXPECT_TRUE(platform::testing::compareRgba(out, m_frameBytes, W, H, 1, "colour_filter_warm_zero").match);
}

TEST_F(GlColourFilterShader, SwipeLineAndActiveArea) {
    ColourFilterParams p;
    p.position = 0.5f;
    p.leftIntensity = 1.f;
    p.rightIntensity = 0.8f;
    expectMatchesReference(VQEGlobalFilterShaders::singleKindShader(1), p, m_warm, m_mono, "swipe");

    // Left of the line the left table, from the line on the right one.
    const auto out = draw(VQEGlobalFilterShaders::singleKindShader(1), p, m_warm, m_mono);
    ColourFilterParams allWarm, allMono;
    allMono.leftIntensity = allMono.rightIntensity = 0.8f;
    const auto warm = renderReference(allWarm, m_frame, m_warm, m_warm);
    const auto mono = renderReference(allMono, m_frame, m_mono, m_mono);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t i = (static_cast<size_t>(y) * W + x) * 4;
            const auto& expected = x < W / 2 ? warm : mono;
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(out[i + c], expected[i + c], 2) << x << "," << y;
        }
    }

    ColourFilterParams area;
    area.activeArea = {0.4f, 1.f, 0.f, 0.5f};
    expectMatchesReference(VQEGlobalFilterShaders::singleKindShader(1), area, m_warm, m_warm, "area");
}

TEST_F(GlColourFilterShader, TwoColourBlendModes) {
    for (int mode = 0; mode <= 15; ++mode) {
        for (float intensity : {1.f, 0.6f}) {
            ColourFilterParams p;
            p.leftKind = p.rightKind = 2;
            p.leftMode = p.rightMode = mode;
            p.leftIntensity = p.rightIntensity = intensity;
            p.activeArea = {0.f, 0.9f, 0.1f, 1.f};
            // Colour dodge divides by (1 - overlay): near an overlay of 1 it
            // magnifies the sub-step difference between GPU and CPU sampling.
            const int tolerance = mode == 8 ? 8 : 2;
            expectMatchesReference(VQEGlobalFilterShaders::singleKindShader(2), p, m_overlay, m_overlay,
                                   "two_colour_" + std::to_string(mode) + "_" + std::to_string(intensity), tolerance);
        }
    }
}

TEST_F(GlColourFilterShader, ColourShift) {
    for (float intensity : {1.f, 0.5f}) {
        ColourFilterParams p;
        p.leftKind = p.rightKind = 3;
        p.leftIntensity = intensity;
        p.rightIntensity = 0.25f;
        p.position = 0.6f;
        expectMatchesReference(VQEGlobalFilterShaders::singleKindShader(3), p, m_identity, m_identity,
                               "shift_" + std::to_string(intensity));
    }
}

TEST_F(GlColourFilterShader, PairCodes) {
    for (int code : {1002, 1003, 2001, 2003, 3001, 3002}) {
        ColourFilterParams p;
        p.pair = true;
        p.leftKind = code / 1000;
        p.rightKind = code % 1000;
        p.position = 0.4f;
        p.leftIntensity = 0.9f;
        p.rightIntensity = 0.7f;
        p.leftMode = 3;
        p.rightMode = 1;
        p.activeArea = {0.5f, 0.6f, 0.5f, 0.6f};  // ignored by the pair pass
        auto image = [&](int kind) -> const FloatImage& { return kind == 2 ? m_overlay : m_warm; };
        expectMatchesReference(VQEGlobalFilterShaders::pairShader(code), p, image(p.leftKind), image(p.rightKind),
                               "pair_" + std::to_string(code));
    }
}

// A shader specialised on what is constant for the frame gives every pixel
// the bytes of the general shader under the same uniforms.
TEST_F(GlColourFilterShader, SpecialisedShadersGiveTheGeneralBytes) {
    using Variant = VQEGlobalFilterShaders::Variant;
    struct Case {
        Variant::Sides sides;
        bool areaTest;
        float position;
        std::array<float, 4> area;
    };
    const std::array<float, 4> whole{0.f, 1.f, 0.f, 1.f};
    const std::array<float, 4> part{0.3f, 0.8f, 0.2f, 0.9f};
    const Case cases[] = {
        {Variant::LEFT_ONLY, false, 1.f, whole},   {Variant::RIGHT_ONLY, false, 0.f, whole},
        {Variant::LEFT_ONLY, true, 1.5f, part},    {Variant::RIGHT_ONLY, true, -0.5f, part},
        {Variant::BOTH_SIDES, false, 0.45f, whole}, {Variant::BOTH_SIDES, true, 0.45f, part},
    };
    auto image = [&](int kind, bool left) -> const FloatImage& {
        if (kind == 2) return m_overlay;
        return left ? m_warm : m_mono;
    };
    for (int code : {1, 2, 3, 1002, 1003, 2001, 2003, 3001, 3002}) {
        const bool pair = code > VQEGlobalFilterShaders::PAIR_BASE;
        for (const Case& c : cases) {
            ColourFilterParams p;
            p.pair = pair;
            p.leftKind = pair ? code / 1000 : code;
            p.rightKind = pair ? code % 1000 : code;
            p.position = c.position;
            p.leftIntensity = 0.9f;
            p.rightIntensity = 0.6f;
            p.leftMode = 3;
            p.rightMode = 11;
            p.activeArea = c.area;
            Variant v;
            v.sides = c.sides;
            v.areaTest = c.areaTest;
            const std::string general =
                pair ? VQEGlobalFilterShaders::pairShader(code) : VQEGlobalFilterShaders::singleKindShader(code);
            const VQEGlobalFilterShaders::Built special =
                pair ? VQEGlobalFilterShaders::pairShader(code, v) : VQEGlobalFilterShaders::singleKindShader(code, v);
            ASSERT_FALSE(special.source.empty());
            const FloatImage& left = image(p.leftKind, true);
            const FloatImage& right = image(p.rightKind, false);
            const auto result = platform::testing::compareRgba(
                draw(special.source, p, left, right), draw(general, p, left, right), W, H, 0,
                "colour_filter_variant_" + std::to_string(code) + "_" + v.key());
            EXPECT_TRUE(result.match) << "code " << code << ", variant " << v.key() << ": max diff "
                                      << result.maxDiff << ", " << result.mismatched << " pixels";
        }
    }
}

// The lookup table's un-premultiply divides a zero alpha by 1/1024: for every
// alpha an 8-bit frame holds, max() gives what a select on the alpha gives.
TEST_F(GlColourFilterShader, EveryEightBitAlphaUnpremultipliesAsASelectWould) {
    std::vector<unsigned char> bytes(static_cast<size_t>(W) * H * 4);
    for (size_t i = 0; i < bytes.size() / 4; ++i) {
        const unsigned char alpha = static_cast<unsigned char>(i % 256);
        bytes[4 * i + 3] = alpha;
        for (int c = 0; c < 3; ++c) bytes[4 * i + c] = static_cast<unsigned char>((i * (37 + 29 * c)) % (alpha + 1));
    }
    m_frame = FloatImage::fromRgba8(bytes.data(), W, H);
    const std::string shader = VQEGlobalFilterShaders::singleKindShader(1);
    const std::string withMax = "float a = max(frame.a, 1.0 / 1024.0);";
    const size_t at = shader.find(withMax);
    ASSERT_NE(at, std::string::npos);
    std::string withSelect = shader;
    withSelect.replace(at, withMax.size(), "float a = frame.a > 0.0 ? frame.a : frame.a + 1.0 / 1024.0;");
    ColourFilterParams p;
    p.leftIntensity = p.rightIntensity = 0.8f;
    EXPECT_EQ(draw(shader, p, m_warm, m_warm), draw(withSelect, p, m_warm, m_warm));
}

TEST(ColourFilterShaders, VariantOfAFrame) {
    using Variant = VQEGlobalFilterShaders::Variant;
    struct Case {
        float position;
        bool sidesSame;
        bool hasArea;
        std::array<float, 4> area;
        Variant::Sides sides;
        bool areaTest;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.f, false, true, {0.f, 1.f, 0.f, 1.f}, Variant::LEFT_ONLY, false},
        {7.f, false, true, {-1.f, 2.f, -1.f, 2.f}, Variant::LEFT_ONLY, false},
        {0.f, false, true, {0.f, 1.f, 0.f, 1.f}, Variant::RIGHT_ONLY, false},
        {-0.2f, false, false, {0.4f, 1.f, 0.f, 1.f}, Variant::RIGHT_ONLY, false},  // no area: never a test
        {0.5f, false, true, {0.f, 1.f, 0.f, 1.f}, Variant::BOTH_SIDES, false},
        {0.5f, true, true, {0.f, 1.f, 0.f, 1.f}, Variant::LEFT_ONLY, false},
        {0.999f, false, true, {0.f, 1.f, 0.f, 0.99f}, Variant::BOTH_SIDES, true},
        {1.f, false, true, {0.01f, 1.f, 0.f, 1.f}, Variant::LEFT_ONLY, true},
        {nan, false, true, {0.f, 1.f, nan, 1.f}, Variant::BOTH_SIDES, true},
    };
    for (const Case& c : cases) {
        VQEGlobalFilterShaders::FrameState state;
        state.position = c.position;
        state.sidesSame = c.sidesSame;
        state.hasActiveArea = c.hasArea;
        std::copy(c.area.begin(), c.area.end(), state.activeArea);
        const Variant v = VQEGlobalFilterShaders::variantFor(state);
        EXPECT_EQ(v.sides, c.sides) << c.position;
        EXPECT_EQ(v.areaTest, c.areaTest) << c.position;
    }
}

TEST(ColourFilterShaders, SpecialisedShadersReadOnlyWhatTheyUse) {
    using Variant = VQEGlobalFilterShaders::Variant;
    using Names = std::vector<std::string>;
    auto sorted = [](Names names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    Variant left;
    left.sides = Variant::LEFT_ONLY;
    left.areaTest = false;
    const auto lut = VQEGlobalFilterShaders::singleKindShader(1, left);
    EXPECT_EQ(sorted(lut.uniforms), sorted({"inputImageTexture1", "inputImageTexture2", "leftIntensity"}));
    // No side split and no area test: one comparison every pixel passes.
    EXPECT_EQ(lut.source.find("mposition)"), std::string::npos);
    EXPECT_EQ(lut.source.find("activeArea."), std::string::npos);
    EXPECT_EQ(lut.source.find("if ("), lut.source.rfind("if (")) << lut.source;
    EXPECT_NE(lut.source.find("if (xy.x <= 1.0)"), std::string::npos) << lut.source;

    Variant right;
    right.sides = Variant::RIGHT_ONLY;
    EXPECT_EQ(sorted(VQEGlobalFilterShaders::singleKindShader(2, right).uniforms),
              sorted({"inputImageTexture1", "inputImageTexture3", "rightIntensity", "rightTwoColorBlendMode",
                      "activeArea"}));
    EXPECT_EQ(sorted(VQEGlobalFilterShaders::pairShader(1003, right).uniforms),
              sorted({"inputImageTexture1", "rightIntensity"}));
    EXPECT_EQ(sorted(VQEGlobalFilterShaders::singleKindShader(1, Variant()).uniforms),
              sorted({"inputImageTexture1", "inputImageTexture2", "inputImageTexture3", "leftIntensity",
                      "rightIntensity", "mposition", "activeArea"}));
    // The general variant is the shader the one-argument forms give.
    EXPECT_EQ(VQEGlobalFilterShaders::singleKindShader(3, Variant()).source,
              VQEGlobalFilterShaders::singleKindShader(3));
    EXPECT_EQ(VQEGlobalFilterShaders::pairShader(2001, Variant()).source, VQEGlobalFilterShaders::pairShader(2001));
    EXPECT_TRUE(VQEGlobalFilterShaders::pairShader(1001, left).source.empty());
    EXPECT_TRUE(VQEGlobalFilterShaders::singleKindShader(4, left).uniforms.empty());
}

TEST(ColourFilterShaders, OnlyKnownKindsAndPairsHaveShaders) {
    for (int kind : {0, 4, -1, 1000}) EXPECT_TRUE(VQEGlobalFilterShaders::singleKindShader(kind).empty()) << kind;
    for (int code : {1001, 2002, 1004, 4001, 999, 0, 3003, 10002}) {
        EXPECT_FALSE(VQEGlobalFilterShaders::isPairCode(code)) << code;
        EXPECT_TRUE(VQEGlobalFilterShaders::pairShader(code).empty()) << code;
    }
    // The pair shader has no active area; the single ones do.
    EXPECT_EQ(VQEGlobalFilterShaders::pairShader(1002).find("activeArea"), std::string::npos);
    EXPECT_NE(VQEGlobalFilterShaders::singleKindShader(2).find("activeArea"), std::string::npos);
    // Blend-mode uniforms only where a side is two-colour.
    EXPECT_EQ(VQEGlobalFilterShaders::pairShader(1003).find("TwoColorBlendMode"), std::string::npos);
    EXPECT_NE(VQEGlobalFilterShaders::pairShader(3002).find("leftTwoColorBlendMode"), std::string::npos);
}

}  // namespace
