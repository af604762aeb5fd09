// The organ operations of the standard profile on the synthetic face: which
// points each moves and by how much in the face frame, the thresholds and
// edge cases of the eye, nose and chin operations, and the whole mesh
// following the face under translation, scale and roll with every value set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace {

using VQE::BasicMeshVertex;
using VQE::facepoints;
using VQE::Lmfiveorgan_st;
using VQE::Point2f_;

std::vector<Point2f_> face(float eyeDistance = 200.f, float cx = 360.f, float cy = 560.f) {
    std::vector<Point2f_> out;
    for (const auto& p : VQE::FixedFaceSource::syntheticFace(720, 1280, eyeDistance, VRC::Vec2(cx, cy)).points)
        out.push_back({p.x, p.y});
    return out;
}

std::vector<BasicMeshVertex> mesh(const std::vector<Point2f_>& p, const Lmfiveorgan_st& o, int eyeType,
                                  float yaw = 0.f, const std::vector<VQE::RepresentInfo>& controls = {}) {
    facepoints gen;
    gen.setOrganParameter(o, eyeType);
    std::vector<BasicMeshVertex> v(facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(p.data(), controls.data(), static_cast<int>(controls.size()), yaw, v.data(), 720, 1280);
    return v;
}

Point2f_ drawn(const BasicMeshVertex& v) { return {v.x, v.y}; }
Point2f_ sampled(const BasicMeshVertex& v) { return {v.u, v.v}; }

// Vertices whose drawn position differs between two meshes.
std::vector<int> moved(const std::vector<BasicMeshVertex>& a, const std::vector<BasicMeshVertex>& b) {
    std::vector<int> out;
    for (int i = 0; i < facepoints::kVertexCount; ++i)
        if (VQE::distance(drawn(a[i]), drawn(b[i])) > 1e-4f) out.push_back(i);
    return out;
}

constexpr int kEye = 120, kNose = 188;

TEST(FaceOrganOperations, LidPullIsOnOrOffWhateverTheZoomEyeSize) {
    const auto p = face();
    const Point2f_ e = p[74];
    // Landmark 56 is first-eye point 6: pulled 0.1 of its distance towards the
    // centre, then zoomed radially by 0.5 x.
    struct Case {
        float x;
        bool pull;
    } cases[] = {{0.0005f, false}, {0.001f, true}, {-0.001f, true}, {0.5f, true}, {5.f, true}};
    for (const Case& c : cases) {
        Lmfiveorgan_st o;
        o.zoomEye = c.x;
        const auto v = mesh(p, o, 0);
        const Point2f_ lid = c.pull ? p[56] + (p[56] - e) * -0.1f : p[56];
        const Point2f_ want = lid + 0.5f * c.x * (lid - e);
        EXPECT_NEAR(v[kEye + 6].x, want.x, 1e-3f) << c.x;
        EXPECT_NEAR(v[kEye + 6].y, want.y, 1e-3f) << c.x;
        EXPECT_NEAR(v[kEye + 6].u, p[56].x, 1e-4f) << c.x;  // sampled where it is
    }
}

TEST(FaceOrganOperations, RotateEyeTurnsTheEyesFifteenDegreesInOppositeSenses) {
    const auto p = face();
    Lmfiveorgan_st o;
    o.rotateEye = 1.f;
    const auto v = mesh(p, o, 1);
    const auto angle = [](Point2f_ a, Point2f_ b) {
        return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y) * 180.0 / M_PI;
    };
    const double first = angle(p[52] - p[74], drawn(v[kEye + 1]) - drawn(v[kEye + 0]));
    const double second = angle(p[58] - p[77], drawn(v[kEye + 34]) - drawn(v[kEye + 33]));
    EXPECT_NEAR(std::fabs(first), 15.0, 1e-2);
    EXPECT_NEAR(first, -second, 1e-2);
}

TEST(FaceOrganOperations, ZoomNoseFollowsTheYaw) {
    const auto p = face();
    Lmfiveorgan_st o;
    o.zoomNose = 0.5f;
    const Lmfiveorgan_st rest;
    // Nose point 2 is on the first side (+t), point 9 on the second (-N).
    const auto shift = [&](float yaw, int point) {
        return VQE::distance(drawn(mesh(p, o, 2, yaw)[kNose + point]), drawn(mesh(p, rest, 2, yaw)[kNose + point]));
    };
    const float h = VQE::distance(p[74], p[77]) * 0.2f;
    EXPECT_NEAR(shift(0.f, 2), 2 * 0.5f * h, 1e-3f);
    EXPECT_NEAR(shift(0.f, 9), 2 * 0.5f * h, 1e-3f);
    EXPECT_NEAR(shift(35.f, 2), 2 * 0.5f * h, 1e-3f);
    EXPECT_NEAR(shift(35.f, 9), 0.5f * h, 1e-3f);  // second side halved
    EXPECT_NEAR(shift(-35.f, 2), 0.5f * h, 1e-3f);  // first side halved
    EXPECT_NEAR(shift(-35.f, 9), 2 * 0.5f * h, 1e-3f);
    EXPECT_TRUE(moved(mesh(p, o, 2, 60.f), mesh(p, rest, 2, 60.f)).empty());
}

TEST(FaceOrganOperations, MoveChinMovesTheChinAlongTheFace) {
    const auto p = face();
    const Point2f_ u = (p[77] - p[74]) / 4.f;
    const Point2f_ n{u.y, -u.x};
    for (float m : {0.5f, -0.5f}) {
        Lmfiveorgan_st o;
        o.moveChin = m;
        const auto v = mesh(p, o, 2);
        const Point2f_ d = drawn(v[16]) - sampled(v[16]);
        const float k = m > 0 ? 0.24f : -0.56f;
        EXPECT_NEAR(d.x, k * n.x, 1e-3f) << m;
        EXPECT_NEAR(d.y, k * n.y, 1e-3f) << m;
    }
}

