// The engine's tolvane face point generator on the synthetic face and the
// astronaut photo: rest meshes, which vertices each parameter moves and by
// how much, the yaw rules of the nose and the rings, the mouth damping, the
// corner move, infos, the guards, and that the mesh follows the face.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"
#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/Features/LustrinFaceDistortion/tests/FacePointMeshChecks.h"
#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"

namespace {

using namespace face_point_checks;
using namespace LustrinEngine::namespace_tolvane;
using face_mesh_test::astronautFace;
using face_mesh_test::syntheticFace;

constexpr float kW = 720.f, kH = 1280.f;

struct Call {
    Lmfiveorgan organs;
    LEYEType eye = LEYE_ONE;
    std::vector<RepresentInfo_> infos;
    int count = -2;  // the size of infos
    float yaw = 0.f;
    Call() { organs.setAllToValue(0.f); }
};

std::vector<BasicMeshVertex_> mesh(const std::vector<Point2f_>& face, const Call& r, float w = kW, float h = kH) {
    facepoints g;
    g.setOrganParameter(r.organs, r.eye, LCHEEKBONE_TWO, LJAWBONE_TWO);
    // Room past the last vertex shows that nothing more is written.
    std::vector<BasicMeshVertex_> out(facepoints::kVertexCount + 10, BasicMeshVertex_{-7.f, -7.f, -7.f, -7.f, -7.f});
    const int count = r.count == -2 ? static_cast<int>(r.infos.size()) : r.count;
    EXPECT_EQ(g.computeMeshVertex_SDK(face.data(), r.infos.data(), count, r.yaw, out.data(), w, h), 0);
    for (int i = facepoints::kVertexCount; i < static_cast<int>(out.size()); ++i) EXPECT_EQ(out[i].x, -7.f) << i;
    out.resize(facepoints::kVertexCount);
    return out;
}

std::vector<BasicMeshVertex_> sevikMesh(const std::vector<Point2f_>& face, const Call& r) {
    LustrinEngine::namespace_sevik::facepoints g;
    g.setOrganParameter(r.organs, r.eye);
    std::vector<BasicMeshVertex_> out(facepoints::kVertexCount + 10, BasicMeshVertex_{-7.f, -7.f, -7.f, -7.f, -7.f});
    EXPECT_EQ(g.computeMeshVertex_SDK(face.data(), r.infos.data(), static_cast<int>(r.infos.size()), r.yaw,
                                      out.data(), kW, kH),
              0);
    for (int i = facepoints::kVertexCount; i < static_cast<int>(out.size()); ++i) EXPECT_EQ(out[i].x, -7.f) << i;
    out.resize(facepoints::kVertexCount);
    return out;
}





void expectFixedOuterRingAndBorder(const std::vector<BasicMeshVertex_>& m) {
    for (int i = 80; i < 120; ++i) EXPECT_EQ(shift(m[i]).x, 0.f) << i;
    for (int i = facepoints::kFarFirst; i < facepoints::kVertexCount; ++i) {
        EXPECT_EQ(shift(m[i]).x, 0.f) << i;
        EXPECT_EQ(shift(m[i]).y, 0.f) << i;
    }
}

TEST(LustrinTolvaneFacePoints, RestMeshSamplesWhereItDrawsForEveryEyeType) {
    for (const auto& face : {syntheticFace(), astronautFace()}) {
        for (LEYEType eye : {LEYE_ONE, LEYE_TWO, LEYE_THREE, LEYE_FOUR, LEYE_FIVE}) {
            Call r;
            r.eye = eye;
            const auto m = mesh(face, r);
            EXPECT_TRUE(deformed(m, 0.f).empty()) << "eye type " << eye;
            for (const auto& v : m) {
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.u));
                EXPECT_EQ(v.z, 0.f);
            }
        }
        // Not the raw landmarks: the nose sides are widened, the contour and
        // the border lie outside the face.
        const auto m = mesh(face, Call());
        EXPECT_GT(distance(tex(m[facepoints::kNoseFirst + 2]), face[81]), 1.f);
        EXPECT_GT(distance(tex(m[0]), face[0]), 1.f);
    }
}

