// The person matting filter and the invisible-person filter on real GL,
// each against a CPU reference of its program: the all-person fallback, the
// border band and its exclusive limits, the person source search through
// the render targets of earlier stages, the noise reveal inside the active
// rectangle, the trigger-driven ratio and the first frame passing through.
#include <gtest/gtest.h>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/Features/Matting/InvisibleHumanFilter.h"
#include "effect/Features/Matting/MattingFeature.h"
#include "effect/Features/Matting/MattingFilter.h"
#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/tests/MattingTestSupport.h"
#include "effect/base/AuxiliaryData.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderTarget.h"

namespace {

using namespace matting_test;
using VQE::vqe_filter_matting_st;

constexpr int W = 64;
constexpr int H = 48;

vqe_filter_matting_st* borderRecord(int type) {
    auto* r = new vqe_filter_matting_st();
    r->border = std::make_unique<VQE::vqe_matting_border_st>();
    r->border->type = type;
    r->border->fps = 0.5;
    r->border->colors = {VRC::Color(1.f, 0.f, 0.f, 1.f), VRC::Color(0.f, 0.f, 1.f, 1.f)};
    return r;
}

float smoothstep01(float m) { return m * m * (3.f - 2.f * m); }

class GlMattingFilter : public GlMattingTest {
protected:
    void SetUp() override {
        GlMattingTest::SetUp();
        m_camera = blotches(W, H, 1);
        m_background = ramp(W, H, 90);
        m_cameraTexture = registerCamera(m_camera, W, H);
    }
    void TearDown() override {
        m_cameraTexture.reset();
        GlMattingTest::TearDown();
    }
    std::vector<unsigned char> m_camera, m_background;
    VRC::SharePtr<VRC::Texture> m_cameraTexture;
};

TEST_F(GlMattingFilter, WithoutAResultTheWholeSourceIsDrawnOpaque) {
    VQE::MattingFilter filter;
    wire(filter, borderRecord(2), m_background, W, H);
    VRC::CBundle bundle;
    filter.processNewFrame(bundle, 0);
    CALV_EXPECT_NO_GL_ERROR();
    // Mask 255 everywhere: 1 lies outside the border band, the person is opaque.
    std::vector<unsigned char> expected = m_camera;
    expectImage(output(), expected, W, H, 1, "matting_fallback");
}

TEST_F(GlMattingFilter, AnotherKindOfRecordUnderMattingIsNotReadAsAMask) {
    // The app's bridge result shares the key; it is far smaller than a mask record.
    VQE::BridgeMattingResult bridge;
    VQE::MattingFilter filter;
    wire(filter, borderRecord(2), m_background, W, H);
    VRC::CBundle bundle;
    bundle.SetHandle("matting", &bridge, VQE::BridgeMattingResult::kTypeTag);
    filter.processNewFrame(bundle, 0);
    expectImage(output(), m_camera, W, H, 1, "matting_bridge_ignored");  // the all-person fallback
}

TEST_F(GlMattingFilter, NoBorderDrawsNothing) {
    VQE::MattingFilter filter;
    wire(filter, new vqe_filter_matting_st(), m_background, W, H);
    VRC::CBundle bundle;
    filter.processNewFrame(bundle, 0);
    expectImage(output(), m_background, W, H, 1, "matting_no_border");
}

TEST_F(GlMattingFilter, BorderBandFollowsTheReference) {
    // Columns run through mask bytes around both limits: 38/255 < 0.15 <
    // 39/255 and 216/255 < 0.85 < 217/255.
    const unsigned char bytes[] = {0, 20, 38, 39, 64, 128, 166, 200, 216, 217, 240, 255};
    auto result = maskRecord(W, H, [&](int x, int) { return bytes[x % 12]; });
    VQE::MattingFilter filter;
    vqe_filter_matting_st* record = borderRecord(2);
    wire(filter, record, m_background, W, H);
    const int64_t now = 1234;
    filter.setClockForTest(now);
    VRC::CBundle bundle;
    bundle.SetHandle("matting", result.get());
    filter.processNewFrame(bundle, 0);
    CALV_EXPECT_NO_GL_ERROR();

    const float f = VQE::MattingUtil::getFactor(filter.mattingRecord(), now);
    std::vector<unsigned char> expected(m_background.size());
    int borderPixels = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = static_cast<size_t>((y * W + x) * 4);
            const float m = bytes[x % 12] / 255.f;
            if (m > 0.15f && m < 0.85f) {
                const float t = (1.f - (y + 0.5f) / H) + f;
                const float s = t - std::floor(t);
                expected[i] = toByte(1.f - s);  // red → blue
                expected[i + 1] = 0;
                expected[i + 2] = toByte(s);
                ++borderPixels;
            } else {
                const float a = smoothstep01(m) * m;
                for (int c = 0; c < 3; ++c)
                    expected[i + c] = toByte(channel(m_camera, W, x, y, c) * a + channel(m_background, W, x, y, c) * (1 - a));
            }
            expected[i + 3] = 255;  // the frame keeps its alpha
        }
    EXPECT_EQ(borderPixels, 31 * H);  // six of every twelve columns, 31 of 64
    // The gradient's wrap (fract) jumps between the colours: a pixel row may
    // fall on either side of it.
    const auto out = output();
    int wrapRows = 0;
    for (int y = 0; y < H; ++y) {
        const float t = (1.f - (y + 0.5f) / H) + f;
        if (std::fabs(t - std::round(t)) < 1.f / H) ++wrapRows;
    }
    EXPECT_LE(wrapRows, 2);
    EXPECT_LE(worst(out, expected, W,
                    [&](int, int y) {
                        const float t = (1.f - (y + 0.5f) / H) + f;
                        return std::fabs(t - std::round(t)) >= 1.f / H;
                    }),
              2);
    // The limits themselves: 38 and 217 are drawn as person, 39 and 216 as border.
    for (int col : {2, 3, 8, 9}) {
        const size_t i = static_cast<size_t>((10 * W + col) * 4);
        const bool border = bytes[col] == 39 || bytes[col] == 216;
        const bool looksBorder = out[i + 1] == 0 && out[i] + out[i + 2] >= 250;
        EXPECT_EQ(looksBorder, border) << "byte " << int(bytes[col]);
    }
}

