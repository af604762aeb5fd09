#include "effect/Features/FaceMakeupV2/param/FaceParamPomelCV248.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupAlgorithm.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"

using VQE::FaceBaseV2Param;
using VQE::FaceParamPomelCV248;
using VQE::MakeupV2::face_extra_info;
using VRC::Vec2;
namespace MV = VQE::MakeupV2;
namespace EM = LustrinEngine::EffectMakeupV2;

namespace {

class FaceParamPomel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeup_test::loadAstronaut(a));
        face = param_test::faceRecord(a.landmarks);
    }
    // The astronaut with the given extra groups, through the profile's copy.
    int updateWith(FaceParamPomelCV248& m, bool eyes, bool brows, bool lips, bool irises, int id = 1) {
        const AIFaceInfoExtra x = param_test::extraRecord(a, eyes, brows, lips, irises);
        FaceBaseV2Param::convertFaceExtra(3, &x, &info);
        face.id = id;
        return m.update(&face, 512, 512, 512, 512, &info);
    }
    makeup_test::AstronautFixture a;
    AIFaceInfoBase face;
    face_extra_info info;
};

// A face mesh whose lips are gapped by `ratio` lip thicknesses.
void setMouth(FaceParamPomelCV248& m, float ratio) {
    auto& v = const_cast<std::vector<Vec2>&>(*m.getFaceVertex(3));
    v[192] = Vec2(0.5f, 0.40f);
    v[209] = Vec2(0.5f, 0.50f);
    v[225] = Vec2(0.5f, 0.50f + 0.1f * ratio);
    v[240] = Vec2(0.5f, 0.60f + 0.1f * ratio);
}

TEST_F(FaceParamPomel, MouthHysteresis) {
    FaceParamPomelCV248 m;
    ASSERT_EQ(updateWith(m, true, true, true, true), 1);
    // Ratio 0.2 keeps either state; 0.3 opens, 0.1 closes.
    const struct {
        float ratio;
        bool open;
    } trace[] = {{0.2f, false}, {0.3f, true}, {0.2f, true}, {0.16f, true}, {0.1f, false}, {0.2f, false},
                 {0.26f, true}};
    for (const auto& t : trace) {
        setMouth(m, t.ratio);
        EXPECT_EQ(m.isMouthOpen(), t.open) << t.ratio;
        EXPECT_EQ(m.getFaceTriangle(3), t.open ? &EM::Pomel_MouthOpenIndices : &EM::Pomel_MouthCloseIndices);
    }
    // Another face in the slot starts closed.
    ASSERT_EQ(updateWith(m, true, true, true, true, 2), 1);
    EXPECT_EQ(m.getFaceTriangle(3), &EM::Pomel_MouthCloseIndices);
    setMouth(m, 0.2f);
    EXPECT_FALSE(m.isMouthOpen());
}

TEST_F(FaceParamPomel, TexturesSelectorsAndEyeIndexSets) {
    FaceParamPomelCV248 m;
    EXPECT_EQ(m.getFaceVertex(295)->size(), 248u);
    EXPECT_EQ(m.getFaceVertex(295), m.getFaceVertex(1));
    EXPECT_EQ((*m.getFaceVertex(295))[247], Vec2(EM::PomelMeshUV[494], EM::PomelMeshUV[495]));
    EXPECT_EQ(m.getUVDataByType(1)->size(), 174u);
    EXPECT_EQ(m.getUVDataByType(2)->size(), 78u);
    EXPECT_EQ((*m.getUVDataByType(3))[19].x, 1.0f);
    EXPECT_EQ((*m.getUVDataByType(3))[20].x, 0.0f);
    EXPECT_EQ(m.getUVDataByType(0), m.getFaceVertex(1));
    // Other kinds give the left set as it stands: empty before it is built.
    EXPECT_TRUE(m.getIndexDataByType(5)->empty());
    const auto& right = *m.getIndexDataByType(1);
    const auto& left = *m.getIndexDataByType(0);
    ASSERT_EQ(left.size(), 501u);
    ASSERT_EQ(right.size(), 501u);
    for (size_t i = 0; i < right.size(); ++i) {
        EXPECT_LT(right[i], 87);
        EXPECT_LT(left[i], 87);
    }
    EXPECT_EQ(left[0], 5);
    EXPECT_EQ(right[0], 92 - 87);
    EXPECT_EQ(m.getIndexDataByType(5), &left);
}

