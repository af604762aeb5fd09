#include "effect/Features/FaceMakeupV2/param/FaceParamV2CV240.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "render_core/testing/LogCapture.h"

using VQE::FaceBaseV2Param;
using VQE::FaceParamV2CV240;
using VQE::MakeupV2::face_extra_info;
using VRC::Vec2;
namespace MV = VQE::MakeupV2;
namespace EM = LustrinEngine::EffectMakeupV2;

namespace {

// The standard face in this profile's 240-point layout (landmarks, eyes,
// brows, lips in our contour orders), normalised.
std::vector<float> standard240() {
    const std::vector<Vec2> s = param_test::asPoints(param_test::readStandardFloats("standface106.txt"));
    std::vector<Vec2> all(s.begin(), s.begin() + 106);
    for (const auto& part : {MV::cvtEye106to240(s), MV::cvtBrow106to240(s), MV::cvtMouth106to240(s)})
        all.insert(all.end(), part.begin(), part.end());
    std::vector<float> out;
    for (const Vec2& p : all) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

class FaceParamCV240 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeup_test::loadAstronaut(a));
        face = param_test::faceRecord(a.landmarks);
    }
    void enableAll(FaceBaseV2Param& m) {
        bool flags[VQE::MAKEUP_PART_COUNT];
        std::fill(flags, flags + VQE::MAKEUP_PART_COUNT, true);
        m.enablePart(flags, VQE::MAKEUP_PART_COUNT);
    }
    makeup_test::AstronautFixture a;
    AIFaceInfoBase face;
};

TEST_F(FaceParamCV240, StandardFaceNeedsPairsAndAll240Points) {
    std::vector<float> s = standard240();
    ASSERT_EQ(s.size(), 480u);
    const struct {
        int eleSize, count, result;
    } cases[] = {{2, 479, 0}, {3, 480, 0}, {2, 480, 1}};
    for (const auto& c : cases) {
        calv_test::LogCapture log;
        FaceParamV2CV240 m;
        EXPECT_EQ(m.update(s.data(), c.eleSize, c.count, 512, 512, false), c.result);
        if (!c.result) {
            EXPECT_TRUE(log.contains("can not update face point! Num = " + std::to_string(c.count) +
                                     ", eleSize = " + std::to_string(c.eleSize)))
                << log.text();
            EXPECT_EQ(log.levelOf("can not update face point"), VQEBasic::VQELog::callbackLevel(6));
        }
    }
    // Normalised points become pixels; the caller's list is not touched.
    const std::vector<float> copy = s;
    FaceParamV2CV240 m;
    ASSERT_EQ(m.update(s.data(), 2, 480, 512, 256, false), 1);
    EXPECT_EQ(s, copy);
    EXPECT_FLOAT_EQ((*m.getFaceVertex(240))[7].x, 512 * s[14]);
    EXPECT_FLOAT_EQ((*m.getFaceVertex(240))[7].y, 256 * s[15]);
    EXPECT_EQ(m.getFaceVertex(3)->size(), 295u);
    EXPECT_EQ(m.getEyePartVertex()->size(), 164u);
    EXPECT_EQ((*m.getPupilVertex(0))[0].z, 1.0f);
}

TEST_F(FaceParamCV240, TexturePointsAreTheBuiltInTableOnEveryCall) {
    FaceParamV2CV240 m;
    const auto* first = m.getFaceVertex(295);
    ASSERT_EQ(first->size(), 295u);
    const std::vector<Vec2> copy = *first;
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, nullptr), 1);
    EXPECT_EQ(m.getFaceVertex(295), first);
    EXPECT_EQ(*m.getFaceVertex(295), copy);
    EXPECT_FLOAT_EQ(copy[294].x, EM::PomelCV295UV[588]);
    int count = 0, comps = 0;
    m.getFaceVertex(count, comps, 0);
    EXPECT_EQ(count, 295);
    EXPECT_EQ(m.getFaceTriangle(count, 0), EM::kTriangleIndexBE180FaceInterpolation.data());
    EXPECT_EQ(count, 1656);
}

