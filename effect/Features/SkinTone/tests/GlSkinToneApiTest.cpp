// The skin-tone feature through the exported C functions: the example
// folder with fixed faces changes the face of the demo photo in the frames
// the buffer path reads back, and nothing outside the face mesh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/SkinTone/SkinToneFilter.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/base/EffectManager.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

using VQE::FixedFace;
using VQE::FixedFaceSource;
using VRC::Vec2;

constexpr int kW = 512;
constexpr int kH = 512;

std::string exampleFolder() {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/SkinTone/resources/SkinToneExample";
}

class GlSkinToneApi : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(FixedFaceSource::loadFaceFile(
            std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", m_face));
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        {
            auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
            ASSERT_TRUE(guard.get());
            const FixedFace face = m_face;
            guard.get()->setAlgorithmSystemFactory(
                [face] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new FixedFaceSource({face})); });
        }
        ASSERT_EQ(vqe_effect_init(m_handle, kW, kH, CALV_SOURCE_DIR, "test"), 0);
    }
    void TearDown() override {
        vqe_effect_destroy(m_handle);
        GlTest::TearDown();
    }
    std::vector<unsigned char> frames() {
        std::vector<unsigned char> out(m_input.size(), 0);
        for (int i = 0; i < 2; ++i) {
            m_time += 0.033;
            // The detection pass first (the fixed faces), then the drawing.
            vqe_effect_algorithm_buffer(m_handle, kW, kH, m_input.data(), 0, m_time);
            EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
        }
        return out;
    }
    // Whether a pixel centre lies inside (or within a pixel of) the face mesh.
    bool nearMesh(int x, int y) const {
        std::vector<Vec2> mesh(m_face.points);
        mesh.resize(VQE::SkinToneFilter::kMeshPoints);
        VQE::SkinToneFilter::addForeheadPoints(mesh);
        VQE::SkinToneFilter::addBorderPoints(mesh);
        const float px = x + 0.5f, py = y + 0.5f;
        for (int t = 0; t < VQE::SkinToneFilter::kTriangleCount; ++t) {
            const Vec2 a = mesh[VQE::SkinToneFilter::kTriangles[3 * t]];
            const Vec2 b = mesh[VQE::SkinToneFilter::kTriangles[3 * t + 1]];
            const Vec2 c = mesh[VQE::SkinToneFilter::kTriangles[3 * t + 2]];
            const float minX = std::min({a.x, b.x, c.x}) - 1.f, maxX = std::max({a.x, b.x, c.x}) + 1.f;
            const float minY = std::min({a.y, b.y, c.y}) - 1.f, maxY = std::max({a.y, b.y, c.y}) + 1.f;
            if (px >= minX && px <= maxX && py >= minY && py <= maxY) return true;
        }
        return false;
    }

    vqe_effect_handle_t m_handle = nullptr;
    FixedFace m_face;
    const std::vector<unsigned char> m_input = beauty_test::demoFrame(kW, kH);
    double m_time = 0.0;
};

TEST_F(GlSkinToneApi, ExampleFolderChangesTheFaceAndNothingOutsideIt) {
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    ASSERT_EQ(vqe_effect_set_skin_tone_filter(m_handle, exampleFolder().c_str()), 0);
    const std::vector<unsigned char> out = frames();
    long inside = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>((y * kW + x) * 4);
            bool changed = false;
            for (int k = 0; k < 3; ++k) changed |= std::abs(int(out[i + k]) - int(m_input[i + k])) > 2;
            if (!changed) continue;
            if (nearMesh(x, y))
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
    // Intensity 0 through the C interface hands the frame back unchanged.
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 10, 0.f), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 10, 1.f), 0);
    EXPECT_GT(beauty_test::countOver(frames(), m_input, 2), inside / 2);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