// A feature of type "Filter" in the render manager's built-in table.
class ColourFilterFeature : public VQE::VQEBaseFeature {
public:
    ColourFilterFeature() { m_type = "Filter"; }
};

TEST_F(GlMattingFilter, ColourFilterTargetIsTakenOnlyWhileThatFeatureIsEnabled) {
    // Earlier stages registered their targets under tag_width_height of the camera frame.
    const auto colourFiltered = ramp(W, H, 10), skinToned = ramp(W, H, 250);
    auto colourTexture = upload(colourFiltered, W, H), skinTexture = upload(skinToned, W, H);
    const std::string size = "_" + std::to_string(W) + "_" + std::to_string(H);
    m_engine->addRenderTarget(m_engine->createTextureTarget("VQEGlobalFilterV2" + size, colourTexture.get(), false,
                                                            VRC::Color(0.f, 0.f, 0.f, 0.f)));
    m_engine->addRenderTarget(m_engine->createTextureTarget("SkinToneFilter" + size, skinTexture.get(), false,
                                                            VRC::Color(0.f, 0.f, 0.f, 0.f)));
    VQE::RenderManager manager;
    VQE::VQEContext context;
    context.registerManagerAs<VQE::RenderManager>(VQE::kRenderManagerCap, &manager);
    VQE::VQEContextSetter current(&context);
    ColourFilterFeature colourFeature;
    manager.attachFeature(&colourFeature);

    VQE::MattingFilter filter;
    wire(filter, borderRecord(1), m_background, W, H);
    vqe_filter_matting_st* record = filter.mattingRecord();
    struct Case {
        int orderKey;
        bool enabled;
        VRC::Texture* expected;
    } cases[] = {
        {2500, true, colourTexture.get()},
        {2500, false, skinTexture.get()},  // the walk goes on below 2000
        {2000, true, skinTexture.get()},   // only keys below the filter's own
        {1200, true, m_cameraTexture.get()},
        {4000, true, colourTexture.get()},
    };
    for (const Case& c : cases) {
        filter.setOrderKey(c.orderKey);
        colourFeature.setFeatureStatus(VQE::VQE_FEATURE_STATUS_ENABLED, c.enabled);
        EXPECT_EQ(filter.getScrTexture(record), c.expected) << c.orderKey << " " << c.enabled;
    }
    // Drawn: the person comes from the colour filter's image.
    filter.setOrderKey(2500);
    colourFeature.setFeatureStatus(VQE::VQE_FEATURE_STATUS_ENABLED, true);
    VRC::CBundle bundle;
    filter.processNewFrame(bundle, 0);
    expectImage(output(), colourFiltered, W, H, 1, "matting_colour_filter_source");
    manager.detachFeature(&colourFeature);

    // Several inputs: the first of index 1 or more that holds a texture.
    filter.setInputTexture(nullptr, 1);
    filter.setInputTexture(skinTexture.get(), 2);
    EXPECT_EQ(filter.getScrTexture(record), skinTexture.get());
}