TEST_F(FaceParamCV240, WithoutExtraLipsTheConverterLipsAndTheRecordsMouth) {
    const AIFaceInfoExtra x = param_test::extraRecord(a, true, true, false, true);
    face_extra_info info;
    FaceBaseV2Param::convertFaceExtra(2, &x, &info);
    // Eyes moved off the converter's, to see them refined.
    for (auto& p : info.eye_left) p = p + Vec2(0.5f, -1.f);
    FaceParamV2CV240 m;
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, &info), 1);
    const auto& l240 = *m.getFaceVertex(240);
    const std::vector<Vec2> lips = MV::cvtMouth106to240(a.landmarks);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(l240[176 + i], lips[i]) << i;
    EXPECT_EQ(l240[106], info.eye_left[0]);
    const auto& refined = *m.getFaceVertex(106);
    for (size_t i = 84; i <= 103; ++i) EXPECT_EQ(refined[i], a.landmarks[i]) << i;
    EXPECT_EQ(refined[52], info.eye_left[0]);
    EXPECT_EQ(refined[73], info.eye_left[16]);
    EXPECT_EQ(refined[34], MV::midPoint(info.brow_left[1], info.brow_left[2]));
    // With the lips: the lip landmarks from the alternative order.
    const AIFaceInfoExtra y = param_test::extraRecord(a);
    FaceBaseV2Param::convertFaceExtra(2, &y, &info);
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, &info), 1);
    EXPECT_EQ((*m.getFaceVertex(106))[87], a.lips[7]);
    EXPECT_EQ((*m.getFaceVertex(106))[84], a.lips[60]);
}

TEST_F(FaceParamCV240, AnchorsAndWeights) {
    FaceParamV2CV240 m;
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, nullptr), 1);
    const auto& anchors = m.getMLsAchor(0);
    const auto& weights = m.getMLsAchorWeight(0);
    ASSERT_EQ(anchors.size(), 92u);
    ASSERT_EQ(weights.size(), 92u);
    const auto& whole = *m.getFaceVertex(3);
    for (size_t i = 0; i < 92; ++i) {
        const bool nose = i >= 17 && i <= 29;
        if (nose) {
            EXPECT_EQ(anchors[i], whole[33 + i - 17]) << i;
        }
        EXPECT_EQ(weights[i], nose ? 3.0f : 1.0f) << i;
    }
}

TEST_F(FaceParamCV240, PupilsOnlyFromThisFramesIrises) {
    const AIFaceInfoExtra x = param_test::extraRecord(a);
    face_extra_info info;
    FaceBaseV2Param::convertFaceExtra(2, &x, &info);
    FaceParamV2CV240 m;
    m.enablePart("pupil");
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, &info), 1);
    const auto& p = *m.getPupilVertex(0);
    EXPECT_EQ(p[0].x, a.leftIris[0].x);
    EXPECT_EQ(p[0].z, 1.0f);
    // The next frame has no irises: the record still holds the old ones.
    const AIFaceInfoExtra none = param_test::extraRecord(a, true, true, true, false);
    FaceBaseV2Param::convertFaceExtra(2, &none, &info);
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, &info), 1);
    for (const auto& v : *m.getPupilVertex(0)) EXPECT_EQ(v.z, 0.0f);
}

