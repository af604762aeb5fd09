// The body box and leg filters on a real context over the stick figure,
// each against a CPU reference of its built-in shader (the spline evaluated
// on the CPU), upright and upside down; frames without a body are the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/BodyDistortion/BodyDistortionFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/Features/BodyDistortion/LegDistortionFilter.h"
#include "effect/Features/BodyDistortion/tests/BodySkeletonFixture.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using calv_test::FloatImage;
namespace shaders = VQE::BodyDistortionShaders;

constexpr int W = body_test::kFrameWidth;
constexpr int H = body_test::kFrameHeight;
// GL filters texels with fixed-point weights.
constexpr int kTolerance = 3;

VQE::vqe_filter_body_distortion_st* recordWith(float scale, const std::string& shader = "default") {
    auto* record = new VQE::vqe_filter_body_distortion_st();
    VQE::vqe_body_distortion_item_st item;
    item.scale = scale;
    item.count = 10;
    item.fragmentShader = shader;
    record->items.push_back(item);
    return record;
}

// Samples the frame at (sx(u, v), sy(u, v)) for every output pixel.
template <class F>
std::vector<unsigned char> remapReference(const FloatImage& frame, F source) {
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float u = (x + 0.5f) / W, v = (y + 0.5f) / H;
            float su = u, sv = v;
            source(u, v, su, sv);
            const calv_test::Rgba c = frame.sample(su, sv);
            unsigned char* p = &out[(static_cast<size_t>(y) * W + x) * 4];
            const float ch[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(std::lround(std::clamp(ch[k], 0.f, 1.f) * 255.f));
        }
    }
    return out;
}

std::vector<unsigned char> softFigure() { return body_test::softened(body_test::stickFigureImage(), W, H); }

long changedPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    long n = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        if (std::abs(a[i] - b[i]) > 8 || std::abs(a[i + 1] - b[i + 1]) > 8 || std::abs(a[i + 2] - b[i + 2]) > 8) ++n;
    }
    return n;
}

class GlBodyDistortion : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_frame = softFigure();
        m_input = upload(m_frame, W, H, "body_input");
    }
    void TearDown() override {
        m_input.reset();
        chain_test::GlEngineTest::TearDown();
    }
    // One frame through the filter with the given skeleton (null: none).
    template <class F>
    std::vector<unsigned char> run(F& filter, algorithm_result_skeleton_st* skeleton) {
        filter.setInputTexture(m_input.get(), 0);
        VRC::CBundle bundle;
        if (skeleton) bundle.SetHandle("skeletondetect", skeleton);
        filter.processNewFrame(bundle, 0);
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        if (!filter.getOutputTexture()) return {};
        return read(filter.getOutputTexture());
    }
    FloatImage frameImage() const { return FloatImage::fromRgba8(m_frame.data(), W, H); }
    std::vector<unsigned char> bodyReference(const VQE::BodyDistortionFilter& f) {
        shaders::BodyUniforms u;
        u.left = f.getLeftTop().x;
        u.top = f.getLeftTop().y;
        u.right = f.getRightBottom().x;
        u.bottom = f.getRightBottom().y;
        u.scale = f.getScale();
        u.orient = f.getOrient();
        u.xstd = f.getXstd();
        u.head_rate = 0.33333f;
        return remapReference(frameImage(), [&](float x, float y, float& sx, float&) { sx = shaders::bodySourceX(x, y, u); });
    }
    std::vector<unsigned char> legReference(const VQE::LegDistortionFilter& f) {
        const VRC::Vec2 m = f.getRangeWeightMean();
        const float scale = f.getScale();
        const bool alongY = f.getOrient() == 0;
        return remapReference(frameImage(), [&](float x, float y, float& sx, float& sy) {
            if (alongY) {
                sy = shaders::legSource(y, m.x, m.y, scale);
            } else {
                sx = shaders::legSource(x, m.x, m.y, scale);
            }
        });
    }

    std::vector<unsigned char> m_frame;
    VRC::SharePtr<VRC::Texture> m_input;
};

