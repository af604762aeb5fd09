// The HDR grid pass and its colour card on a real context, against CPU
// references of the per-pixel steps (trilinear grid sampling with clamped
// edges, as GL samples the 3D textures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/Hdrnet/HdrnetFilter.h"
#include "effect/Features/Hdrnet/HdrnetParser.h"
#include "effect/Mosa/Cap/ResourceCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHdrNet.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::HdrnetFilter;

constexpr unsigned kW = 64;
constexpr unsigned kH = 32;

// A result with chosen curves and a grid whose coefficients vary along all
// three axes, so that sampling at the wrong coordinate shows.
struct TestResult {
    algorithm_result_hdrnet_st record;
    std::vector<float> grid = std::vector<float>(HdrnetFilter::kGridFloats);

    explicit TestResult(bool identityCcm) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const float mixed[9] = {0.9f, 0.1f, 0.0f, 0.05f, 0.8f, 0.15f, 0.0f, 0.2f, 0.7f};
        std::memcpy(record.ccm, identityCcm ? identity : mixed, sizeof(record.ccm));
        const float bias[3] = {0.02f, -0.01f, 0.03f};
        if (!identityCcm) std::memcpy(record.ccm_bias, bias, sizeof(bias));
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c) {
                record.shifts[3 * i + c] = static_cast<float>(i) / 16.f;
                record.slopes[3 * i + c] = i == 0 ? 0.8f : (i == 8 ? 0.4f + 0.1f * c : 0.f);
            }
        record.channel_mix_weight[0] = 0.3f;
        record.channel_mix_weight[1] = 0.5f;
        record.channel_mix_weight[2] = 0.2f;
        record.channel_mix_bias = 0.05f;
        for (int row = 0; row < 3; ++row)
            for (int y = 0; y < HdrnetFilter::kGridHeight; ++y)
                for (int x = 0; x < HdrnetFilter::kGridWidth; ++x)
                    for (int g = 0; g < HdrnetFilter::kGridGuide; ++g) {
                        float* a = &grid[static_cast<size_t>(
                            (((row * HdrnetFilter::kGridHeight + y) * HdrnetFilter::kGridWidth + x) *
                                 HdrnetFilter::kGridGuide +
                             g) *
                            4)];
                        for (int k = 0; k < 4; ++k) a[k] = 0.f;
                        a[row] = 0.7f + 0.3f * static_cast<float>(g) / 7.f;
                        a[(row + 1) % 3] = 0.15f * static_cast<float>(x) / 15.f;
                        a[3] = 0.1f * static_cast<float>(y) / 15.f - 0.05f;
                    }
        record.grid = grid.data();
    }
};

float clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }

// One texel of a row texture, edges clamped.
const float* texel(const std::vector<float>& grid, int row, int g, int x, int y) {
    g = std::min(std::max(g, 0), HdrnetFilter::kGridGuide - 1);
    x = std::min(std::max(x, 0), HdrnetFilter::kGridWidth - 1);
    y = std::min(std::max(y, 0), HdrnetFilter::kGridHeight - 1);
    return &grid[static_cast<size_t>(
        (((row * HdrnetFilter::kGridHeight + y) * HdrnetFilter::kGridWidth + x) * HdrnetFilter::kGridGuide + g) * 4)];
}

// GL_LINEAR on a 3D texture at (s, t, r).
void sample3D(const std::vector<float>& grid, int row, float s, float t, float r, float out[4]) {
    const float fs = s * HdrnetFilter::kGridGuide - 0.5f;
    const float ft = t * HdrnetFilter::kGridWidth - 0.5f;
    const float fr = r * HdrnetFilter::kGridHeight - 0.5f;
    const int s0 = static_cast<int>(std::floor(fs)), t0 = static_cast<int>(std::floor(ft)),
              r0 = static_cast<int>(std::floor(fr));
    const float ws = fs - s0, wt = ft - t0, wr = fr - r0;
    for (int k = 0; k < 4; ++k) out[k] = 0.f;
    for (int dr = 0; dr < 2; ++dr)
        for (int dt = 0; dt < 2; ++dt)
            for (int ds = 0; ds < 2; ++ds) {
                const float w = (ds ? ws : 1 - ws) * (dt ? wt : 1 - wt) * (dr ? wr : 1 - wr);
                const float* v = texel(grid, row, s0 + ds, t0 + dt, r0 + dr);
                for (int k = 0; k < 4; ++k) out[k] += w * v[k];
            }
}