TEST_F(GlMattingFilter, ExamplePackageDrawsItsBorderOverASuppliedResult) {
    VQE::FeatureRegisterConfig::registerFeatures();
    auto feature = std::make_unique<VQE::MattingFeature>();
    ASSERT_EQ(feature->initWithFile(std::string(CALV_SOURCE_DIR) +
                                    "/effect/Features/Matting/resources/matting_border/matting/"),
              0);
    auto* filter = dynamic_cast<VQE::MattingFilter*>(feature->getRenderProtocol());
    ASSERT_TRUE(filter);
    prepare(*filter, "matting_border", W, H);
    m_input = upload(m_background, W, H);
    m_output = empty(W, H);
    filter->setInputTexture(m_input.get(), 0);
    filter->setOutputTexture(m_output.get());
    // The person on the left, soft edge in columns 28..35, background on the right.
    auto result = maskRecord(W, H, [](int x, int) { return toByte((35.5f - x) / 8.f); });
    VRC::CBundle bundle;
    bundle.SetHandle("matting", result.get());
    filter->processNewFrame(bundle, 0);
    CALV_EXPECT_NO_GL_ERROR();
    const auto out = output();
    feature.reset();
    // Left: the person (camera frame); right: the frame as rendered; between: the border colours.
    EXPECT_LE(worst(out, m_camera, W, [](int x, int) { return x < 26; }), 1);
    EXPECT_LE(worst(out, m_background, W, [](int x, int) { return x > 37; }), 1);
    for (int x = 30; x <= 33; ++x) {
        const unsigned char* p = &out[static_cast<size_t>((H / 2 * W + x) * 4)];
        // Between "FF2080" and "20C0FF": green 32..192 and the other two channels high.
        EXPECT_GE(p[1], 31) << x;
        EXPECT_LE(p[1], 193) << x;
        EXPECT_GE(p[0] + p[2], 250) << x;
    }
}

// ---- invisible person ------------------------------------------------------

class GlInvisibleHuman : public GlMattingFilter {
protected:
    vqe_filter_matting_st* record(bool withTrigger, bool defaultInvisible) {
        auto* r = borderRecord(1);
        r->indensity = 0.8f;
        r->activeRect = {0.25, 0.25, 0.75, 0.75};
        r->defaultInvisible = defaultInvisible;
        if (withTrigger) {
            r->trigger = std::make_unique<VQE::vqe_ft_trigger_st>();
            r->trigger->animation = true;
            r->trigger->animationLength = 2;
            r->trigger->keyValues = {1.0, 1.0};
            r->trigger->keyTimes = {0.0, 2.0};
        }
        return r;
    }
    void SetUp() override {
        GlMattingFilter::SetUp();
        m_faces = std::make_unique<algorithm_result_face_st>();
        m_faces->face_info.face_count = 1;
    }
    VRC::CBundle frame(bool withFace) {
        VRC::CBundle b;
        b.SetInt("display_width", W);
        b.SetInt("display_height", H);
        if (withFace) b.SetHandle("facedetect", m_faces.get());
        return b;
    }
    // Linear interpolation of the background ramp at a texture coordinate (clamped at the edges).
    float backgroundAt(float u, float v, int c) const {
        if (c == 2) return 90.f / 255.f;
        const float t = c == 0 ? u * W - 0.5f : v * H - 0.5f;
        const int n = c == 0 ? W : H;
        const float k = std::clamp(t, 0.f, static_cast<float>(n - 1));
        const float i0 = std::floor(k), i1 = std::min(i0 + 1.f, static_cast<float>(n - 1)), s = k - i0;
        const float b0 = std::floor(i0 * 255.f / (n - 1)) / 255.f, b1 = std::floor(i1 * 255.f / (n - 1)) / 255.f;
        return b0 + (b1 - b0) * s;
    }
    std::unique_ptr<algorithm_result_face_st> m_faces;
};