TEST(LustrinTolvaneFacePoints, CutFaceMovesTheContourAndTheRingBuiltOnIt) {
    const auto face = syntheticFace();
    Call r;
    r.organs.cutFace = 1.f;
    const auto m = mesh(face, r);
    std::set<int> want;
    for (int i = 0; i <= 32; ++i) want.insert(i);
    for (int i = 40; i <= 72; ++i) want.insert(i);
    for (int i : {38, 39, 78, 79}) want.insert(i);
    EXPECT_EQ(deformed(m), want);
    const Point2f_ expected = 2.5f * (-0.407218f * frameH(face) - 0.0849739f * frameN(face, tolvane_direc));
    expectNear(shift(m[8]), expected, 1e-3f, "contour point 8");
    expectFixedOuterRingAndBorder(m);
}

TEST(LustrinTolvaneFacePoints, EachParameterMovesItsRegionOnly) {
    const auto face = syntheticFace();
    struct Case {
        const char* name;
        float Lmfiveorgan::*field;
        int first, last;  // the vertices that may move
    };
    const Case cases[] = {
        {"zoomEye", &Lmfiveorgan::zoomEye, facepoints::kEyeFirst, facepoints::kNoseFirst - 1},
        {"rotateEye", &Lmfiveorgan::rotateEye, facepoints::kEyeFirst, facepoints::kNoseFirst - 1},
        {"farEye", &Lmfiveorgan::farEye, facepoints::kEyeFirst, facepoints::kNoseFirst - 1},
        {"zoomNose", &Lmfiveorgan::zoomNose, facepoints::kNoseFirst, facepoints::kMouthFirst - 1},
        {"moveNose", &Lmfiveorgan::moveNose, facepoints::kNoseFirst, facepoints::kMouthFirst - 1},
        {"zoomMouth", &Lmfiveorgan::zoomMouth, facepoints::kMouthFirst, facepoints::kFarFirst - 1},
        {"moveMouth", &Lmfiveorgan::moveMouth, facepoints::kMouthFirst, facepoints::kFarFirst - 1},
        {"dragLips", &Lmfiveorgan::dragLips, facepoints::kMouthFirst, facepoints::kFarFirst - 1},
        {"lipEnhance", &Lmfiveorgan::lipEnhance, facepoints::kMouthFirst, facepoints::kMouthFirst + 24},
        {"zoomForehead", &Lmfiveorgan::zoomForehead, 33, 79},
        {"moveChin", &Lmfiveorgan::moveChin, 0, 79},
        {"pointyChin", &Lmfiveorgan::pointyChin, 0, 79},
        {"zoomCheekBone", &Lmfiveorgan::zoomCheekBone, 0, 79},
        {"zoomJawBone", &Lmfiveorgan::zoomJawBone, 0, 79},
        {"faceSmooth", &Lmfiveorgan::faceSmooth, 0, 79},
    };
    for (const Case& c : cases) {
        Call r;
        r.organs.*c.field = 0.5f;
        const auto m = mesh(face, r);
        const auto moved = deformed(m);
        EXPECT_FALSE(moved.empty()) << c.name;
        for (int i : moved) EXPECT_TRUE(i >= c.first && i <= c.last) << c.name << " moved vertex " << i;
        expectFixedOuterRingAndBorder(m);
    }
}

TEST(LustrinTolvaneFacePoints, PointyChinMovesFiveChinPointsByItsFormula) {
    const auto face = syntheticFace();
    Call r;
    r.organs.pointyChin = 1.f;
    const auto m = mesh(face, r);
    std::set<int> want = {14, 15, 16, 17, 18, 54, 55, 56, 57, 58};
    EXPECT_EQ(deformed(m), want);
    expectNear(shift(m[16]), -0.00289622f * frameN(face, tolvane_direc), 1e-4f, "chin");
    const Point2f_ n = frameN(face, tolvane_direc);
    expectNear(shift(m[14]), -1.f * (0.0130526f * frameH(face) + 0.0203793f * n), 1e-4f, "point 14");
}

