// Face-part picking on a real context: the mouth mask against a CPU
// reference (the fan filled 1.1 x about the part centre, then three
// eight-tap blurs over twice the box), what gets published and when, and
// texture sizes following the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/Features/BigMouth/BigMouthPickFilter.h"
#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"
#include "effect/Features/BigMouth/PartsPick/PartsPickProcessor.h"
#include "effect/Features/BigMouth/PartsPick/PartsPicker.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FixedFace;
using VQE::FixedFaceSource;
using VRC::Vec2;

constexpr int kW = 180, kH = 320;

// Alpha of a w x h texture, rows as GL stores them (row 0 at clip y -1).
struct Alpha {
    int w = 0, h = 0;
    std::vector<float> a;
    float at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return a[static_cast<size_t>(y * w + x)];
    }
    // Linear filtering with clamped edges, as the GL textures sample.
    float sample(float u, float v) const {
        const float fx = u * w - 0.5f, fy = v * h - 0.5f;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const float tx = fx - x0, ty = fy - y0;
        return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
               (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
    }
};

Vec2 pixelToClip(int x, int y) { return Vec2(2.f * (x + 0.5f) / kW - 1.f, 2.f * (y + 0.5f) / kH - 1.f); }

float cross(const Vec2& a, const Vec2& b, const Vec2& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// The fan of `clip` (vertex 0 the centre) enlarged about `centre`.
Alpha fanFill(std::vector<Vec2> clip, const Vec2& centre, float scale) {
    for (Vec2& p : clip) p = Vec2(centre.x + (p.x - centre.x) * scale, centre.y + (p.y - centre.y) * scale);
    Alpha out{kW, kH, std::vector<float>(kW * kH, 0.f)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Vec2 p = pixelToClip(x, y);
            for (size_t i = 1; i + 1 < clip.size(); ++i) {
                const float d0 = cross(clip[0], clip[i], p), d1 = cross(clip[i], clip[i + 1], p),
                            d2 = cross(clip[i + 1], clip[0], p);
                if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) {
                    out.a[static_cast<size_t>(y * kW + x)] = 1.f;
                    break;
                }
            }
        }
    return out;
}

// One pass of the blur drawer over the box scaled 2 about its centre.
Alpha blurPass(const Alpha& src, const float* box, const Vec2& c) {
    static const float kTaps[8][2] = {{-0.517305f, -0.088537f}, {0.323062f, -0.011652f}, {0.695463f, 0.545146f},
                                      {-0.246473f, 0.642339f},  {0.857886f, -0.307449f}, {-0.860246f, 0.430376f},
                                      {-0.282363f, -0.669955f}, {0.432540f, -0.647950f}};
    const float x0 = c.x + 2.f * (box[0] - c.x), x1 = c.x + 2.f * (box[2] - c.x);
    const float y0 = c.y + 2.f * (box[1] - c.y), y1 = c.y + 2.f * (box[3] - c.y);
    Alpha out{kW, kH, std::vector<float>(kW * kH, 0.f)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Vec2 p = pixelToClip(x, y);
            if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
            const float u = p.x * 0.5f + 0.5f, v = p.y * 0.5f + 0.5f;
            float sum = 0.f;
            for (const auto& t : kTaps) sum += src.sample(u + t[0] * 12.f / 720.f, v + t[1] * 12.f / 1280.f);
            // The targets hold 8 bits: round as the pass stores.
            out.a[static_cast<size_t>(y * kW + x)] = std::round(sum / 8.f * 255.f) / 255.f;
        }
    return out;
}

class GlPartsPick : public chain_test::GlEngineTest {
protected:
    // A frame's bundle with one synthetic face (yaw given) and the display size.
    void frame(VRC::CBundle& bundle, FixedFaceSource& source, float yaw, int w = kW, int h = kH) {
        FixedFace face = FixedFaceSource::syntheticFace(w, h, 0.3f * w, Vec2(0.5f * w, 0.45f * h));
        face.yaw = yaw;
        source.setFaces({face});
        VqeRequirement req;
        req.setAlgorithm(0);
        source.refreshAlgorithm(req);
        source.processWithBuffer(nullptr, w, h, 0, 0, bundle, 1.f, 1.f);
        bundle.SetInt("display_width", w);
        bundle.SetInt("display_height", h);
    }
};

