// The built-in makeup through the exported C functions: the demo package
// set as built-in makeup draws its points on the demo photo with fixed faces
// while a built-in intensity is non-zero, the built-in package's mask gives
// the frame its CPU reference says, and the frame comes back unchanged once
// all of them are zero again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"
#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartFactory.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshReference.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/base/EffectManager.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/util/image/Image.h"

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

// The built-in package's blush mask under type 18: the frame the C interface
// hands back is the mask material laid over the fixed face's mesh and
// multiplied into the photo at 0.8, as the CPU reference of the mesh draw
// says, within 2/255 everywhere (the frame outside the mesh unchanged); 0
// hands the frame back.
TEST_F(GlMakeupApi, BuiltInMaskTintsTheCheeksUnderItsIntensity) {
    const std::string builtin = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/builtin";
    ASSERT_EQ(vqe_effect_set_buildin_makeup(m_handle, builtin.c_str()), 0);
    ASSERT_EQ(vqe_effect_set_intensity(m_handle, 18, 0.8f), 0);
    const std::vector<unsigned char> made = frames();

    // The material as the texture loader uploads it (alpha premultiplied).
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(builtin + "/mask/mask000.png", 1);
    ASSERT_TRUE(image && image->isValid());
    ASSERT_EQ(image->getBytePerPixel(), 4);
    const int mw = image->getWidth(), mh = image->getHeight();
    const std::vector<unsigned char> material(image->getData(), image->getData() + static_cast<size_t>(mw) * mh * 4);

    // The mesh the filter drew: the face's mesh points, the standard face's
    // points over the package's 512 x 512 rect as material positions.
    makeup_test::MeshLayer layer;
    {
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
        ASSERT_TRUE(guard.get());
        VQE::EffectManager& e = *guard.get();
        auto* feature = dynamic_cast<VQE::FaceMakeupV2Feature*>(
            e.getFeaturePointer(e.builtinFeatureHandle(VQE::AsynMsgTarget::kFaceMakeupV2)));
        ASSERT_TRUE(feature);
        auto* filter = dynamic_cast<VQE::FaceMakeupV2Filter*>(feature->getRenderProtocol());
        ASSERT_TRUE(filter);
        // One record per package face id; the fixed source sees one face.
        ASSERT_FALSE(filter->getFaceParams().empty());
        VQE::FaceBaseV2Param* standard = filter->getStandardFace();
        ASSERT_TRUE(standard);
        const VQE::FaceBaseV2Param::Points* points = filter->getFaceParams()[0]->getFaceVertex(3);
        ASSERT_TRUE(points && standard->getFaceVertex(3) && standard->getFaceTriangle(3));
        layer.add(*points, *standard->getFaceVertex(3), *standard->getFaceTriangle(3), 1.0, 0, 0, 512, 512);
    }

    long covered = 0;
    const std::vector<unsigned char> want =
        makeup_test::drawLayer(m_input, kW, kH, material, mw, mh, layer, 0.8, makeup_test::FrameRule::OpaqueOnly,
                               made, &covered, makeup_test::multiplyChannel);
    EXPECT_GT(covered, 5000) << "the face mesh covers the face";
    long tinted = 0;
    for (size_t i = 0; i < want.size(); i += 4)
        tinted += std::abs(int(want[i]) - int(m_input[i])) + std::abs(int(want[i + 1]) - int(m_input[i + 1])) +
                      std::abs(int(want[i + 2]) - int(m_input[i + 2])) >
                  6;
    EXPECT_GT(tinted, 1000) << "the reference tints the cheeks, so a frame left alone cannot pass";
    const platform::testing::CompareResult r =
        platform::testing::compareRgba(made, want, kW, kH, 2, "makeup_api_builtin_mask");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << ", " << r.mismatched << " pixels; " << r.actualPath;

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