// Eye type 0: below 0.001 only the zoom acts on the lids; from 0.001 the
// fixed shape change comes first.
TEST(LustrinTolvaneFacePoints, EyeTypeOneShapesTheLidsOnlyFromAThousandth) {
    const auto face = syntheticFace();
    const int lower = facepoints::kEyeFirst + 6;  // landmark 56
    for (float x : {0.0005f, -0.0005f, 0.001f, -0.001f}) {
        Call r;
        r.organs.zoomEye = x;
        const auto m = mesh(face, r);
        const Point2f_ s56 = tex(m[lower]), s74 = tex(m[facepoints::kEyeFirst]);
        const float c = std::fabs(x) < 0.001f ? 0.f : -0.1f;
        const Point2f_ shaped = s56 + c * (s56 - s74);
        const Point2f_ zoomed = shaped + 0.5f * x * (shaped - s74);
        expectNear(pos(m[lower]), zoomed, 2e-4f, "zoomeye " + std::to_string(x));
    }
}

TEST(LustrinTolvaneFacePoints, EveryEyeTypeMovesOnlyTheEyes) {
    const auto face = syntheticFace();
    std::vector<std::vector<BasicMeshVertex_>> meshes;
    for (LEYEType eye : {LEYE_ONE, LEYE_TWO, LEYE_THREE, LEYE_FOUR, LEYE_FIVE}) {
        Call r;
        r.eye = eye;
        r.organs.zoomEye = 0.3f;
        meshes.push_back(mesh(face, r));
        // Types 2-4 also move the eye centres, and the nose mesh takes the
        // width of its bridge points from them.
        const std::set<int> bridge = {0, 1, 11, 12, 13, 14, 19, 20};
        for (int i : deformed(meshes.back())) {
            const bool eyes = i >= facepoints::kEyeFirst && i < facepoints::kNoseFirst;
            const bool nose = eye >= LEYE_THREE && bridge.count(i - facepoints::kNoseFirst);
            EXPECT_TRUE(eyes || nose) << "type " << eye << " vertex " << i;
        }
    }
    // Each type draws its own eyes.
    for (size_t a = 0; a < meshes.size(); ++a)
        for (size_t b = a + 1; b < meshes.size(); ++b) {
            float apart = 0.f;
            for (int i = facepoints::kEyeFirst; i < facepoints::kNoseFirst; ++i)
                apart += distance(pos(meshes[a][i]), pos(meshes[b][i]));
            EXPECT_GT(apart, 1e-2f) << a << " " << b;
        }
}

TEST(LustrinTolvaneFacePoints, NoseZoomWeakensWithYawAndStopsBeyondFifty) {
    const auto face = syntheticFace();
    Call r;
    r.organs.zoomNose = 1.f;
    r.yaw = -30.f;
    const auto m = mesh(face, r);
    const Point2f_ v = 0.2f * (tex(m[facepoints::kEyeFirst + 33]) - tex(m[facepoints::kEyeFirst]));
    expectNear(shift(m[facepoints::kNoseFirst + 2]), (2.f * (1.f - 10.f / 30.f)) * v, 1e-3f, "side 1");
    expectNear(shift(m[facepoints::kNoseFirst + 9]), -2.f * v, 1e-3f, "side 2");

    r.yaw = 60.f;
    const auto turned = mesh(face, r);
    for (int i = facepoints::kNoseFirst; i < facepoints::kMouthFirst; ++i) EXPECT_EQ(shift(turned[i]).x, 0.f) << i;
    // The rings grow from the mean of the six nose points.
    const auto n = [&](int k) { return tex(turned[facepoints::kNoseFirst + k]); };
    const Point2f_ centre = (n(22) + n(6) + n(10) + n(2) + n(9) + n(3)) / 6.f;
    const Point2f_ out = tex(turned[40]) - tex(turned[0]);
    const Point2f_ ray = tex(turned[0]) - centre;
    EXPECT_NEAR(out.x * ray.y - out.y * ray.x, 0.f, 1e-2f * distance(out, {0.f, 0.f}) * distance(ray, {0.f, 0.f}));
    EXPECT_LT(out.x * ray.x + out.y * ray.y, 0.f);  // ring 1 lies inside
}