TEST_F(GlPartsPick, MouthMaskFollowsReference) {
    VQE::PartsPickProcessor processor;
    processor.attach(m_engine.get());
    processor.init(2);
    ASSERT_EQ(processor.getPickerCount(), 1u);
    VRC::CBundle bundle;
    FixedFaceSource source;
    frame(bundle, source, 0.f);
    processor.handle(bundle);
    CALV_EXPECT_NO_GL_ERROR();

    auto* result = static_cast<VQE::PartsPickResult*>(bundle.GetHandle("mouth_0"));
    ASSERT_TRUE(result);
    EXPECT_EQ(static_cast<void*>(result), static_cast<void*>(processor.getPicker(0)));
    ASSERT_TRUE(result->texture && result->policy);
    EXPECT_EQ(result->name, "mouth_0");
    EXPECT_EQ(result->faceIndex, 0);

    VQE::PartsPickPolicy* policy = result->policy;
    std::vector<Vec2> clip;
    for (const auto& p : policy->getPartsPointPos()) clip.emplace_back(p.x, p.y);
    const Vec2 centre = policy->getPartsCenter();
    Alpha a = fanFill(clip, centre, 1.1f);
    for (int i = 0; i < 3; ++i) a = blurPass(a, policy->getPartsBoundBox(), centre);

    const std::vector<unsigned char> out = read(result->texture);
    int worst = 0, covered = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const int expected = static_cast<int>(std::lround(a.a[static_cast<size_t>(i)] * 255.f));
        worst = std::max(worst, std::abs(expected - out[static_cast<size_t>(i) * 4 + 3]));
        if (out[static_cast<size_t>(i) * 4 + 3] > 250) ++covered;
    }
    EXPECT_LE(worst, 3);
    EXPECT_GT(covered, 20);  // the mask is solid inside the mouth
}

TEST_F(GlPartsPick, YawLimitAndPublishing) {
    struct Case {
        float yaw;
        bool published;
    } cases[] = {{90.f, true}, {-90.f, true}, {91.f, false}, {-91.f, false}};
    for (const Case& c : cases) {
        VQE::PartsPickProcessor processor;
        processor.attach(m_engine.get());
        processor.init(2);
        VRC::CBundle bundle;
        FixedFaceSource source;
        // A frame picked first, so a stale mask would be there to publish.
        frame(bundle, source, 0.f);
        processor.handle(bundle);
        VRC::CBundle next;
        frame(next, source, c.yaw);
        processor.handle(next);
        EXPECT_EQ(next.GetHandle("mouth_0") != nullptr, c.published) << c.yaw;
    }
}

TEST_F(GlPartsPick, NoseAndMouthEachTheirOwnPicker) {
    VQE::PartsPickProcessor processor;
    processor.attach(m_engine.get());
    processor.init(3);
    ASSERT_EQ(processor.getPickerCount(), 2u);
    VRC::CBundle bundle;
    FixedFaceSource source;
    frame(bundle, source, 0.f);
    processor.handle(bundle);
    void* nose = bundle.GetHandle("nose_0");
    void* mouth = bundle.GetHandle("mouth_0");
    EXPECT_EQ(nose, static_cast<void*>(processor.getPicker(0)));
    EXPECT_EQ(mouth, static_cast<void*>(processor.getPicker(1)));
    EXPECT_NE(static_cast<VQE::PartsPickResult*>(nose)->texture, static_cast<VQE::PartsPickResult*>(mouth)->texture);
}

TEST_F(GlPartsPick, DisplaySizeChangeResizesAllTextures) {
    VQE::PartsPickProcessor processor;
    processor.attach(m_engine.get());
    processor.init(2);
    FixedFaceSource source;
    VRC::CBundle first;
    frame(first, source, 0.f);
    processor.handle(first);
    VRC::CBundle second;
    frame(second, source, 0.f, 120, 200);
    processor.handle(second);
    for (int i = 0; i < 4; ++i) {
        VRC::Texture* t = processor.getPicker(0)->getTexture(i);
        ASSERT_TRUE(t) << i;
        EXPECT_EQ(t->getWidth(), 120u) << i;
        EXPECT_EQ(t->getHeight(), 200u) << i;
    }
    // No display size: nothing picked, nothing published.
    VRC::CBundle none;
    frame(none, source, 0.f);
    none.SetInt("display_width", 0);
    processor.handle(none);
    EXPECT_EQ(none.GetHandle("mouth_0"), nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlPartsPick, PickFilterDrawsNothingAndPublishesMouth) {
    VQE::BigMouthPickFilter filter;
    prepare(filter, "pick", kW, kH);
    VRC::CBundle bundle;
    FixedFaceSource source;
    frame(bundle, source, 0.f);
    EXPECT_FALSE(filter.draw(bundle));
    EXPECT_TRUE(bundle.GetHandle("mouth_0"));
    EXPECT_EQ(bundle.GetHandle("nose_0"), nullptr);
}

// In a chain the next filter reads the pick filter's output: since the pick
// draws nothing, that output is its input, or the frame would turn black.
TEST_F(GlPartsPick, PickFilterHandsItsInputOnAsItsOutput) {
    VQE::BigMouthPickFilter filter;
    prepare(filter, "pick", kW, kH);
    const std::vector<unsigned char> pixels(static_cast<size_t>(kW) * kH * 4, 90);
    VRC::SharePtr<VRC::Texture> input = upload(pixels, kW, kH);
    filter.setInputTexture(input.get(), 0);
    VRC::CBundle bundle;
    FixedFaceSource source;
    frame(bundle, source, 0.f);
    filter.draw(bundle);
    ASSERT_EQ(filter.getOutputTexture(), input.get());
    ASSERT_EQ(filter.getStageOutputTexture(), input.get());
    EXPECT_EQ(read(filter.getStageOutputTexture()), pixels);
}

}  // namespace