TEST_F(FaceParamCV240, MlsCarriesTheStandardFaceOntoItsDoubleExactly) {
    std::vector<float> s = standard240();
    FaceParamV2CV240 standard;
    ASSERT_EQ(standard.update(s.data(), 2, 480, 1, 1, false), 1);
    // The live face is the standard face twice as large.
    std::vector<Vec2> twice;
    for (size_t i = 0; i < 240; ++i) twice.emplace_back(2 * s[2 * i], 2 * s[2 * i + 1]);
    AIFaceInfoBase f = param_test::faceRecord(twice);
    AIFaceInfoExtra x;
    x.eye_count = x.eyebrow_count = 2;
    x.lips_count = 1;
    for (size_t i = 0; i < 22; ++i) {
        x.eye_left[i] = param_test::aiPoint(twice[106 + i]);
        x.eye_right[i] = param_test::aiPoint(twice[128 + i]);
    }
    for (size_t i = 0; i < 13; ++i) {
        x.eyebrow_left[i] = param_test::aiPoint(twice[150 + i]);
        x.eyebrow_right[i] = param_test::aiPoint(twice[163 + i]);
    }
    for (size_t i = 0; i < 64; ++i) x.lips[i] = param_test::aiPoint(twice[176 + i]);
    face_extra_info info;
    FaceBaseV2Param::convertFaceExtra(2, &x, &info);
    FaceParamV2CV240 live;
    ASSERT_EQ(live.update(&f, 2, 2, 2, 2, &info), 1);
    // Move the warped points off, so only the warp can put them back.
    for (size_t k = 232; k < 295; ++k) live.getLandmarkWholeFace()[k] = Vec2(-7, 9);
    VQE::MakeupAlgorithm alg;
    alg.runMlsAffine(&live, &standard);
    const auto& got = live.getLandmarkWholeFace();
    const auto& want = standard.getLandmarkWholeFace();
    for (size_t k = 180; k < 295; ++k) {
        EXPECT_NEAR(got[k].x, 2 * want[k].x, 1e-3f) << k;
        EXPECT_NEAR(got[k].y, 2 * want[k].y, 1e-3f) << k;
    }
    // A null model is refused.
    calv_test::LogCapture log;
    alg.runMlsAffine(nullptr, &standard);
    EXPECT_TRUE(log.contains("runMlsAffine: no face model"));
}

TEST_F(FaceParamCV240, LayoutOracleOnTheAstronaut) {
    std::vector<float> s = standard240();
    FaceParamV2CV240 standard, live;
    ASSERT_EQ(standard.update(s.data(), 2, 480, 512, 512, false), 1);
    enableAll(live);
    const AIFaceInfoExtra x = param_test::extraRecord(a);
    face_extra_info info;
    FaceBaseV2Param::convertFaceExtra(2, &x, &info);
    ASSERT_EQ(live.update(&face, 512, 512, 512, 512, &info), 1);
    VQE::MakeupAlgorithm alg;
    alg.runMlsAffine(&live, &standard);
    const param_test::Box box = param_test::faceBox(a.landmarks);
    param_test::expectSameLayout("face", *live.getFaceVertex(3), *standard.getFaceVertex(3), *live.getFaceTriangle(3),
                                 box);
    param_test::expectSameLayout("eye part", *live.getEyePartVertex(), *standard.getEyePartVertex(),
                                 *live.getEyePartTriangle(), box);
    param_test::expectSameLayout("dense eye", *live.getDenseEyePartVertex(), *standard.getDenseEyePartVertex(),
                                 *live.getDenseEyePartTriangle(), box);
    param_test::expectSameLayout("pupil", param_test::xyOf(*live.getPupilVertex(0)),
                                 param_test::xyOf(*standard.getPupilVertex(0)), *live.getPupilTriangle(), box);
    param_test::expectSameLayout("mouth", *live.getMouthPartVertex(), *standard.getMouthPartVertex(),
                                 *live.getMouthPartTriangle(), box);
    param_test::expectSameLayout("brow part", *live.getBrowPartVertex(), *standard.getBrowPartVertex(),
                                 *live.getBrowPartTriangle(), box);
    param_test::expectSameLayout("brow rect", *live.getBrowPartRect(), *standard.getBrowPartRect(),
                                 *live.getBrowPartRectTriangle(), box);
    param_test::expectSameLayout("eye rect", *live.getEyePartRect(), *standard.getEyePartRect(),
                                 *live.getEyePartRectTriangle(), box);
    param_test::expectSameLayout("brow thin", *live.getBrowThinVertex(), *standard.getBrowThinVertex(),
                                 *live.getFaceTriangle(3), box);
    // The mouth decision runs on the lip middles of the 180 points, which
    // are the landmark lip middles here.
    const auto& l = a.landmarks;
    const float gap = MV::distance(l[98], l[102]);
    EXPECT_EQ(live.isMouthOpen(), gap > 0.75f * MV::distance(l[98], l[87]) || gap > 2.0f / 3 * MV::distance(l[102], l[93]));
}

}  // namespace
