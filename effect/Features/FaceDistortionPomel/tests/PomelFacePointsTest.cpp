// The face points of the Pomel profile: the mesh at rest, the fixed
// corrections that act on sampled and drawn points alike, single organ
// operations against their hand values, and the mesh following the face.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionPomel/PomelFacePoints.h"
#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::BasicMeshVertex;
using VQE::Point2f_;
using face_mesh_test::astronautFace;
using face_mesh_test::syntheticFace;
using face_mesh_test::turnScaleShift;
using VQE::namespace_pomel::facepoints;
using VQE::namespace_pomel::Lmfiveorgan;

std::vector<BasicMeshVertex> mesh(const std::vector<Point2f_>& p, int w, int h, float yaw = 0.f,
                                  const Lmfiveorgan& organs = Lmfiveorgan(), int eyeType = 2) {
    facepoints gen;
    gen.setOrganParameter(organs, eyeType);
    std::vector<BasicMeshVertex> v(facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(p.data(), nullptr, 0, v.data(), yaw, w, h);
    return v;
}

Point2f_ drawn(const BasicMeshVertex& v) { return {v.x, v.y}; }
Point2f_ sampled(const BasicMeshVertex& v) { return {v.u, v.v}; }
Point2f_ faceN(const std::vector<Point2f_>& p) {
    const Point2f_ u = (p[77] - p[74]) / 4.f;
    return {u.y, -u.x};
}

Lmfiveorgan organ(int index, float value) {
    Lmfiveorgan o;
    o.data()[index] = value;
    return o;
}

TEST(PomelFacePoints, AtRestEveryBlockIsDrawnWhereItIsSampled) {
    struct Case {
        const char* name;
        std::vector<Point2f_> points;
        int w, h;
    } cases[] = {{"synthetic", syntheticFace(), 720, 1280}, {"astronaut", astronautFace(), 512, 512}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.points.size(), 106u) << c.name;
        for (int eyeType : {0, 1, 2, 3, 4}) {
            for (float yaw : {0.f, 60.f}) {
                const auto v = mesh(c.points, c.w, c.h, yaw, Lmfiveorgan(), eyeType);
                for (int i = 0; i < facepoints::kVertexCount; ++i) {
                    // Eye type 0 pulls the lids even at rest; the other types leave them.
                    if (eyeType == 0 && i >= facepoints::kEyeFirst && i < facepoints::kNoseFirst) continue;
                    EXPECT_EQ(v[i].x, v[i].u) << c.name << " type " << eyeType << " vertex " << i;
                    EXPECT_EQ(v[i].y, v[i].v) << c.name << " type " << eyeType << " vertex " << i;
                    EXPECT_EQ(v[i].z, 0.f);
                    EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y)) << c.name << " " << i;
                }
            }
        }
    }
}

TEST(PomelFacePoints, BlocksFollowTheirLandmarks) {
    const auto p = syntheticFace();
    const auto v = mesh(p, 720, 1280);
    const auto near = [](Point2f_ a, Point2f_ b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; };
    const int e = facepoints::kEyeFirst;
    EXPECT_TRUE(near(sampled(v[e]), p[74]));
    EXPECT_TRUE(near(sampled(v[e + 1]), p[74] + 1.2f * (p[52] - p[74])));
    EXPECT_TRUE(near(sampled(v[e + 34]), p[58]));  // second eye's first factor is 1.0
    EXPECT_TRUE(near(sampled(v[e + 17]), p[74] + 0.9f * (p[52] - p[74])));
    EXPECT_TRUE(near(sampled(v[e + 66]), (p[55] + 2.f * p[78]) / 3.f));
    EXPECT_TRUE(near(sampled(v[e + 78]), (sampled(v[e + 17]) + sampled(v[e + 25])) * 0.5f));
    EXPECT_TRUE(near(sampled(v[e + 141]), (sampled(v[e + 62]) + sampled(v[e + 54])) * 0.5f));
    const Point2f_ u = (p[77] - p[74]) / 4.f;
    const int n = facepoints::kNoseFirst;
    EXPECT_TRUE(near(sampled(v[n]), p[44] + 0.64f * u));
    EXPECT_TRUE(near(sampled(v[n + 14]), (p[45] + p[81] + 0.11f * (p[77] - p[74])) * 0.5f + 0.32f * u));
    EXPECT_TRUE(near(sampled(v[n + 23]), p[46]));
    const Point2f_ c = (p[98] + p[102]) * 0.5f;
    EXPECT_TRUE(near(sampled(v[facepoints::kMouthFirst]), c));
    EXPECT_TRUE(near(sampled(v[facepoints::kMouthFirst + 49]), p[96]));
    for (int k = facepoints::kFarFirst; k < facepoints::kVertexCount; ++k) {
        const bool outside = v[k].x < 0.f || v[k].x > 720.f || v[k].y < 0.f || v[k].y > 1280.f;
        EXPECT_TRUE(outside) << k;
    }
}