TEST_F(GlInvisibleHuman, FirstFramePassesThroughAndRatioZeroShowsThePerson) {
    VQE::InvisibleHumanFilter filter;
    wire(filter, record(false, false), m_background, W, H);
    VRC::CBundle first = frame(true);
    filter.processNewFrame(first, 0);
    EXPECT_TRUE(filter.isInitialized());
    expectImage(output(), m_background, W, H, 1, "invisible_first_frame");

    VRC::CBundle second = frame(true);
    filter.processNewFrame(second, 0);
    CALV_EXPECT_NO_GL_ERROR();
    EXPECT_FLOAT_EQ(filter.animationRatio(), 0.f);  // no trigger: stays 0
    ASSERT_TRUE(filter.noiseTexture());
    EXPECT_EQ(filter.noiseTexture()->getWidth(), static_cast<unsigned>(H));
    EXPECT_EQ(filter.noiseTexture()->getHeight(), static_cast<unsigned>(W));
    // Fallback mask (all person): the person shows everywhere.
    expectImage(output(), m_camera, W, H, 1, "invisible_ratio_zero");
}

TEST_F(GlInvisibleHuman, NoisePatternIsDrawnOnceWithItsSeam) {
    // The sine hash is not reproducible bit for bit across float
    // implementations, so the pattern is checked by its properties: grey,
    // opaque, spread around 0.5, smooth, dark only on the seam at x = 0.6.
    constexpr int S = 64;
    VQE::InvisibleHumanFilter filter;
    wire(filter, record(false, false), ramp(S, S, 0), S, S);
    for (int i = 0; i < 2; ++i) {
        VRC::CBundle b;
        b.SetInt("display_width", S);
        b.SetInt("display_height", S);
        filter.processNewFrame(b, 0);
    }
    VRC::Texture* noiseTexture = filter.noiseTexture();
    ASSERT_TRUE(noiseTexture);
    const auto noise = read(noiseTexture);
    double sum = 0;
    int jumps = 0;
    const int seam = static_cast<int>(0.6f * S);  // p.x = 0.6 falls in this column
    float seamSum = 0, nextSum = 0;
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const unsigned char* p = &noise[static_cast<size_t>((y * S + x) * 4)];
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
            EXPECT_EQ(p[3], 255);
            sum += p[0];
            if (x == seam) seamSum += p[0];
            if (x == seam - 2) nextSum += p[0];
            if (x > 0 && x != seam && x != seam + 1 && std::abs(p[0] - p[-4]) > 40) ++jumps;
        }
    const double mean = sum / (S * S) / 255.0;
    EXPECT_GT(mean, 0.3);
    EXPECT_LT(mean, 0.7);
    EXPECT_LT(jumps, S);  // five noise cells over the frame: neighbours are close
    EXPECT_LT(seamSum, 0.5f * nextSum);
    // Drawn once: a later frame of another size keeps it.
    VRC::CBundle larger;
    larger.SetInt("display_width", 2 * S);
    larger.SetInt("display_height", 2 * S);
    filter.processNewFrame(larger, 0);
    EXPECT_EQ(filter.noiseTexture(), noiseTexture);
    EXPECT_EQ(filter.noiseTexture()->getWidth(), static_cast<unsigned>(S));
}

