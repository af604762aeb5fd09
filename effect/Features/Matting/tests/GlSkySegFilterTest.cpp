// The sky filter and the sky mask processor on real GL, against CPU
// references: the guided-filter refinement (with its 8-bit intermediate),
// the empty-sky formula, the debug view, the raw and refined masks, the
// capped weight, gamma, reversed masks and lookup-table grading.
#include <gtest/gtest.h>

#include "effect/Features/Matting/SkyMaskProcessor.h"
#include "effect/Features/Matting/SkySegFilter.h"
#include "effect/Features/Matting/tests/MattingTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"

namespace {

using namespace matting_test;
using VQE::vqe_filter_matting_st;

float grey(const std::vector<unsigned char>& img, int w, int x, int y) {
    return 0.299f * channel(img, w, x, y, 0) + 0.587f * channel(img, w, x, y, 1) + 0.114f * channel(img, w, x, y, 2);
}

constexpr int W = 64;
constexpr int H = 64;

class GlSkySeg : public GlMattingTest {
protected:
    void SetUp() override {
        GlMattingTest::SetUp();
        m_camera = blotches(W, H, 5);
        m_rendered = ramp(W, H, 60);
        registerCamera(m_camera, W, H);
    }
    vqe_filter_matting_st* record(float blur) {
        auto* r = new vqe_filter_matting_st();
        r->maskBlurIndensity = blur;
        r->resourceDir = std::string(CALV_SOURCE_DIR) + "/effect/Features/Matting/tests/data/";
        return r;
    }
    std::vector<unsigned char> run(VQE::SkySegFilter& filter, const algorithm_result_matting_st* sky) {
        VRC::CBundle b;
        if (sky) b.SetHandle("skyseg", const_cast<algorithm_result_matting_st*>(sky));
        filter.processNewFrame(b, 0);
        CALV_EXPECT_NO_GL_ERROR();
        return output();
    }
    // The program per pixel, given the mask value there.
    template <class Mask>
    std::vector<unsigned char> reference(const std::vector<unsigned char>& bg, Mask maskAt, float cap, float gamma,
                                         bool reverse) {
        std::vector<unsigned char> out(bg.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float m = maskAt(x, y);
                if (reverse) m = 1.f - m;
                const float w = std::clamp(m, 0.f, cap);
                const float bgAlpha = channel(bg, W, x, y, 3);
                for (int c = 0; c < 4; ++c) {
                    const float in = std::pow(c == 3 ? 1.f : channel(m_camera, W, x, y, c), gamma);
                    const float b = channel(bg, W, x, y, c);
                    const float under = b + (1.f - bgAlpha) * in;
                    out[static_cast<size_t>((y * W + x) * 4 + c)] = toByte(under + (in - under) * w);
                }
            }
        return out;
    }
    std::vector<unsigned char> m_camera, m_rendered;
};

TEST_F(GlSkySeg, WithoutASkyResultTheRenderedFrameShows) {
    // A half-transparent rendered frame lets the camera frame through it.
    const auto translucent = ramp(W, H, 60, 128);
    VQE::SkySegFilter filter;
    wire(filter, record(0.f), translucent, W, H);
    const auto out = run(filter, nullptr);
    EXPECT_EQ(filter.getProcessedMask(), filter.getRawMask());
    expectImage(out, reference(translucent, [](int, int) { return 0.f; }, 1.f, 1.f, false), W, H, 2, "sky_none");
}

TEST_F(GlSkySeg, DebugShowsTheMaskAndTheBlurSettingPicksRawOrRefined) {
    auto sky = maskRecord(W, H, [](int x, int y) { return static_cast<uint8_t>((x * 4 + y) & 0xff); });
    VQE::SkySegFilter raw;
    vqe_filter_matting_st* r = record(0.f);
    r->isDebug = true;
    wire(raw, r, m_rendered, W, H);
    auto out = run(raw, sky.get());
    std::vector<unsigned char> expected(out.size());
    for (int i = 0; i < W * H; ++i) {
        for (int c = 0; c < 3; ++c) expected[static_cast<size_t>(i * 4 + c)] = sky->mask[i];
        expected[static_cast<size_t>(i * 4 + 3)] = 255;
    }
    expectImage(out, expected, W, H, 1, "sky_debug_raw");

    VQE::SkySegFilter refined;
    vqe_filter_matting_st* b = record(0.5f);
    b->isDebug = true;
    wire(refined, b, m_rendered, W, H);
    out = run(refined, sky.get());
    ASSERT_NE(refined.getProcessedMask(), refined.getRawMask());
    EXPECT_EQ(refined.getProcessedMask()->getWidth(), 320u);
    EXPECT_EQ(refined.getProcessedMask()->getHeight(), 640u);
    // Grey of the refined mask, not the raw one.
    EXPECT_GT(worst(out, expected, W, [](int, int) { return true; }), 20);
    const auto refinedPixels = read(refined.getProcessedMask());
    const unsigned char centre = refinedPixels[static_cast<size_t>((320 * 320 + 160) * 4 + 3)];
    const unsigned char* shown = &out[static_cast<size_t>(((H / 2) * W + W / 2) * 4)];
    EXPECT_NEAR(shown[0], centre, 8);
}

TEST_F(GlSkySeg, WeightIsCappedAndGammaAndReverseApply) {
    auto sky = maskRecord(W, H, [](int x, int) { return static_cast<uint8_t>(x < W / 2 ? 255 : 64); });
    const auto maskAt = [&](int x, int y) { return sky->mask[y * W + x] / 255.f; };
    struct Case {
        float cap, gamma;
        bool reverse;
    } cases[] = {{0.5f, 1.f, false}, {1.f, 2.2f, false}, {1.f, 1.f, true}, {0.3f, 0.5f, true}};
    for (const Case& c : cases) {
        VQE::SkySegFilter filter;
        vqe_filter_matting_st* r = record(0.f);
        r->bgBlendAlpha = c.cap;
        r->bgGamma = c.gamma;
        r->reverseMask = c.reverse;
        wire(filter, r, m_rendered, W, H);
        const auto out = run(filter, sky.get());
        const auto expected = reference(m_rendered, maskAt, c.cap, c.gamma, c.reverse);
        EXPECT_LE(worst(out, expected, W, [](int, int) { return true; }), 2)
            << c.cap << " " << c.gamma << " " << c.reverse;
    }
}

TEST_F(GlSkySeg, LookupTableGradesTheCameraAndAMissingOneIsSkipped) {
    // A table that swaps red and blue: tile (b) at (r, g) holds (b, g, r).
    std::vector<unsigned char> lut(512 * 512 * 4);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int tile = (y / 64) * 8 + x / 64;
            unsigned char* p = &lut[static_cast<size_t>((y * 512 + x) * 4)];
            p[0] = static_cast<unsigned char>(std::lround(tile * 255.f / 63.f));
            p[1] = static_cast<unsigned char>(std::lround((y % 64) * 255.f / 63.f));
            p[2] = static_cast<unsigned char>(std::lround((x % 64) * 255.f / 63.f));
            p[3] = 255;
        }
    const std::string dir = platform::testing::scratchDir("matting", "lut") + "/";
    ASSERT_TRUE(platform::testing::writePng(dir + "swap.png", lut.data(), 512, 512));
    auto sky = maskRecord(W, H, [](int, int) { return static_cast<uint8_t>(255); });

