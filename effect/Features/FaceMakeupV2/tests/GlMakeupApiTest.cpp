// The built-in makeup through the exported C functions: the demo package
// set as built-in makeup draws its points on the demo photo with fixed faces
// while a built-in intensity is non-zero, and hands the frame back
// unchanged once all of them are zero again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointFilter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartFactory.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/base/EffectManager.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

constexpr int kW = 512;
constexpr int kH = 512;

class GlMakeupApi : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        VQE::FixedFace face;
        ASSERT_TRUE(VQE::FixedFaceSource::loadFaceFile(
            std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        {
            auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
            ASSERT_TRUE(guard.get());
            guard.get()->setAlgorithmSystemFactory(
                [face] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new VQE::FixedFaceSource({face})); });
        }
        ASSERT_EQ(vqe_effect_init(m_handle, kW, kH, CALV_SOURCE_DIR, "test"), 0);
    }
    void TearDown() override {
        vqe_effect_destroy(m_handle);
        GlTest::TearDown();
    }
    std::vector<unsigned char> frames() {
        std::vector<unsigned char> out(m_input.size(), 0);
        for (int i = 0; i < 3; ++i) {
            m_time += 0.033;
            vqe_effect_algorithm_buffer(m_handle, kW, kH, m_input.data(), 0, m_time);
            EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
        }
        return out;
    }
    static long greenPixels(const std::vector<unsigned char>& rgba) {
        long n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] < 8 && rgba[i + 1] > 247 && rgba[i + 2] < 8;
        return n;
    }

    vqe_effect_handle_t m_handle = nullptr;
    const std::vector<unsigned char> m_input = beauty_test::demoFrame(kW, kH);
    double m_time = 0.0;
};

TEST_F(GlMakeupApi, BuiltInDemoPackageDrawsWhileAnIntensityIsOn) {
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    const std::string demo = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/demo";
    ASSERT_EQ(vqe_effect_set_buildin_makeup(m_handle, demo.c_str()), 0);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 18, 0.5f), 0);
    const std::vector<unsigned char> made = frames();
    EXPECT_GT(greenPixels(made), 145 * 4);
    EXPECT_EQ(greenPixels(m_input), 0);
    // Every built-in intensity at zero switches the makeup off.
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 18, 0.f), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

// The built-in package's blush mask under type 18: the cheeks take the
// colour, the frame away from the face stays, and 0 hands the frame back.
TEST_F(GlMakeupApi, BuiltInMaskTintsTheCheeksUnderItsIntensity) {
    const std::string builtin = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/builtin";
    ASSERT_EQ(vqe_effect_set_buildin_makeup(m_handle, builtin.c_str()), 0);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 18, 0.8f), 0);
    const std::vector<unsigned char> made = frames();
    long changed = 0;
    for (size_t i = 0; i < made.size(); i += 4)
        changed += made[i] != m_input[i] || made[i + 1] != m_input[i + 1] || made[i + 2] != m_input[i + 2];
    EXPECT_GT(changed, 1000) << "the blush shows";
    // The frame's corner lies outside every face mesh.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(made[static_cast<size_t>(c)], m_input[static_cast<size_t>(c)]);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 18, 0.f), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace

namespace {

// The built-in package through the C interface: type 17 colours the lips,
// 19 lifts the nasolabial folds (below the nose tip), 20 the eye pouches
// (above it).
TEST_F(GlMakeupApi, BuiltInLipsFoldsAndPouchesFollowTheirTypes) {
    // Other suites of this program put recording parts in the factory.
    VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_LIPS_KEYPOINT, [] { return new VQE::FaceLipKeypointFilter(); });
    VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_EYE_DETAIL, [] { return new VQE::FaceEyeDetailsV2Filter(); });
    VQE::FixedFace face;
    ASSERT_TRUE(VQE::FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    const std::string builtin = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/builtin";
    ASSERT_EQ(vqe_effect_set_buildin_makeup(m_handle, builtin.c_str()), 0);
    const float noseY = face.points[46].y;
    float lx0 = 1e9f, ly0 = 1e9f, lx1 = -1e9f, ly1 = -1e9f;
    for (int k = 84; k <= 95; ++k) {
        lx0 = std::min(lx0, face.points[k].x), ly0 = std::min(ly0, face.points[k].y);
        lx1 = std::max(lx1, face.points[k].x), ly1 = std::max(ly1, face.points[k].y);
    }
    const struct {
        int type;
        const char* name;
    } cases[] = {{17, "lips"}, {19, "folds"}, {20, "pouches"}};
    for (const auto& c : cases) {
        ASSERT_EQ(vqe_effect_set_intensity(m_handle, c.type, 1.f), 0);
        const std::vector<unsigned char> out = frames();
        ASSERT_EQ(vqe_effect_set_intensity(m_handle, c.type, 0.f), 0);
        long changed = 0, inLips = 0;
        double sumY = 0;
        for (size_t i = 0; i < out.size(); i += 4) {
            if (std::abs(int(out[i]) - int(m_input[i])) <= 2 && std::abs(int(out[i + 1]) - int(m_input[i + 1])) <= 2 &&
                std::abs(int(out[i + 2]) - int(m_input[i + 2])) <= 2)
                continue;
            const float x = static_cast<float>((i / 4) % kW) + 0.5f, y = static_cast<float>((i / 4) / kW) + 0.5f;
            ++changed;
            sumY += y;
            inLips += x > lx0 - 3 && x < lx1 + 3 && y > ly0 - 3 && y < ly1 + 3;
        }
        EXPECT_GT(changed, 20) << c.name;
        if (changed == 0) continue;
        const double meanY = sumY / changed;
        if (c.type == 17) {
            EXPECT_EQ(inLips, changed) << "lips only";
        } else if (c.type == 19) {
            EXPECT_GT(meanY, noseY) << c.name;
        } else if (c.type == 20) {
            EXPECT_LT(meanY, noseY) << c.name;
        }
    }
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