TEST_F(FaceParamPomel, LayoutOfTheFaceMesh) {
    FaceParamPomelCV248 m;
    ASSERT_EQ(updateWith(m, true, true, false, true), 1);
    const auto& v = *m.getFaceVertex(3);
    for (size_t i = 0; i < 106; ++i) EXPECT_EQ(v[i], a.landmarks[i]);
    EXPECT_EQ(v[113], a.landmarks[46] + (a.landmarks[43] - a.landmarks[46]) * 3.0f);
    EXPECT_EQ(v[114], a.brows[0]);
    EXPECT_EQ(v[127 + 12], a.brows[25]);
    // The eyes as the record stores them: contour point i at st2cvEyeMap[i].
    for (size_t i = 0; i < 22; ++i) EXPECT_EQ(v[140 + static_cast<size_t>(EM::st2cvEyeMap[i])], a.eyes[i]) << i;
    // The lip block keeps one order with and without the detector's lips;
    // only the 0.999 scale of y comes with them.
    const std::vector<Vec2> without(v.begin() + 184, v.end());
    ASSERT_EQ(updateWith(m, true, true, true, true), 1);
    const std::vector<Vec2> with(v.begin() + 184, v.end());
    const std::vector<Vec2> lips = MV::cvtMouth106to240(a.landmarks);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(without[i], lips[static_cast<size_t>(EM::cv2stLipsMap[i])]) << i;
        EXPECT_EQ(with[i].x, without[i].x) << i;
        EXPECT_FLOAT_EQ(with[i].y, 0.999f * without[i].y) << i;
    }
    // Without extra eyes the converter's eyes go in the same order.
    FaceParamPomelCV248 n;
    ASSERT_EQ(updateWith(n, false, false, false, false), 1);
    const std::vector<Vec2> eyes = MV::cvtEye106to240(a.landmarks);
    for (size_t i = 0; i < 22; ++i)
        EXPECT_EQ((*n.getFaceVertex(3))[162 + static_cast<size_t>(EM::st2cvEyeMap[i])], eyes[22 + i]) << i;
    // The 248-point bundle mesh lays the same face out the same way.
    const AIFaceInfoExtra x = param_test::extraRecord(a, true, true, true, true);
    std::vector<Vec2> bundle;
    VQE::MakeupAlgorithm::buildFacePoint248(&face, &x, bundle);
    for (size_t i = 0; i < 184; ++i) EXPECT_EQ(bundle[i], v[i]) << i;
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(bundle[184 + i], without[i]) << i;
}

TEST_F(FaceParamPomel, PupilsNeedThisFramesEyesAndIrises) {
    FaceParamPomelCV248 m;
    ASSERT_EQ(updateWith(m, true, true, true, true), 1);
    const auto& p = *m.getPupilVertex(0);
    ASSERT_EQ(p.size(), 78u);
    std::vector<Vec2> e(44);
    for (size_t i = 0; i < 44; ++i) e[i] = a.eyes[i];
    const float d = MV::getEyeOpenDegreePomel(e, 1);
    EXPECT_GT(d, 0.1f);
    EXPECT_EQ(p[39].x, a.rightIris[0].x);
    EXPECT_NEAR(p[39 + 5].z, 2 * d, 1e-5f);
    EXPECT_EQ(p[39 + 20].z, 0.0f);
    for (const auto& groups : {std::vector<bool>{true, false}, std::vector<bool>{false, true}}) {
        FaceParamPomelCV248 n;
        ASSERT_EQ(updateWith(n, true, true, true, true), 1);
        ASSERT_EQ(updateWith(n, groups[0], true, true, groups[1]), 1);
        for (const auto& v : *n.getPupilVertex(0)) {
            EXPECT_EQ(v.z, 0.0f);
            EXPECT_TRUE(std::isfinite(v.x) && v.x > 100.f);
        }
    }
    // Closed eyes: each lower-lid point on its upper-lid partner, opacity 0.
    for (size_t base : {size_t(0), size_t(22)})
        for (size_t j = 0; j < 10; ++j) a.eyes[base + 12 + j] = a.eyes[base + 10 - j];
    ASSERT_EQ(updateWith(m, true, true, true, true), 1);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_NEAR((*m.getPupilVertex(0))[i].z, 0.0f, 1e-4f);
        EXPECT_NEAR((*m.getPupilVertex(0))[39 + i].z, 0.0f, 1e-4f);
    }
}