    VQE::SkySegFilter filter;
    vqe_filter_matting_st* r = record(0.f);
    r->resourceDir = dir;
    r->lutFilter = std::make_unique<VQE::vqe_matting_lut_filter_st>();
    r->lutFilter->path = "swap.png";
    r->lutFilter->intensity = 1.f;
    wire(filter, r, m_rendered, W, H);
    const auto out = run(filter, sky.get());
    ASSERT_TRUE(filter.lutLoaded());
    EXPECT_EQ(uniformInt(filter.getRenderState(), "enableLut"), 1);
    EXPECT_FLOAT_EQ(uniformFloat(filter.getRenderState(), "lutIntensity"), 1.f);
    // The full sky weight shows the graded camera: red and blue swapped
    // (to within the table's 64 levels).
    EXPECT_LE(worst(out,
                    [&] {
                        std::vector<unsigned char> e = m_camera;
                        for (size_t i = 0; i < e.size(); i += 4) std::swap(e[i], e[i + 2]);
                        return e;
                    }(),
                    W, [](int, int) { return true; }),
              6);

    for (const char* path : {"missing.png", "../../outside.png"}) {
        VQE::SkySegFilter none;
        vqe_filter_matting_st* m = record(0.f);
        m->resourceDir = dir;
        m->lutFilter = std::make_unique<VQE::vqe_matting_lut_filter_st>();
        m->lutFilter->path = path;
        wire(none, m, m_rendered, W, H);
        const auto plain = run(none, sky.get());
        EXPECT_FALSE(none.lutLoaded()) << path;
        EXPECT_EQ(uniformInt(none.getRenderState(), "enableLut"), 0) << path;
        expectImage(plain, m_camera, W, H, 1, "sky_lut_missing");
    }
}