TEST_F(GlBodyDistortion, BodyShaderFollowsItsReferenceUprightAndUpsideDown) {
    for (int orientation : {0, 2}) {
        VQE::BodyDistortionFilter filter;
        filter.setParam(recordWith(0.8f));
        prepare(filter, "body", W, H);
        auto skeleton = body_test::stickFigure(0, 0, orientation);
        std::vector<unsigned char> out;
        for (int frame = 0; frame < 25; ++frame) out = run(filter, &skeleton);
        ASSERT_TRUE(filter.lastDrawDistorted());
        EXPECT_FLOAT_EQ(filter.getScale(), 0.8f);
        const std::string name = "body_orient" + std::to_string(orientation);
        expectImage(out, bodyReference(filter), W, H, kTolerance, name);
        // The torso is visibly narrowed.
        EXPECT_GT(changedPixels(out, m_frame), 5000) << name;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBodyDistortion, LegShaderFollowsItsReferenceStretchingAndCompressing) {
    struct Case {
        float scale;
        int orientation;
    };
    for (const Case c : {Case{1.2f, 0}, Case{1.2f, 2}, Case{0.9f, 0}, Case{1.2f, 1}}) {
        VQE::LegDistortionFilter filter;
        filter.setParam(recordWith(c.scale));
        prepare(filter, "leg", W, H);
        auto skeleton = body_test::stickFigure(0, 0, c.orientation);
        std::vector<unsigned char> out;
        for (int frame = 0; frame < 40; ++frame) out = run(filter, &skeleton);
        ASSERT_TRUE(filter.lastDrawDistorted());
        EXPECT_FLOAT_EQ(filter.getScale(), c.scale);
        const std::string name = "leg_" + std::to_string(c.scale) + "_" + std::to_string(c.orientation);
        expectImage(out, legReference(filter), W, H, kTolerance, name);
        EXPECT_GT(changedPixels(out, m_frame), 5000) << name;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBodyDistortion, BodyFramesWithoutTheEffectPassTheInput) {
    VQE::BodyDistortionFilter body;
    body.setParam(recordWith(0.8f));
    prepare(body, "body", W, H);
    auto sideways = body_test::stickFigure(0, 0, 1);
    expectImage(run(body, nullptr), m_frame, W, H, kTolerance, "body_no_record");
    expectImage(run(body, &sideways), m_frame, W, H, kTolerance, "body_sideways");
    EXPECT_FALSE(body.lastDrawDistorted());
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBodyDistortion, LegFramesWithoutTheEffectPassTheInput) {
    VQE::LegDistortionFilter leg;
    leg.setParam(recordWith(1.2f));
    prepare(leg, "leg", W, H);
    auto skeleton = body_test::stickFigure();
    // Still waiting for the body to settle: the input.
    expectImage(run(leg, &skeleton), m_frame, W, H, 1, "leg_waiting");
    EXPECT_FALSE(leg.lastDrawDistorted());
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBodyDistortion, PackageShaderReplacesTheBuiltInOneAndABrokenOneFallsBack) {
    const std::string dir = platform::testing::scratchDir("body_gl", "shaders");
    std::ofstream(dir + "/red.glsl") << "precision highp float;\nvarying vec2 textureCoordinate;\n"
                                        "uniform float scale;\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    std::ofstream(dir + "/broken.glsl") << "this is not a shader";
    {
        VQE::LegDistortionFilter leg;
        leg.setParam(recordWith(1.2f, dir + "/red.glsl"));
        prepare(leg, "leg", W, H);
        auto out = run(leg, nullptr);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], 255);
        EXPECT_EQ(out[1], 0);
    }
    {
        calv_test::LogCapture log;
        VQE::LegDistortionFilter leg;
        leg.setParam(recordWith(1.2f, dir + "/broken.glsl"));
        prepare(leg, "leg", W, H);
        // The built-in pass at scale 1 (still waiting for a body): the input.
        expectImage(run(leg, nullptr), m_frame, W, H, 1, "leg_broken_shader");
        EXPECT_TRUE(log.contains("does not build"));
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