TEST(PomelFacePoints, AShortNoseBringsTheEyesDownOnlyWhenTheChinIsFarAway) {
    auto p = syntheticFace();
    const float h = VQE::distance(p[46], p[43]);
    const auto v = mesh(p, 720, 1280);
    // A normal face: the eye centre is sampled where it is.
    EXPECT_NEAR(v[facepoints::kEyeFirst].u, p[74].x, 1e-4f);
    EXPECT_NEAR(v[facepoints::kEyeFirst].v, p[74].y, 1e-4f);
    // The chin six nose lengths below the nose tip.
    const Point2f_ n = faceN(p);
    const float nLen = std::sqrt(n.x * n.x + n.y * n.y);
    p[16] = p[46] - (6.f * h / nLen) * n;
    const float l = VQE::distance(p[46], p[16]);
    ASSERT_GT(l, 5.f * h);
    const auto w = mesh(p, 720, 1280);
    const Point2f_ want = p[74] + (l / (5.f * h)) * n;
    EXPECT_NEAR(w[facepoints::kEyeFirst].u, want.x, 1e-3f);
    EXPECT_NEAR(w[facepoints::kEyeFirst].v, want.y, 1e-3f);
    // Sampled and drawn move together.
    EXPECT_EQ(w[facepoints::kEyeFirst].x, w[facepoints::kEyeFirst].u);
}

TEST(PomelFacePoints, RoundEyeMovesOnlyTheSampledEyes) {
    const auto p = syntheticFace();
    const auto rest = mesh(p, 720, 1280);
    // Other organs move drawn points only: the sampled eyes stay with roundEye 0.
    Lmfiveorgan busy;
    busy.zoomEye = 0.4f;
    busy.farEye = 0.5f;
    busy.moveEye = 0.3f;
    const auto still = mesh(p, 720, 1280, 0.f, busy);
    for (int i = facepoints::kEyeFirst; i < facepoints::kNoseFirst; ++i) {
        EXPECT_EQ(still[i].u, rest[i].u) << i;
        EXPECT_EQ(still[i].v, rest[i].v) << i;
    }
    const auto round = mesh(p, 720, 1280, 0.f, organ(20, 0.8f));
    const int e = facepoints::kEyeFirst;
    int moved = 0;
    for (int i = 0; i < facepoints::kEyePoints; ++i) {
        if (sampled(round[e + i]).x != sampled(rest[e + i]).x || sampled(round[e + i]).y != sampled(rest[e + i]).y) ++moved;
        EXPECT_EQ(round[e + i].x, rest[e + i].x) << i;  // drawn stays
    }
    EXPECT_GT(moved, 40);
    // The brows are no part of the eye that is rounded.
    for (int i = 68; i <= 77; ++i) EXPECT_EQ(round[e + i].u, rest[e + i].u) << i;
}

TEST(PomelFacePoints, MoveChinMovesTheChinAcrossTheFace) {
    const auto p = syntheticFace();
    const Point2f_ n = faceN(p);
    const auto rest = mesh(p, 720, 1280);
    struct Case {
        float value, along;
    } cases[] = {{0.5f, 0.56f}, {-0.5f, -0.24f}};
    for (const Case& c : cases) {
        const auto v = mesh(p, 720, 1280, 0.f, organ(8, c.value));
        const Point2f_ d = drawn(v[16]) - drawn(rest[16]);
        EXPECT_NEAR(d.x, c.along * n.x, 0.02f) << c.value;
        EXPECT_NEAR(d.y, c.along * n.y, 0.02f) << c.value;
        // The chin is only drawn elsewhere.
        EXPECT_EQ(v[16].u, rest[16].u);
    }
}

