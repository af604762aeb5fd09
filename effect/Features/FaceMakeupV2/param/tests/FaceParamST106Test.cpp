#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST106.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST240.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "render_core/testing/LogCapture.h"

using VQE::FaceBaseV2Param;
using VQE::FaceParamV2ST106;
using VQE::FaceParamV2ST240;
using VQE::MakeupV2::face_extra_info;
using VRC::Vec2;
namespace MV = VQE::MakeupV2;
namespace EM = LustrinEngine::EffectMakeupV2;

namespace {

class FaceParamST : public ::testing::Test {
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

TEST_F(FaceParamST, FaceTrianglesByKind) {
    FaceParamV2ST106 m;
    const struct {
        int kind;
        size_t triangles;
    } cases[] = {{1, 163}, {2, 184}, {3, 256}, {7, 256}};
    for (const auto& c : cases) EXPECT_EQ(m.getFaceTriangle(c.kind)->size(), 3 * c.triangles) << c.kind;
    int count = 0;
    EXPECT_EQ(m.getFaceTriangle(count, 3), EM::gFaceTrianglesWithForehead.data());
    EXPECT_EQ(count, 552);
    int n = -1, comps = -1;
    m.getFaceVertex(n, comps, 1);
    EXPECT_EQ(n, -1);
    m.getFaceVertex(n, comps, 0);
    EXPECT_EQ(n, 145);
    EXPECT_EQ(comps, 2);
}

TEST_F(FaceParamST, AnUpdateBuildsTheSameMeshesWhateverCameBefore) {
    // The model keeps its working lists from frame to frame; nothing of an
    // earlier face may show in the next one.
    std::vector<Vec2> moved = a.landmarks;
    for (Vec2& p : moved) p = Vec2(0.8f * p.x + 40.f, 0.9f * p.y + 25.f);
    const AIFaceInfoBase other = param_test::faceRecord(moved);
    FaceParamV2ST106 reused, fresh;
    enableAll(reused);
    enableAll(fresh);
    ASSERT_EQ(reused.update(&face, 512, 512, 512, 512, nullptr), 1);
    ASSERT_EQ(reused.update(&other, 512, 512, 512, 512, nullptr), 1);
    ASSERT_EQ(fresh.update(&other, 512, 512, 512, 512, nullptr), 1);
    EXPECT_EQ(*reused.getEyePartVertex(), *fresh.getEyePartVertex());
    EXPECT_EQ(*reused.getEyePartVertex(), MV::calEyeOuterContour(MV::cvtEye106to240(moved)));
    EXPECT_EQ(*reused.getMouthPartVertex(), *fresh.getMouthPartVertex());
    EXPECT_NE(*reused.getMouthPartVertex(), *FaceParamV2ST106().getMouthPartVertex());
}

TEST_F(FaceParamST, OnlyTheEnabledPartsAreBuilt) {
    FaceParamV2ST106 m;
    m.enablePart("brow");
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, nullptr), 1);
    EXPECT_TRUE(m.getEyePartVertex()->empty());
    EXPECT_TRUE(m.getPupilVertex(0)->empty());
    for (const Vec2& p : *m.getMouthPartVertex()) EXPECT_EQ(p, Vec2());
    ASSERT_EQ(m.getBrowPartVertex()->size(), 68u);
    std::vector<Vec2> want(68);
    MV::calBrowOuterContour(MV::cvtBrow106to240(a.landmarks), want);
    EXPECT_EQ(*m.getBrowPartVertex(), want);
    // The forehead and border points are built on every update.
    EXPECT_NE((*m.getFaceVertex(3))[116], Vec2());
    EXPECT_NE((*m.getFaceVertex(3))[144], Vec2());
}

TEST_F(FaceParamST, PupilOpacityFollowsTheEyeOpenDegree) {
    const struct {
        float degree, opacity;
    } cases[] = {{0.1f, 0.5f}, {0.05f, 0.0f}, {0.15f, 1.0f}, {0.3f, 1.0f}, {0.12f, 0.7f}};
    for (const auto& c : cases) {
        AIFaceInfoBase f = face;
        // Lid middles of the left eye c.degree eye widths apart.
        const Vec2 l(f.points_array[52].x, f.points_array[52].y), r(f.points_array[55].x, f.points_array[55].y);
        const Vec2 mid = MV::midPoint(l, r);
        const float h = 0.5f * c.degree * MV::distance(l, r);
        f.points_array[72] = AIPoint{mid.x, mid.y - h};
        f.points_array[73] = AIPoint{mid.x, mid.y + h};
        FaceParamV2ST106 m;
        m.enablePart("pupil");
        ASSERT_EQ(m.update(&f, 512, 512, 512, 512, nullptr), 1);
        EXPECT_NEAR(m.getEyeOpenDegree(0), c.degree, 1e-4f);
        const auto& p = *m.getPupilVertex(0);
        ASSERT_EQ(p.size(), 78u);
        for (size_t k = 0; k < 20; ++k) EXPECT_NEAR(p[k].z, c.opacity, 1e-3f) << c.degree << " " << k;
        for (size_t k = 20; k < 39; ++k) EXPECT_EQ(p[k].z, 0.0f);
        // The outline: the standard iris scaled by the product with its centre.
        const float rad = (MV::distance(l, r) + MV::distance(Vec2(f.points_array[58].x, f.points_array[58].y),
                                                           Vec2(f.points_array[61].x, f.points_array[61].y))) / 8;
        EXPECT_NEAR(p[1].x, f.points_array[74].x - rad * EM::gStandPupilPoints[2] * 0.5f, 1e-3f);
        // Feather ring: 10 % beyond the outline.
        EXPECT_NEAR(p[20].x, p[1].x + 0.1f * (p[1].x - p[0].x), 1e-3f);
    }
}