TEST_F(FaceParamPomel, StandardFaceOnlyWhenForcedWith287Points) {
    std::vector<float> s = param_test::readStandardFloats("standface287.txt");
    ASSERT_EQ(s.size(), 574u);
    const struct {
        int count;
        bool force;
    } ignored[] = {{572, true}, {574, false}};
    for (const auto& c : ignored) {
        FaceParamPomelCV248 m;
        std::vector<float> shifted = s;
        for (float& f : shifted) f += 0.01f;
        EXPECT_EQ(m.update(shifted.data(), 2, c.count, 1, 1, c.force), 1);
        EXPECT_EQ((*m.getFaceVertex(1))[3], Vec2(EM::PomelMeshUV[6], EM::PomelMeshUV[7]));
    }
    // The standard face the tables were made from gives the tables back.
    FaceParamPomelCV248 m;
    ASSERT_EQ(m.update(s.data(), 2, 574, 1, 1, true), 1);
    const auto check = [](const std::vector<Vec2>& got, const std::vector<float>& table, size_t stride,
                          const char* what) {
        ASSERT_EQ(got.size() * stride, table.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, table[stride * i], 1e-5f) << what << " " << i;
            EXPECT_NEAR(got[i].y, table[stride * i + 1], 1e-5f) << what << " " << i;
        }
    };
    check(*m.getFaceVertex(1), EM::PomelMeshUV, 2, "mesh");
    check(*m.getUVDataByType(1), EM::PomelEyeUV, 2, "eye");
    check(*m.getUVDataByType(2), EM::PomelPupilUV, 3, "pupil");
    for (size_t r = 0; r < 78; ++r) EXPECT_EQ((*m.getUVDataByType(3))[r].x, EM::PomelPupilUV[3 * r + 2]) << r;
}

TEST_F(FaceParamPomel, BrowThinningMovesBothEdgesHalfwayIn) {
    FaceParamPomelCV248 m;
    ASSERT_EQ(updateWith(m, true, true, true, true), 1);
    const auto& v = *m.getFaceVertex(3);
    const auto& t = *m.getBrowThinVertex();
    EXPECT_EQ(m.getBrowPartVertex(), &t);
    const Vec2 mid = MV::midPoint(v[127 + 3], v[127 + 9]);
    EXPECT_NEAR(t[127 + 3].y, 0.5f * (v[127 + 3].y + mid.y), 1e-4f);
    EXPECT_NEAR(t[127 + 9].y, 0.5f * (v[127 + 9].y + mid.y), 1e-4f);
    EXPECT_EQ(t[127], v[127]);
    EXPECT_EQ(t[200], v[200]);
}

TEST_F(FaceParamPomel, LayoutOracleOnTheAstronaut) {
    std::vector<float> s = param_test::readStandardFloats("standface287.txt");
    FaceParamPomelCV248 standard;
    ASSERT_EQ(standard.update(s.data(), 2, 574, 1, 1, true), 1);
    const param_test::Box box = param_test::faceBox(a.landmarks);
    for (bool extras : {true, false}) {
        SCOPED_TRACE(extras);
        FaceParamPomelCV248 live;
        ASSERT_EQ(updateWith(live, extras, extras, extras, true), 1);
        const auto& uv = *standard.getFaceVertex(1);
        for (const auto* t : {&EM::Pomel_MouthOpenIndices, &EM::Pomel_MouthCloseIndices})
            param_test::expectSameLayout("face", *live.getFaceVertex(3), uv, *t, box);
        param_test::expectSameLayout("brow thin", *live.getBrowThinVertex(), uv, *live.getBrowPartTriangle(), box);
        if (!extras) continue;
        param_test::expectSameLayout("eye part", *live.getEyePartVertex(), *standard.getUVDataByType(1),
                                     *live.getEyePartTriangle(), box);
        for (int eye : {0, 1}) {
            const std::vector<Vec2>& ring = *live.getEyePartVertex();
            const std::vector<Vec2> one(ring.begin() + 87 * eye, ring.begin() + 87 * (eye + 1));
            const std::vector<Vec2>& tex = *standard.getUVDataByType(1);
            const std::vector<Vec2> oneTex(tex.begin() + 87 * eye, tex.begin() + 87 * (eye + 1));
            param_test::expectSameLayout("eye set", one, oneTex, *live.getIndexDataByType(eye), box);
        }
        param_test::expectSameLayout("pupil", param_test::xyOf(*live.getPupilVertex(0)), *standard.getUVDataByType(2),
                                     *live.getPupilTriangle(), box);
    }
}

}  // namespace