// Steps 1-6 of the grid pass for every pixel; RGBA8 as GL stores it.
std::vector<unsigned char> gridReference(const std::vector<unsigned char>& frame, const TestResult& t,
                                         float intensity) {
    std::vector<unsigned char> out(frame.size());
    const algorithm_result_hdrnet_st& r = t.record;
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) {
            const unsigned char* px = &frame[(y * kW + x) * 4];
            const float src[3] = {px[0] / 255.f, px[1] / 255.f, px[2] / 255.f};
            float n[3], tc[3] = {0, 0, 0};
            for (int j = 0; j < 3; ++j)
                n[j] = src[0] * r.ccm[j] + src[1] * r.ccm[3 + j] + src[2] * r.ccm[6 + j] + r.ccm_bias[j];
            for (int i = 0; i < 16; ++i)
                for (int j = 0; j < 3; ++j) tc[j] += r.slopes[3 * i + j] * std::max(0.f, n[j] - r.shifts[3 * i + j]);
            const float guide = clamp01(tc[0] * r.channel_mix_weight[0] + tc[1] * r.channel_mix_weight[1] +
                                        tc[2] * r.channel_mix_weight[2] + r.channel_mix_bias);
            const float u = (x + 0.5f) / kW, v = (y + 0.5f) / kH;
            unsigned char* o = &out[(y * kW + x) * 4];
            for (int row = 0; row < 3; ++row) {
                float a[4];
                sample3D(t.grid, row, guide, u, v, a);
                const float dst = clamp01(a[0] * src[0] + a[1] * src[1] + a[2] * src[2] + a[3]);
                o[row] = static_cast<unsigned char>(std::lround(255.f * (src[row] + (dst - src[row]) * intensity)));
            }
            o[3] = 255;
        }
    return out;
}

// A gradient with a partly transparent alpha (the pass writes alpha 1).
std::vector<unsigned char> gradient() {
    std::vector<unsigned char> p(kW * kH * 4);
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) {
            unsigned char* px = &p[(y * kW + x) * 4];
            px[0] = static_cast<unsigned char>(x * 255 / (kW - 1));
            px[1] = static_cast<unsigned char>(y * 255 / (kH - 1));
            px[2] = static_cast<unsigned char>(255 - (x + y) * 255 / (kW + kH - 2));
            px[3] = 200;
        }
    return p;
}