TEST_F(FaceParamST, ST240TakesEachExtraGroupOnItsOwn) {
    const AIFaceInfoExtra x = param_test::extraRecord(a, false, true, false, false);
    face_extra_info info;
    FaceBaseV2Param::convertFaceExtra(1, &x, &info);
    ASSERT_EQ(info.eye_state, -1);
    ASSERT_EQ(info.brow_state, 2);
    // Brows moved off the landmark brows, so the two constructions differ.
    for (auto& p : info.brow_left) p = p + Vec2(0, -3);
    FaceParamV2ST240 m;
    FaceParamV2ST106 ref;
    enableAll(m);
    enableAll(ref);
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, &info), 1);
    ASSERT_EQ(ref.update(&face, 512, 512, 512, 512, nullptr), 1);
    EXPECT_EQ(*m.getEyePartVertex(), *ref.getEyePartVertex());
    EXPECT_EQ(*m.getMouthPartVertex(), *ref.getMouthPartVertex());
    std::vector<Vec2> brows(info.brow_left, info.brow_left + 13), want(68);
    brows.insert(brows.end(), info.brow_right, info.brow_right + 13);
    MV::calBrowOuterContour(brows, want);
    EXPECT_EQ(*m.getBrowPartVertex(), want);
    EXPECT_NE(*m.getBrowPartVertex(), *ref.getBrowPartVertex());
}

TEST_F(FaceParamST, ST240ExtraEyesLipsAndIrises) {
    const AIFaceInfoExtra x = param_test::extraRecord(a);
    face_extra_info info;
    FaceBaseV2Param::convertFaceExtra(1, &x, &info);
    FaceParamV2ST240 m;
    enableAll(m);
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, &info), 1);
    // The eye builders see the contour order again.
    EXPECT_EQ(*m.getEyePartVertex(), MV::calEyeOuterContour(a.eyes));
    // Lid middles 6 and 16 over the corners 0 and 11 of the contour.
    EXPECT_FLOAT_EQ(m.getEyeOpenDegree(1), MV::distance(a.eyes[22 + 6], a.eyes[22 + 16]) /
                                               MV::distance(a.eyes[22 + 0], a.eyes[22 + 11]));
    const auto& mouth = *m.getMouthPartVertex();
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(mouth[i], a.lips[static_cast<size_t>(EM::cv2stLipsMap[i])]) << i;
    EXPECT_EQ((*m.getFaceVertex(3))[87], mouth[8]);
    EXPECT_EQ((*m.getFaceVertex(3))[102], mouth[41]);
    const auto& pupil = *m.getPupilVertex(0);
    EXPECT_EQ(pupil[39].x, a.rightIris[0].x);
    EXPECT_EQ(pupil[39 + 19].y, a.rightIris[19].y);
}

TEST_F(FaceParamST, ST240BrowThinningRefinesTheFaceMeshBrows) {
    const AIFaceInfoExtra x = param_test::extraRecord(a);
    face_extra_info info;
    FaceBaseV2Param::convertFaceExtra(1, &x, &info);
    FaceParamV2ST240 m;
    ASSERT_EQ(m.update(&face, 512, 512, 512, 512, &info), 1);
    const auto& thin = *m.getBrowThinVertex();
    const auto& mesh = *m.getFaceVertex(3);
    EXPECT_EQ(mesh[34], MV::midPoint(a.brows[1], a.brows[2]));
    EXPECT_EQ(mesh[68], a.brows[13 + 12]);
    // Upper edge pushed 0.35 and lower 0.25 of the way away from the middle.
    const Vec2 mid = MV::midPoint(mesh[36], mesh[66]);
    EXPECT_NEAR(thin[36].y, mesh[36].y - 0.35f * (mid.y - mesh[36].y), 1e-4f);
    EXPECT_NEAR(thin[66].y, mesh[66].y - 0.25f * (mid.y - mesh[66].y), 1e-4f);
    EXPECT_NEAR(MV::distance(thin[36], thin[66]), 1.3f * MV::distance(mesh[36], mesh[66]), 1e-3f);
}

