// Adjustments end to end: the example general-effect packages loaded and
// driven through the exported C functions, with the app's setters applied
// directly and queued, change the frames the buffer path hands back as the
// packages' shaders say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

constexpr int kW = 32;
constexpr int kH = 16;

std::string package(const char* name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/resources/" + name;
}

// Smooth colours away from 0 and 255 so the clamps rarely matter.
std::vector<unsigned char> testFrame() {
    std::vector<unsigned char> f(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unsigned char* p = &f[(y * kW + x) * 4];
            p[0] = static_cast<unsigned char>(40 + x * 4);
            p[1] = static_cast<unsigned char>(60 + y * 8);
            p[2] = static_cast<unsigned char>(150 - x * 2);
            p[3] = 255;
        }
    return f;
}

unsigned char toByte(float v) { return static_cast<unsigned char>(std::lround(std::min(std::max(v, 0.f), 1.f) * 255.f)); }

std::vector<unsigned char> brightnessReference(const std::vector<unsigned char>& in, float t) {
    std::vector<unsigned char> out(in);
    for (size_t i = 0; i < in.size(); i += 4)
        for (int c = 0; c < 3; ++c) out[i + c] = toByte(in[i + c] / 255.f + 0.5f * t);
    return out;
}

std::vector<unsigned char> saturationReference(const std::vector<unsigned char>& in, float t) {
    std::vector<unsigned char> out(in);
    for (size_t i = 0; i < in.size(); i += 4) {
        const float r = in[i] / 255.f, g = in[i + 1] / 255.f, b = in[i + 2] / 255.f;
        const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
        const float rgb[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) out[i + c] = toByte(luma + (rgb[c] - luma) * (1.f + t));
    }
    return out;
}

// The asynchronous switch off (setters act at once) and on (queued, run at
// the start of the next frame).
class GlGeneralEffectAdjustmentApi : public api_test::GlApiEngineTest<kW, kH>,
                                     public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GlApiEngineTest::SetUp();
        if (IsSkipped()) return;
        vqe_effect_set_using_asyn_api(GetParam());
    }
    void TearDown() override {
        vqe_effect_set_using_asyn_api(false);
        GlApiEngineTest::TearDown();
    }
    // Two frames: queued requests run at the start of the first.
    std::vector<unsigned char> frames() {
        std::vector<unsigned char> out(m_input.size(), 0);
        for (int i = 0; i < 2; ++i) {
            m_time += 0.033;
            EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
        }
        return out;
    }

    const std::vector<unsigned char> m_input = testFrame();
    double m_time = 0.0;
};

TEST_P(GlGeneralEffectAdjustmentApi, BrightnessFollowsItsIntensity) {
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    const std::string path = package("brightness");
    ASSERT_EQ(vqe_effect_set_adjustment_resource(m_handle, 1001, path.c_str()), 0);
    // Loaded but not switched on: the frame is untouched.
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);

    ASSERT_EQ(vqe_effect_set_adjustment_intensity(m_handle, path.c_str(), "brightness", 0.5f), 0);
    EXPECT_LE(api_test::maxDiff(frames(), brightnessReference(m_input, 0.5f)), 2);

    ASSERT_EQ(vqe_effect_set_adjustment_intensity(m_handle, path.c_str(), "brightness", -0.25f), 0);
    EXPECT_LE(api_test::maxDiff(frames(), brightnessReference(m_input, -0.25f)), 2);

    // Intensity 0 switches the adjustment off.
    ASSERT_EQ(vqe_effect_set_adjustment_intensity(m_handle, path.c_str(), "brightness", 0.f), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_P(GlGeneralEffectAdjustmentApi, IntensityTypeReachesTheSaturationPass) {
    const std::string path = package("saturation");
    ASSERT_EQ(vqe_effect_set_adjustment_resource(m_handle, 1003, path.c_str()), 0);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 1003, 0.6f), 0);
    const std::vector<unsigned char> out = frames();
    EXPECT_LE(api_test::maxDiff(out, saturationReference(m_input, 0.6f)), 2);
    EXPECT_GT(api_test::maxDiff(out, m_input), 10);

    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 1003, 0.f), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_P(GlGeneralEffectAdjustmentApi, SwitchedOffResourceDropsTheFilterAndComesBack) {
    const std::string path = package("brightness");
    ASSERT_EQ(vqe_effect_set_adjustment_resource(m_handle, 1001, path.c_str()), 0);
    ASSERT_EQ(vqe_effect_set_adjustment_intensity(m_handle, path.c_str(), "brightness", 0.5f), 0);
    EXPECT_LE(api_test::maxDiff(frames(), brightnessReference(m_input, 0.5f)), 2);

    // No path: the feature is switched off and its filter dropped at the next check.
    ASSERT_EQ(vqe_effect_set_adjustment_resource(m_handle, 1001, nullptr), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);

    // A later intensity loads the package again.
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 1001, 0.25f), 0);
    EXPECT_LE(api_test::maxDiff(frames(), brightnessReference(m_input, 0.25f)), 2);
    CALV_EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Switch, GlGeneralEffectAdjustmentApi, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Queued" : "Direct"; });

}  // namespace