TEST(LustrinTolvaneFacePoints, MouthZoomIsDampedWhenACornerNearsTheContour) {
    auto face = syntheticFace();
    const float z = 0.5f;
    // Mouth corner 84 moved most of the way to contour point 8.
    face[84] = face[84] + 0.8f * (face[8] - face[84]);
    const float a = distance(face[90], face[24]), b = distance(face[84], face[8]);
    ASSERT_GT(0.5f * a, b);
    Call r;
    r.organs.zoomMouth = z;
    const auto m = mesh(face, r);
    const float damped = z * b / a;
    const Point2f_ centre = (face[84] + face[90]) / 2.f;
    const float dl = distance(face[98], face[84]), dr = distance(face[98], face[90]);
    ASSERT_FALSE(0.4f * dl > dr || 0.4f * dr > dl);
    const Point2f_ want = 0.3f * damped * ((face[98] + face[102]) / 2.f - centre);
    expectNear(shift(m[facepoints::kMouthFirst]), want, 1e-3f, "mouth centre");
}

TEST(LustrinTolvaneFacePoints, CornerEyeMovesInnerCornerTexturesAndPullsTheEyesApart) {
    const auto face = syntheticFace();
    const auto rest = mesh(face, Call());
    Call r;
    r.organs.cornerEye = 1.f;
    const auto m = mesh(face, r);
    const Point2f_ g = -0.175f * frameH(face);
    std::vector<Point2f_> eyes;
    for (int k = 0; k < facepoints::kEyePoints; ++k) eyes.push_back(pos(rest[facepoints::kEyeFirst + k]));
    VQE::face_mesh_ops::farEye(eyes.data(), -0.35);
    for (int k = 0; k < facepoints::kEyePoints; ++k) {
        const int v = facepoints::kEyeFirst + k;
        expectNear(pos(m[v]), eyes[k], 1e-3f, "eye position " + std::to_string(k));
        Point2f_ want = tex(rest[v]);
        if (k == 5 || k == 12 || k == 21 || k == 28) want = want - g;
        if (k == 34 || k == 42 || k == 50 || k == 58) want = want + g;
        expectNear(tex(m[v]), want, 1e-3f, "eye texture " + std::to_string(k));
    }
    for (int i : deformed(m)) EXPECT_TRUE(i >= facepoints::kEyeFirst && i < facepoints::kNoseFirst) << i;
}

TEST(LustrinTolvaneFacePoints, InfosReplaceTheirLandmarkLaterWinsAndBadOnesAreSkipped) {
    const auto face = syntheticFace();
    Call two;
    two.organs.zoomFace = 0.2f;
    two.infos = {{47, 1.f, 0.f}, {47, 0.f, 1.f}};
    Call later;
    later.organs.zoomFace = 0.2f;
    later.infos = {{47, 0.f, 1.f}};
    const auto a = mesh(face, two), b = mesh(face, later);
    for (int i = 0; i < facepoints::kVertexCount; ++i) expectNear(pos(a[i]), pos(b[i]), 1e-5f, std::to_string(i));
    EXPECT_FALSE(deformed(b).empty());

    Call none = later;
    none.count = -1;
    EXPECT_TRUE(deformed(mesh(face, none), 0.f).empty());
    Call bad;
    bad.organs.zoomFace = 0.2f;
    bad.infos = {{300, 1.f, 1.f}, {-1, 1.f, 1.f}, {106, 1.f, 1.f}};
    EXPECT_TRUE(deformed(mesh(face, bad), 0.f).empty());
}

TEST(LustrinTolvaneFacePoints, UnknownEyeTypeIsTypeOne) {
    const auto face = syntheticFace();
    Call nine, zero;
    nine.eye = static_cast<LEYEType>(9);
    nine.organs.zoomEye = zero.organs.zoomEye = 0.4f;
    const auto a = mesh(face, nine), b = mesh(face, zero);
    for (int i = 0; i < facepoints::kVertexCount; ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].u, b[i].u) << i;
    }
}

