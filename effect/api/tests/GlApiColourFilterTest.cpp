// Colour filters set through the exported C functions change the frames that
// the buffer path reads back (real GL context, demo filter packages).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_feature_api.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

constexpr int kW = 48;
constexpr int kH = 32;

std::string folder(const std::string& name) { return calv_test::colourFilterResources() + name; }

class GlApiColourFilter : public api_test::GlApiEngineTest<kW, kH> {
protected:
    // Two frames through the buffer path (queued requests run at the first,
    // filters load there too); the second frame's output.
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
    std::vector<unsigned char> expected(const std::string& name, float intensity) {
        calv_test::ColourFilterParams p;
        p.leftIntensity = p.rightIntensity = intensity;
        const auto table = calv_test::FloatImage::load(folder(name) + "/" + name + "/" + name + ".png");
        return calv_test::renderReference(p, calv_test::FloatImage::fromRgba8(m_input.data(), kW, kH), table, table);
    }
    void expectImage(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& want,
                     const char* name) {
        const auto r = platform::testing::compareRgba(actual, want, kW, kH, 2, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }

    const std::vector<unsigned char> m_input = calv_test::makeTestFrame(kW, kH, 3);
    double m_time = 0.0;
};

TEST_F(GlApiColourFilter, WarmFilterSetThroughTheSimplifiedSetterChangesTheFrames) {
    expectImage(frames(), m_input, "api_filter_none");
    ASSERT_EQ(vqe_effect_ai_set_color_filter_v2(m_handle, folder("warm").c_str()), 0);
    const std::vector<unsigned char> warm = frames();
    EXPECT_GT(api_test::maxDiff(warm, m_input), 10);  // the filter visibly changed the frame
    expectImage(warm, expected("warm", 0.9f), "api_filter_warm");  // 0.9: the package's intensity

    // The full setters, applied at once.
    ASSERT_EQ(vqe_effect_set_color_filter_intensity_v3(m_handle, folder("mono").c_str(), 0.5f), 0);
    expectImage(frames(), expected("mono", 0.5f), "api_filter_mono_half");
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 12, 1.f), 0);
    expectImage(frames(), expected("mono", 1.f), "api_filter_mono_full");
    // An empty path takes the filter off.
    ASSERT_EQ(vqe_effect_set_color_filter_v2(m_handle, ""), 0);
    expectImage(frames(), m_input, "api_filter_cleared");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiColourFilter, SimplifiedSetterReportsAFolderThatDoesNotParse) {
    // The simplified setter applies at once, so a bad folder fails the call
    // itself rather than a later frame.
    EXPECT_NE(vqe_effect_ai_set_color_filter_v2(m_handle, (folder("warm") + "/no_such_filter").c_str()), 0);
    expectImage(frames(), m_input, "api_filter_bad_folder");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiColourFilter, QueuedFilterAppearsWithTheNextFrame) {
    vqe_effect_set_using_asyn_api(true);
    const int set = vqe_effect_set_color_filter_v2(m_handle, folder("warm").c_str());
    vqe_effect_set_using_asyn_api(false);
    ASSERT_EQ(set, 0);
    expectImage(frames(), expected("warm", 0.9f), "api_filter_queued_warm");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiColourFilter, DeletingTheChainedFilterLeavesTheNextFramesClean) {
    ASSERT_EQ(vqe_effect_ai_set_color_filter_v2(m_handle, folder("warm").c_str()), 0);
    EXPECT_GT(api_test::maxDiff(frames(), m_input), 10);
    uint64_t filter = 0;
    ASSERT_EQ(vqe_effect_get_feature(m_handle, "Filter", &filter), 0);
    vqe_effect_delete_feature(filter);
    // The chain no longer reaches the deleted filter: the frame passes unchanged.
    expectImage(frames(), m_input, "api_filter_deleted");
    void* pointer = nullptr;
    EXPECT_EQ(vexod_get_feature_pointer_by_handle(filter, &pointer), -8);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