TEST_F(GlSkySeg, MaskProcessorGuidedFilterMatchesTheCpu) {
    constexpr int RW = VQE::SkySegFilter::kRefineWidth, RH = VQE::SkySegFilter::kRefineHeight;
    constexpr int MW = RW / 2, MH = RH / 2;
    const auto camera = blotches(RW, RH, 3);
    auto cameraTexture = upload(camera, RW, RH);
    // Sky above a wavy horizon, soft over a few texels.
    std::vector<unsigned char> mask(static_cast<size_t>(MW * MH));
    for (int y = 0; y < MH; ++y)
        for (int x = 0; x < MW; ++x) {
            const float horizon = MH * 0.5f + 20.f * std::sin(x * 0.05f);
            mask[static_cast<size_t>(y * MW + x)] = toByte((y - horizon) / 6.f + 0.5f);
        }
    VRC::SharePtr<VRC::Texture> maskTexture(m_engine->getTextureManager()->createTexture(
        "", VRC::TT_2D, MW, MH, 0, VRC::PF_A8, mask.data(), false));
    VQE::SkyMaskProcessor processor;
    processor.attach(m_engine.get());
    processor.setViewport(VRC::Viewport(0, 0, RW, RH));
    VRC::Texture* refined = processor.handle2(maskTexture.get(), cameraTexture.get(), MW, MH);
    ASSERT_TRUE(refined);
    EXPECT_EQ(refined->getWidth(), static_cast<unsigned>(RW));
    const auto out = read(refined);

    // Steps of one mask texel: two target texels, so the camera is read at
    // texel centres and the mask half-way between its texels.
    const auto maskAt = [&](float u, float v) {
        const float fx = std::clamp(u * MW - 0.5f, 0.f, MW - 1.f), fy = std::clamp(v * MH - 0.5f, 0.f, MH - 1.f);
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const int x1 = std::min(x0 + 1, MW - 1), y1 = std::min(y0 + 1, MH - 1);
        const float sx = fx - x0, sy = fy - y0;
        const auto m = [&](int x, int y) { return mask[static_cast<size_t>(y * MW + x)] / 255.f; };
        return (m(x0, y0) * (1 - sx) + m(x1, y0) * sx) * (1 - sy) + (m(x0, y1) * (1 - sx) + m(x1, y1) * sx) * sy;
    };
    std::vector<float> moments(static_cast<size_t>(RW * RH * 4));
    for (int y = 0; y < RH; ++y)
        for (int x = 0; x < RW; ++x) {
            float s[4] = {};
            for (int k = -3; k <= 3; ++k) {
                const int cx = std::clamp(x + 2 * k, 0, RW - 1);
                const float I = grey(camera, RW, cx, y);
                const float p = maskAt((x + 0.5f) / RW + k / static_cast<float>(MW), (y + 0.5f) / RH);
                s[0] += I, s[1] += p, s[2] += I * p, s[3] += I * I;
            }
            // The intermediate texture holds 8 bits a channel.
            for (int c = 0; c < 4; ++c)
                moments[static_cast<size_t>((y * RW + x) * 4 + c)] = std::lround(s[c] / 7.f * 255.f) / 255.f;
        }
    int worstDiff = 0;
    for (int y = 8; y < RH - 8; ++y)
        for (int x = 8; x < RW - 8; ++x) {
            float mean[4] = {};
            for (int k = -3; k <= 3; ++k)
                for (int c = 0; c < 4; ++c) mean[c] += moments[static_cast<size_t>(((y + 2 * k) * RW + x) * 4 + c)];
            for (float& m : mean) m /= 7.f;
            const float a = (mean[2] - mean[0] * mean[1]) / (mean[3] - mean[0] * mean[0] + 0.01f);
            const float b = mean[1] - a * mean[0];
            const float l = 1.f / (1.f + std::exp(-8.f * (a * grey(camera, RW, x, y) + b - 0.5f)));
            const int got = out[static_cast<size_t>((y * RW + x) * 4 + 3)];
            worstDiff = std::max(worstDiff, std::abs(got - static_cast<int>(std::lround(l * 255.f))));
        }
    EXPECT_LE(worstDiff, 2);
    // The mask's size may change: the steps follow it.
    VRC::Texture* again = processor.handle2(maskTexture.get(), cameraTexture.get(), MW * 2, MH * 2);
    EXPECT_EQ(again, refined);
    EXPECT_NE(read(again), out);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