TEST(LustrinTolvaneFacePoints, DegenerateFacesGiveFiniteVertices) {
    Call all;
    for (int k = 0; k < Lmfiveorgan::kCount; ++k) all.organs.data()[k] = 0.3f;
    all.infos = {{300, 1.f, 1.f}, {46, 0.2f, 0.1f}};
    auto sameEyes = syntheticFace();
    sameEyes[77] = sameEyes[74];
    auto chinOnTip = syntheticFace();
    chinOnTip[8] = chinOnTip[46];
    chinOnTip[16] = chinOnTip[46];
    for (const auto& face : {sameEyes, chinOnTip}) {
        for (const auto& v : mesh(face, all))
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v));
    }
    // Coincident eye centres: no frame, so what the frame would move stays.
    for (float Lmfiveorgan::*field : {&Lmfiveorgan::cutFace, &Lmfiveorgan::farEye, &Lmfiveorgan::smallFace,
                                      &Lmfiveorgan::dragLips, &Lmfiveorgan::moveChin, &Lmfiveorgan::pointyChin}) {
        Call one;
        one.organs.*field = 0.5f;
        const auto moved = deformed(mesh(sameEyes, one), 0.f);
        EXPECT_TRUE(moved.empty()) << *moved.begin();
    }
}

TEST(LustrinTolvaneFacePoints, MeshFollowsAMovedScaledAndTurnedFace) {
    const auto face = syntheticFace(120.f, 200.f, 260.f);
    Call r;
    for (int k = 0; k < Lmfiveorgan::kCount; ++k) r.organs.data()[k] = 0.5f;
    const auto m = mesh(face, r, 4000.f, 4000.f);
    const auto moved = mesh(face_mesh_test::turnScaleShift(face), r, 4000.f, 4000.f);
    for (int i = 0; i < facepoints::kFarFirst; ++i) {
        expectNear(pos(moved[i]), face_mesh_test::turnScaleShift(pos(m[i])), 1e-3f, "drawn " + std::to_string(i));
        expectNear(tex(moved[i]), face_mesh_test::turnScaleShift(tex(m[i])), 1e-3f, "sampled " + std::to_string(i));
    }
}

TEST(LustrinTolvaneFacePoints, DodeformationRefusesOnlyAStrongTurnOnAnUpsideDownFrame) {
    const facepoints g;
    EXPECT_FALSE(g.Dodeformation(-31.f, eOrient_180));
    EXPECT_TRUE(g.Dodeformation(-31.f, eOrient_0));
    EXPECT_TRUE(g.Dodeformation(-30.f, eOrient_180));
    EXPECT_TRUE(g.Dodeformation(40.f, eOrient_180));
}

TEST(LustrinSevikFacePoints, RestMeshAndTheRowsWhereSevikDiffersFromTolvane) {
    const auto face = syntheticFace();
    for (const auto& f : {face, astronautFace()}) {
        for (LEYEType eye : {LEYE_ONE, LEYE_TWO, LEYE_THREE, LEYE_FOUR, LEYE_FIVE, static_cast<LEYEType>(9)}) {
            Call r;
            r.eye = eye;
            EXPECT_TRUE(deformed(sevikMesh(f, r), 0.f).empty()) << eye;
        }
    }
    // One cheekbone table, reaching contour points 7 and 25.
    Call cheek;
    cheek.organs.zoomCheekBone = 1.f;
    const auto m = sevikMesh(face, cheek);
    EXPECT_TRUE(deformed(m, 1e-5f).count(7) && deformed(m, 1e-5f).count(25));
    EXPECT_FALSE(deformed(mesh(face, cheek), 1e-5f).count(7));
    // The forehead point over the bridge top, 3.1 times as far as the tip.
    Call forehead;
    forehead.organs.zoomForehead = 1.f;
    expectNear(shift(sevikMesh(face, forehead)[35]), 0.31f * (face[43] - face[46]), 1e-3f, "forehead");
    // pointychin's vanishing H term on the chin.
    Call chin;
    chin.organs.pointyChin = 1.f;
    const Point2f_ n = frameN(face, tolvane_direc);
    expectNear(shift(sevikMesh(face, chin)[16]), 1.37238e-6f * frameH(face) - 0.00289622f * n, 1e-4f, "chin");
    // Eye type 2 zooms with table four at full strength, tolvane with three.
    Call eye;
    eye.eye = LEYE_THREE;
    eye.organs.zoomEye = 0.3f;
    const auto a = sevikMesh(face, eye), b = mesh(face, eye);
    EXPECT_GT(distance(pos(a[facepoints::kEyeFirst + 6]), pos(b[facepoints::kEyeFirst + 6])), 0.1f);
}

}  // namespace