TEST_F(GlInvisibleHuman, RatioOneShowsTheDisplacedFrameInsideTheRectangle) {
    VQE::InvisibleHumanFilter filter;
    wire(filter, record(true, false), m_background, W, H);
    for (int i = 0; i < 3; ++i) {
        VRC::CBundle b = frame(true);
        filter.processNewFrame(b, 0);
    }
    CALV_EXPECT_NO_GL_ERROR();
    ASSERT_TRUE(filter.triggerStatus());
    ASSERT_FLOAT_EQ(filter.animationRatio(), 1.f);
    const auto out = output();
    // The noise pattern as drawn: its red channel decides the reveal.
    const auto noise = read(filter.noiseTexture());
    const int nw = static_cast<int>(filter.noiseTexture()->getWidth());
    const int nh = static_cast<int>(filter.noiseTexture()->getHeight());
    std::vector<unsigned char> expected(out.size());
    std::vector<char> skip(static_cast<size_t>(W * H), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = static_cast<size_t>((y * W + x) * 4);
            const float u = (x + 0.5f) / W, v = (y + 0.5f) / H;
            const bool inside = 0.25f < u && u < 0.75f && 0.25f < v && v < 0.75f;
            // Nearest noise texel; pixels whose neighbours disagree about the reveal are skipped.
            const int nx = std::min(static_cast<int>(u * nw), nw - 1), ny = std::min(static_cast<int>(v * nh), nh - 1);
            const float n = noise[static_cast<size_t>((ny * nw + nx) * 4)] / 255.f;
            if (n < 0.02f) skip[static_cast<size_t>(y * W + x)] = 1;
            float colour[3];
            if (!inside) {
                for (int c = 0; c < 3; ++c) colour[c] = channel(m_camera, W, x, y, c);  // m = 1
            } else {
                float p[3];
                for (int c = 0; c < 3; ++c) p[c] = (channel(m_camera, W, x, y, c) - 0.5f) * 3.f + 0.5f;
                const float Y = 0.229f * p[0] + 0.578f * p[1] + 0.114f * p[2];
                const float ou = 0.8f * (Y - 0.5f) / 10.f, ov = 0.8f * (Y - 0.5f) / 15.f;
                for (int c = 0; c < 3; ++c) colour[c] = backgroundAt(u - ou, v - ov, c);
            }
            for (int c = 0; c < 3; ++c) expected[i + c] = toByte(colour[c]);
            expected[i + 3] = 255;
        }
    EXPECT_LE(worst(out, expected, W, [&](int x, int y) { return !skip[static_cast<size_t>(y * W + x)]; }), 3);
    // Inside differs from the person, outside is the person.
    EXPECT_GT(worst(out, m_camera, W, [](int x, int y) { return x == W / 2 && y == H / 2; }), 10);
    EXPECT_LE(worst(out, m_camera, W, [](int x, int y) { return x < W / 5 || y < H / 5; }), 1);
}

TEST_F(GlInvisibleHuman, DefaultInvisibleInvertsTheTriggerValueAndInactiveResets) {
    VQE::InvisibleHumanFilter filter;
    wire(filter, record(true, true), m_background, W, H);
    for (int i = 0; i < 3; ++i) {
        VRC::CBundle b = frame(true);
        filter.processNewFrame(b, 0);
    }
    EXPECT_FLOAT_EQ(filter.triggerStatus()->calculateAnimationValue(), 1.f);
    EXPECT_FLOAT_EQ(filter.animationRatio(), 0.f);
    expectImage(output(), m_camera, W, H, 1, "invisible_default_invisible");
    EXPECT_NE(filter.triggerStatus()->getStatus(), VQE::FT_TRIGGER_IDLE);
    filter.active(false);
    EXPECT_EQ(filter.triggerStatus()->getStatus(), VQE::FT_TRIGGER_IDLE);
    // Without a face the ratio keeps its value.
    VRC::CBundle noFace = frame(false);
    filter.processNewFrame(noFace, 0);
    EXPECT_FLOAT_EQ(filter.animationRatio(), 0.f);
}

TEST_F(GlInvisibleHuman, WithoutABorderNothingIsDrawn) {
    VQE::InvisibleHumanFilter filter;
    wire(filter, new vqe_filter_matting_st(), m_background, W, H);
    for (int i = 0; i < 2; ++i) {
        VRC::CBundle b = frame(true);
        filter.processNewFrame(b, 0);
    }
    expectImage(output(), m_background, W, H, 1, "invisible_no_border");
}

}  // namespace