std::string warmCardFolder() { return std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/warm/warm"; }

// The host's finder of the test: the colour card is the colour filter's warm table.
char* findCard(void*, const char*, const char* name) {
    if (!name || std::string(name) != HdrnetFilter::COLOR_CARD) return nullptr;
    const std::string uri = "file://" + warmCardFolder() + "/warm.png";
    char* out = static_cast<char*>(std::malloc(uri.size() + 1));
    std::memcpy(out, uri.c_str(), uri.size() + 1);
    return out;
}
void releaseCard(void* p) { std::free(p); }

class GlHdrnetFilter : public chain_test::GlEngineTest {
protected:
    // The filter's textures go before the engine and the context.
    void TearDown() override {
        filter.reset();
        chain_test::GlEngineTest::TearDown();
    }
    std::vector<unsigned char> run(const TestResult* result, bool needColorFilter, float intensity, int frames = 1) {
        auto* config = new VQE::vqe_filter_hdrnet_config_st();
        config->needblend = copyInputFirst;
        config->needColorFilter = needColorFilter;
        config->intensity = intensity;
        filter = std::make_unique<HdrnetFilter>();
        prepare(*filter, "hdr", kW, kH);
        filter->setParam(config);
        auto input = upload(gradient(), kW, kH, "hdr_input");
        std::vector<unsigned char> out;
        for (int i = 0; i < frames; ++i) {
            VRC::CBundle bundle;
            if (result) bundle.SetHandle(HdrnetFilter::RESULT_KEY, const_cast<algorithm_result_hdrnet_st*>(&result->record));
            filter->setInputTexture(input.get(), 0);
            filter->processNewFrame(bundle, 0);
        }
        if (filter->getOutputTexture()) out = read(filter->getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }
    std::unique_ptr<HdrnetFilter> filter;
    bool copyInputFirst = false;  // a package record's default: the input is in the output before the draw
};

TEST_F(GlHdrnetFilter, GridPassMatchesTheCpuReference) {
    struct Case {
        const char* name;
        bool identityCcm;
        float intensity;
    };
    for (const Case& c : {Case{"identity ccm", true, 1.f}, Case{"mixed ccm and bias", false, 1.f},
                          Case{"half intensity", false, 0.5f}}) {
        SCOPED_TRACE(c.name);
        const TestResult result(c.identityCcm);
        const std::vector<unsigned char> expected = gridReference(gradient(), result, c.intensity);
        // The grid changes the picture well beyond the tolerance.
        int change = 0;
        const std::vector<unsigned char> input = gradient();
        for (size_t i = 0; i < expected.size(); ++i)
            if (i % 4 != 3) change = std::max(change, std::abs(expected[i] - input[i]));
        EXPECT_GT(change, 20);
        expectImage(run(&result, false, c.intensity), expected, kW, kH, 2, std::string("hdr_") + c.name);
    }
}

TEST_F(GlHdrnetFilter, IntensityZeroGivesTheInputRgbWithOpaqueAlpha) {
    const TestResult result(false);
    std::vector<unsigned char> expected = gradient();
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    expectImage(run(&result, false, 0.f), expected, kW, kH, 1, "hdr_zero");
}

TEST_F(GlHdrnetFilter, MissingResultOrGridDrawsNothingAndSaysWhy) {
    calv_test::LogCapture log;
    run(nullptr, false, 1.f);
    EXPECT_TRUE(log.contains("HDR ERROR: error getting HDRNET algorithm result"));
    EXPECT_FALSE(filter->gridTexturesCreated());

    calv_test::LogCapture again;
    TestResult noGrid(true);
    noGrid.record.grid = nullptr;
    run(&noGrid, false, 1.f);
    EXPECT_TRUE(again.contains("HDR ERROR: error getting HDRNET algorithm result"));
    EXPECT_FALSE(filter->gridTexturesCreated());

    // As a package configures it, the frame then passes unchanged.
    copyInputFirst = true;
    expectImage(run(nullptr, false, 1.f), gradient(), kW, kH, 0, "hdr_passthrough");
}

TEST_F(GlHdrnetFilter, ColourCardFollowsTheGridPass) {
    VQE::ResourceCap resources;
    ASSERT_EQ(resources.init(nullptr, &findCard, &releaseCard), 0);
    VQE::VQEContext context;
    context.registerCapAs<VQE::ResourceCap>(VQE::kResourceCap, &resources);
    VQE::VQEContextSetter current(&context);

    const TestResult result(true);
    calv_test::LogCapture log;
    const std::vector<unsigned char> out = run(&result, true, 0.8f);
    EXPECT_TRUE(filter->hasColorCard());
    EXPECT_TRUE(log.contains("hdr filter tex created"));
    EXPECT_TRUE(log.contains("hdr filter sucess"));

    // The grid pass lands in an 8-bit texture, then the table is looked up.
    const std::vector<unsigned char> grid = gridReference(gradient(), result, 0.8f);
    calv_test::ColourFilterParams p;
    p.position = 2.f;  // every pixel on the left side
    p.leftIntensity = 0.8f;
    const calv_test::FloatImage table = calv_test::FloatImage::load(warmCardFolder() + "/warm.png");
    const std::vector<unsigned char> expected =
        calv_test::renderReference(p, calv_test::FloatImage::fromRgba8(grid.data(), kW, kH), table, table);
    expectImage(out, expected, kW, kH, 2, "hdr_card");
}

TEST_F(GlHdrnetFilter, ColourCardWithoutAFinderIsSkipped) {
    const TestResult result(true);
    calv_test::LogCapture log;
    const std::vector<unsigned char> out = run(&result, true, 1.f);
    EXPECT_FALSE(filter->hasColorCard());
    EXPECT_TRUE(log.contains("hdr filter failed get resfinder"));
    EXPECT_TRUE(log.contains("hdr no filter sucess"));
    expectImage(out, gridReference(gradient(), result, 1.f), kW, kH, 2, "hdr_nocard");
}

TEST_F(GlHdrnetFilter, RequirementFollowsPictureMode) {
    HdrnetFilter f;
    auto* config = new VQE::vqe_filter_hdrnet_config_st();
    f.setParam(config);
    EXPECT_TRUE(f.getRequirement().hasAlgorithm(50));
    EXPECT_FALSE(f.getRequirement().hasAlgorithm(51));
    config->pictureMode = true;
    EXPECT_TRUE(f.getRequirement().hasAlgorithm(50));
    EXPECT_TRUE(f.getRequirement().hasAlgorithm(51));
}

}  // namespace