TEST(PomelFacePoints, ZoomNoseOnATurnedFaceKeepsOnlyTheNearSide) {
    const auto p = syntheticFace();
    const Point2f_ h = 0.2f * (p[77] - p[74]);
    const float z = 0.3f;
    for (float yaw : {0.f, 60.f}) {
        const auto rest = mesh(p, 720, 1280, yaw);
        const auto v = mesh(p, 720, 1280, yaw, organ(4, z));
        const int n = facepoints::kNoseFirst;
        const Point2f_ first = drawn(v[n + 3]) - drawn(rest[n + 3]);
        const Point2f_ second = drawn(v[n + 9]) - drawn(rest[n + 9]);
        EXPECT_NEAR(first.x, 1.5f * 2.f * z * h.x, 1e-3f) << yaw;
        EXPECT_NEAR(first.y, 1.5f * 2.f * z * h.y, 1e-3f) << yaw;
        const float secondWant = yaw == 0.f ? -1.5f * 2.f * z * h.x : 0.f;
        EXPECT_NEAR(second.x, secondWant, 1e-3f) << yaw;
        EXPECT_NEAR(second.y, 0.f, 1e-3f) << yaw;
    }
}

TEST(PomelFacePoints, ShrinkAndPointyChinFollowTheirTables) {
    const auto p = syntheticFace();
    const Point2f_ u = (p[77] - p[74]) / 4.f, n = faceN(p);
    const float g = 1.f / (1.f + 0.001f);
    const auto rest = mesh(p, 720, 1280);
    struct Case {
        int organ, vertex;
        float a, b;
    } cases[] = {{19, 14, -0.065263f, -0.203793f}, {19, 16, 0.f, -0.07132755f}, {18, 14, -0.0522104f, -0.0815172f},
                 {18, 16, 0.f, 0.f}};
    for (const Case& c : cases) {
        const auto v = mesh(p, 720, 1280, 0.f, organ(c.organ, 1.f));
        const Point2f_ d = drawn(v[c.vertex]) - drawn(rest[c.vertex]);
        const Point2f_ want = g * (c.a * u + c.b * n);
        EXPECT_NEAR(d.x, want.x, 0.01f) << c.organ << " " << c.vertex;
        EXPECT_NEAR(d.y, want.y, 0.01f) << c.organ << " " << c.vertex;
    }
}

TEST(PomelFacePoints, MeshTurnsScalesAndMovesWithTheFace) {
    const auto base = syntheticFace(100.f, 300.f, 500.f);
    // Turned by 30 degrees, scaled by 2 and shifted.
    const std::vector<Point2f_> moved = turnScaleShift(base);
    Lmfiveorgan o;
    o.zoomEye = 0.3f;
    o.farEye = 0.4f;
    o.rotateEye = 0.2f;
    o.zoomNose = 0.3f;
    o.zoomMouth = 0.2f;
    o.moveChin = 0.4f;
    o.cutFace = 0.3f;
    o.zoomJawBone = 0.2f;
    o.pointyChin = 0.5f;
    o.shrinkChin = 0.3f;
    o.roundEye = 0.5f;
    o.cornerEye = 0.3f;
    const auto v0 = mesh(base, 720, 1280, 0.f, o);
    const auto v1 = mesh(moved, 720, 1280, 0.f, o);
    for (int i = 0; i < facepoints::kFarFirst; ++i) {
        const Point2f_ want = turnScaleShift(drawn(v0[i])), wantS = turnScaleShift(sampled(v0[i]));
        EXPECT_NEAR(v1[i].x, want.x, 5e-3f) << i;
        EXPECT_NEAR(v1[i].y, want.y, 5e-3f) << i;
        EXPECT_NEAR(v1[i].u, wantS.x, 5e-3f) << i;
        EXPECT_NEAR(v1[i].v, wantS.y, 5e-3f) << i;
    }
}