TEST_F(FaceParamST, ShortStandardFaceIsRefused) {
    std::vector<float> s = param_test::readStandardFloats("standface240.txt");
    ASSERT_EQ(s.size(), 480u);
    const struct {
        bool st240;
        int count;
        int result;
    } cases[] = {{false, 211, 0}, {false, 212, 1}, {true, 479, 0}, {true, 480, 1}};
    for (const auto& c : cases) {
        calv_test::LogCapture log;
        std::unique_ptr<FaceBaseV2Param> m;
        if (c.st240)
            m.reset(new FaceParamV2ST240);
        else
            m.reset(new FaceParamV2ST106);
        EXPECT_EQ(m->update(s.data(), 2, c.count, 1, 1, false), c.result) << c.count;
        if (!c.result) {
            EXPECT_TRUE(log.contains("can not update face point! Num = " + std::to_string(c.count) + ", eleSize = 2"))
                << log.text();
        }
    }
}

TEST_F(FaceParamST, StandardFaceMeshesAreTheTextureLayout) {
    std::vector<float> s = param_test::readStandardFloats("standface240.txt");
    const std::vector<float> copy = s;
    FaceParamV2ST240 m;
    ASSERT_EQ(m.update(s.data(), 2, 480, 1, 1, false), 1);
    EXPECT_EQ(s, copy);
    // Every part is built for the standard face, whatever is enabled.
    EXPECT_EQ(m.getEyePartVertex()->size(), 164u);
    EXPECT_EQ(m.getBrowPartVertex()->size(), 68u);
    const auto& pupil = *m.getPupilVertex(0);
    ASSERT_EQ(pupil.size(), 78u);
    for (size_t j = 0; j < 20; ++j) {
        EXPECT_FLOAT_EQ(pupil[39 + j].x, EM::gStandPupilPoints[2 * j]);
        EXPECT_EQ(pupil[j].z, 1.0f);
    }
    // The standard contours are the 106 converters' own: the same eye part.
    const std::vector<Vec2> s106(reinterpret_cast<const Vec2*>(s.data()), reinterpret_cast<const Vec2*>(s.data()) + 106);
    const std::vector<Vec2> eyes = MV::calEyeOuterContour(MV::cvtEye106to240(s106));
    for (size_t i = 0; i < 164; ++i) EXPECT_NEAR((*m.getEyePartVertex())[i].x, eyes[i].x, 1e-5f) << i;
}

// Every mesh of the 106- and 240-point profiles on the astronaut lies like
// the same mesh of the model's standard face.
TEST_F(FaceParamST, LayoutOracleOnTheAstronaut) {
    for (bool st240 : {false, true}) {
        SCOPED_TRACE(st240 ? "ST240" : "ST106");
        std::unique_ptr<FaceBaseV2Param> live, standard;
        std::vector<float> s = param_test::readStandardFloats(st240 ? "standface240.txt" : "standface106.txt");
        if (st240) {
            live.reset(new FaceParamV2ST240);
            standard.reset(new FaceParamV2ST240);
        } else {
            live.reset(new FaceParamV2ST106);
            standard.reset(new FaceParamV2ST106);
        }
        ASSERT_EQ(standard->update(s.data(), 2, static_cast<int>(s.size()), 1, 1, false), 1);
        enableAll(*live);
        const AIFaceInfoExtra x = param_test::extraRecord(a);
        face_extra_info info;
        FaceBaseV2Param::convertFaceExtra(st240 ? 1 : 0, &x, &info);
        ASSERT_EQ(live->update(&face, 512, 512, 512, 512, &info), 1);
        const param_test::Box box = param_test::faceBox(a.landmarks);
        for (int kind : {1, 2, 3})
            param_test::expectSameLayout("face " + std::to_string(kind), *live->getFaceVertex(3),
                                         *standard->getFaceVertex(3), *live->getFaceTriangle(kind), box);
        param_test::expectSameLayout("eye part", *live->getEyePartVertex(), *standard->getEyePartVertex(),
                                     *live->getEyePartTriangle(), box);
        param_test::expectSameLayout("pupil", param_test::xyOf(*live->getPupilVertex(0)),
                                     param_test::xyOf(*standard->getPupilVertex(0)), *live->getPupilTriangle(), box);
        param_test::expectSameLayout("mouth part", *live->getMouthPartVertex(), *standard->getMouthPartVertex(),
                                     *live->getMouthPartTriangle(), box);
        param_test::expectSameLayout("brow part", *live->getBrowPartVertex(), *standard->getBrowPartVertex(),
                                     *live->getBrowPartTriangle(), box);
        param_test::expectSameLayout("brow rect", *live->getBrowPartRect(), *standard->getBrowPartRect(),
                                     *live->getBrowPartRectTriangle(), box);
        param_test::expectSameLayout("eye rect", *live->getEyePartRect(), *standard->getEyePartRect(),
                                     *live->getEyePartRectTriangle(), box);
        param_test::expectSameLayout("brow thin", *live->getBrowThinVertex(), *standard->getBrowThinVertex(),
                                     *live->getFaceTriangle(3), box);
    }
}

}  // namespace