TEST(FaceOrganOperations, FarEyeMovesNoPointMoreThanATenthOfTheEyeDistance) {
    const auto p = face();
    Lmfiveorgan_st o;
    o.farEye = 1.f;
    const auto v = mesh(p, o, 2);
    const auto rest = mesh(p, Lmfiveorgan_st(), 2);
    const float d = VQE::distance(p[74], p[77]);
    float most = 0.f;
    for (int i = kEye; i < kEye + 68; ++i) most = std::max(most, VQE::distance(drawn(v[i]), drawn(rest[i])));
    EXPECT_NEAR(VQE::distance(drawn(v[kEye]), drawn(rest[kEye])), 0.1f * d, 1e-3f);  // the centre, fully
    EXPECT_LE(most, 0.1f * d + 1e-3f);
    // Only eye points move.
    for (int i : moved(v, rest)) EXPECT_TRUE(i >= kEye && i < kEye + 68) << i;
}

TEST(FaceOrganOperations, ZoomFaceMovesOnlyItsControlPoints) {
    const auto p = face();
    Lmfiveorgan_st o;
    o.zoomFace = 0.5f;
    const auto rest = mesh(p, Lmfiveorgan_st(), 2);
    EXPECT_TRUE(moved(mesh(p, o, 2), rest).empty());
    // Index 200 is not a landmark and is left out; landmark 5 moves by 5 z (a u + b n).
    const auto v = mesh(p, o, 2, 0.f, {{200, 1.f, 1.f}, {5, 0.2f, 0.f}});
    const Point2f_ u = (p[77] - p[74]) / 4.f;
    const Point2f_ d = drawn(v[5]) - drawn(rest[5]);
    EXPECT_NEAR(d.x, 5 * 0.5f * 0.2f * u.x, 1e-3f);
    EXPECT_NEAR(d.y, 5 * 0.5f * 0.2f * u.y, 1e-3f);
}

TEST(FaceOrganOperations, EachValueMovesItsOrgan) {
    const auto p = face();
    const auto rest = mesh(p, Lmfiveorgan_st(), 2);
    struct Case {
        int entry;
        int from, to;  // every moved vertex lies in [from, to)
    } cases[] = {{1, kEye, kEye + 68},   {2, kEye, kEye + 68},  {3, kNose, kNose + 28}, {4, kNose, kNose + 28},
                 {5, 216, 277},          {6, 216, 277},         {13, 216, 277},         {16, 216, 277},
                 {8, 0, 120},            {17, 0, 120},          {7, 0, 120},            {14, kEye, kEye + 68}};
    for (const Case& c : cases) {
        Lmfiveorgan_st o;
        o.data()[c.entry] = 0.5f;
        const auto m = moved(mesh(p, o, 2), rest);
        EXPECT_FALSE(m.empty()) << c.entry;
        for (int i : m) EXPECT_TRUE(i >= c.from && i < c.to) << c.entry << " moved " << i;
    }
    // The face-shape values move ring and organ points but never the far
    // points (vertices 277 to 289), smallFace included though it moves the
    // drawn nose tip the ring's forehead points are placed from.
    for (int entry : {10, 11, 12, 18}) {
        Lmfiveorgan_st o;
        o.data()[entry] = 0.5f;
        const auto m = moved(mesh(p, o, 2), rest);
        EXPECT_FALSE(m.empty()) << entry;
        for (int i : m) EXPECT_LT(i, 277) << entry;
    }
    for (float value : {0.5f, -0.5f, 2.f}) {
        Lmfiveorgan_st small;
        small.smallFace = value;
        const auto m = moved(mesh(p, small, 2), rest);
        EXPECT_FALSE(m.empty()) << value;
        for (int i : m) EXPECT_LT(i, 277) << "smallFace " << value << " moved " << i;
    }
}

TEST(FaceOrganOperations, EveryEyeTypeMovesTheEyesAndStaysFinite) {
    const auto p = face();
    Lmfiveorgan_st o;
    o.zoomEye = 0.5f;
    for (int type = 0; type <= 4; ++type) {
        const auto v = mesh(p, o, type);
        const auto m = moved(v, mesh(p, Lmfiveorgan_st(), type));
        EXPECT_FALSE(m.empty()) << type;
        for (const auto& x : v) EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y)) << type;
    }
}

TEST(FaceOrganOperations, MeshWithEveryValueFollowsTheFace) {
    const auto base = face(100.f, 300.f, 500.f);
    Lmfiveorgan_st o;
    o.setAllToValue(0.5f);
    const float a = 30.f * 3.14159265f / 180.f, s = 2.f;
    const Point2f_ shift{40.f, -60.f};
    const auto transform = [&](Point2f_ q) {
        return Point2f_{s * (std::cos(a) * q.x - std::sin(a) * q.y), s * (std::sin(a) * q.x + std::cos(a) * q.y)} +
               shift;
    };
    std::vector<Point2f_> moved;
    for (const Point2f_& q : base) moved.push_back(transform(q));
    const std::vector<VQE::RepresentInfo> controls = {{5, 0.1f, 0.05f}, {27, -0.1f, 0.05f}};
    const auto v0 = mesh(base, o, 2, 0.f, controls);
    const auto v1 = mesh(moved, o, 2, 0.f, controls);
    for (int i = 0; i < 277; ++i) {
        const Point2f_ want = transform(drawn(v0[i]));
        EXPECT_NEAR(v1[i].x, want.x, 2e-3f) << i;
        EXPECT_NEAR(v1[i].y, want.y, 2e-3f) << i;
    }
}

}  // namespace
