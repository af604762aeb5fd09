// Face beauty through the exported C functions: the example folders change
// the skin of the demo photo in the frames the buffer path reads back, and
// all intensities at zero hand the frame back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

constexpr int kW = 360;
constexpr int kH = 640;

std::string folder(const char* name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/" + name;
}

class GlBeautyApi : public api_test::GlApiEngineTest<kW, kH> {
protected:
    // Two frames through the buffer path (the beauty folder loads at the
    // first); the second frame's output.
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
    // Pixels the skin rule accepts that differ from the input by more than 2.
    long changedSkin(const std::vector<unsigned char>& out) const {
        long n = 0;
        for (size_t i = 0; i < m_input.size(); i += 4) {
            const unsigned char* p = &m_input[i];
            if (!beauty_test::isSkin(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f)) continue;
            for (int k = 0; k < 3; ++k)
                if (std::abs(out[i + k] - p[k]) > 2) {
                    ++n;
                    break;
                }
        }
        return n;
    }

    const std::vector<unsigned char> m_input = beauty_test::demoFrame(kW, kH);
    double m_time = 0.0;
};

TEST_F(GlBeautyApi, ExampleFolderAndSmoothIntensityChangeTheSkin) {
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    ASSERT_EQ(vqe_effect_set_beauty(m_handle, folder("R375").c_str()), 0);
    // A folder alone draws nothing: every intensity is still 0.
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 2, 0.6f), 0);
    const auto smoothed = frames();
    EXPECT_GT(changedSkin(smoothed), 2000);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 1, 0.5f), 0);
    EXPECT_GT(api_test::maxDiff(frames(), smoothed), 5);  // brightening on top
    // All intensities back to zero: the frame comes back unchanged.
    ASSERT_EQ(vqe_effect_update_beauty(m_handle, 0.f, 0.f), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBeautyApi, EveryExampleFolderDrawsItsBeautyType) {
    for (const char* name : {"Nature", "Normal", "R375", "OQTBeauty", "Tolvane"}) {
        ASSERT_EQ(vqe_effect_set_beauty(m_handle, folder(name).c_str()), 0) << name;
        // Stored intensities reach only the first filter built after they were
        // set: a new folder is followed by its intensities, as an app does.
        frames();
        ASSERT_EQ(vqe_effect_set_intensity(m_handle, 2, 0.8f), 0);
        ASSERT_EQ(vqe_effect_set_intensity(m_handle, 1, 0.5f), 0);
        ASSERT_EQ(vqe_effect_set_intensity(m_handle, 9, 0.5f), 0);
        EXPECT_GT(changedSkin(frames()), 2000) << name;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