TEST(PomelFacePoints, AWiderFaceLiftsOnlyTheOuterBrowEndsOfEyeTypesThreeAndFour) {
    const auto p = syntheticFace();
    // zoomFace moves nothing else here: there are no control points.
    for (int eyeType : {2, 3, 4}) {
        const auto v = mesh(p, 720, 1280, 0.f, organ(10, -0.5f), eyeType);
        for (int i = facepoints::kEyeFirst; i < facepoints::kNoseFirst; ++i) {
            const bool browEnd = i == facepoints::kEyeFirst + 76 || i == facepoints::kEyeFirst + 77;
            const bool moved = v[i].x != v[i].u || v[i].y != v[i].v;
            EXPECT_EQ(moved, browEnd && eyeType != 2) << "type " << eyeType << " vertex " << i;
        }
    }
    // The first brow end moves by 0.3 of the brow's own vector.
    const auto v = mesh(p, 720, 1280, 0.f, organ(10, -0.5f), 3);
    const BasicMeshVertex& end = v[facepoints::kEyeFirst + 76];
    facepoints gen;
    gen.setOrganParameter(organ(10, -0.5f), 3);
    std::vector<BasicMeshVertex> w(facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(p.data(), nullptr, 0, w.data(), 0.f, 720, 1280);
    const Point2f_ brow = gen.target()[64] - gen.target()[33];
    EXPECT_NEAR(end.x - end.u, 0.3f * brow.x, 1e-3f);
    EXPECT_NEAR(end.y - end.v, 0.3f * brow.y, 1e-3f);
}

TEST(PomelFacePoints, EyeTypeFourOpensTheSampledLidWithZoomEye) {
    const auto p = syntheticFace();
    facepoints rest, open;
    std::vector<BasicMeshVertex> v(facepoints::kVertexCount);
    rest.setOrganParameter(Lmfiveorgan(), 4);
    rest.computeMeshVertex_SDK(p.data(), nullptr, 0, v.data(), 0.f, 720, 1280);
    open.setOrganParameter(organ(0, 0.5f), 4);
    open.computeMeshVertex_SDK(p.data(), nullptr, 0, v.data(), 0.f, 720, 1280);
    // Corners apart and lower lids down in both arrays, whatever zoomEye is.
    const Point2f_ u = (p[77] - p[74]) / 4.f;
    EXPECT_NEAR(rest.source()[52].x, p[52].x - 0.2377314f * u.x, 1e-3f);
    EXPECT_NEAR(rest.target()[61].x, p[61].x + 0.2377314f * u.x, 1e-3f);
    // The upper lid's middle is sampled higher only with zoomEye.
    EXPECT_FLOAT_EQ(rest.source()[53].y, p[53].y);
    EXPECT_LT(open.source()[53].y, rest.source()[53].y);
    EXPECT_EQ(open.source()[53].x, rest.source()[53].x);
}

TEST(PomelFacePoints, AnUnknownEyeTypeIsTakenAsTwo) {
    facepoints gen;
    calv_test::LogCapture log;
    for (int t : {5, -1, 99}) {
        gen.setOrganParameter(Lmfiveorgan(), t);
        EXPECT_EQ(gen.eyeType(), 2) << t;
    }
    gen.setOrganParameter(Lmfiveorgan(), 4);
    EXPECT_EQ(gen.eyeType(), 4);
}

TEST(PomelFacePoints, DegenerateFacesGiveFinitePoints) {
    std::vector<Point2f_> p(106, Point2f_{100.f, 100.f});
    Lmfiveorgan o;
    for (int i = 0; i < Lmfiveorgan::kCount; ++i) o.data()[i] = 0.5f;
    for (int eyeType : {2, 4}) {
        const auto v = mesh(p, 720, 1280, 0.f, o, eyeType);
        for (int i = 0; i < facepoints::kVertexCount; ++i)
            EXPECT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].u) &&
                        std::isfinite(v[i].v))
                << i;
    }
}

TEST(PomelFacePoints, EnlargeFuncAndEyeOpenDegree) {
    using VQE::namespace_pomel::computeEyeOpenDegree;
    using VQE::namespace_pomel::enlargeFunc;
    const Point2f_ c{10.f, 10.f};
    struct Case {
        Point2f_ p;
        float radius, strength;
        Point2f_ want;
    } cases[] = {
        {{15.f, 10.f}, 10.f, 1.f, {10.f + 5.f * 0.25f, 10.f}},  // k = 1 - (1 - 0.25) = 0.25
        {{15.f, 10.f}, 10.f, 0.f, {15.f, 10.f}},               // no strength
        {{25.f, 10.f}, 10.f, 1.f, {25.f, 10.f}},               // outside
        {{10.f, 10.f}, 10.f, 1.f, {10.f, 10.f}},               // on the centre
        {{15.f, 10.f}, 10.f, 5.f, {10.f, 10.f}},               // clamped to the centre
        {{15.f, 10.f}, 10.f, -1.f, {15.f, 10.f}},              // clamped to 1
    };
    for (const Case& k : cases) {
        const Point2f_ got = enlargeFunc(k.p, c, k.radius, k.strength);
        EXPECT_NEAR(got.x, k.want.x, 1e-5f);
        EXPECT_NEAR(got.y, k.want.y, 1e-5f);
    }
    EXPECT_FLOAT_EQ(computeEyeOpenDegree({0.f, 0.f}, {4.f, 0.f}, {0.f, 0.f}, {0.f, 1.f}), 0.25f);
}

}  // namespace
