// The Tolvane profile's face points on the synthetic face and the photo's
// face: rest meshes that reproduce the frame, which vertices each of the
// profile's own operations moves (temple, moveEye by pitch, jumpEyebrow,
// cheek-bone types, brow anchors), and the small helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/TolvaneFacepoints.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace {

using VQE::BasicMeshVertex;
using VQE::Point2f_;
using VQE::namespace_tolvane_new::facepoints;
using Organs = VQE::namespace_tolvane_new::Lmfiveorgan_st;

std::vector<Point2f_> face(float eyeDistance = 200.f, float roll = 0.f) {
    std::vector<Point2f_> out;
    for (const auto& p :
         VQE::FixedFaceSource::syntheticFace(720, 1280, eyeDistance, VRC::Vec2(360.f, 560.f), roll).points)
        out.push_back({p.x, p.y});
    return out;
}

std::vector<Point2f_> photoFace() {
    VQE::FixedFace f;
    EXPECT_TRUE(VQE::FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", f));
    std::vector<Point2f_> out;
    for (const auto& p : f.points) out.push_back({p.x, p.y});
    return out;
}

struct MeshSetup {
    Organs organs;
    int eyeType = 2;
    int cheekBoneType = 1;
    int jawBoneType = 1;
    float yaw = 0.f;
    float pitch = 0.f;
};

std::vector<BasicMeshVertex> mesh(const std::vector<Point2f_>& p, const MeshSetup& s, int w = 720, int h = 1280) {
    facepoints gen;
    gen.setOrganParameter(s.organs, s.eyeType, s.cheekBoneType, s.jawBoneType);
    std::vector<BasicMeshVertex> v(facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(p.data(), nullptr, 0, s.yaw, v.data(), w, h, s.pitch);
    return v;
}

Point2f_ drawn(const BasicMeshVertex& v) { return {v.x, v.y}; }
Point2f_ sampled(const BasicMeshVertex& v) { return {v.u, v.v}; }

// Vertices whose drawn or sampled position differs between two meshes.
std::vector<int> moved(const std::vector<BasicMeshVertex>& a, const std::vector<BasicMeshVertex>& b) {
    std::vector<int> out;
    for (int i = 0; i < facepoints::kVertexCount; ++i)
        if (VQE::distance(drawn(a[i]), drawn(b[i])) > 1e-4f || VQE::distance(sampled(a[i]), sampled(b[i])) > 1e-4f)
            out.push_back(i);
    return out;
}

constexpr int kEye = facepoints::kEyeFirst;

TEST(TolvaneFacepoints, AllOrgansZeroDrawEveryVertexWhereItIsSampled) {
    struct Case {
        std::vector<Point2f_> points;
        float yaw, pitch;
        int eyeType;
    } cases[] = {{face(), 0.f, 0.f, 2}, {face(160.f, 20.f), 35.f, 10.f, 3}, {photoFace(), -55.f, 45.f, 4},
                 {face(120.f), 0.f, 0.f, 7}};
    for (const Case& c : cases) {
        MeshSetup s;
        s.eyeType = c.eyeType;
        s.yaw = c.yaw;
        s.pitch = c.pitch;
        const auto v = mesh(c.points, s);
        for (int i = 0; i < facepoints::kVertexCount; ++i) {
            ASSERT_TRUE(std::isfinite(v[i].x) && std::isfinite(v[i].y)) << i;
            EXPECT_NEAR(v[i].x, v[i].u, 1e-3f) << "vertex " << i << " yaw " << c.yaw;
            EXPECT_NEAR(v[i].y, v[i].v, 1e-3f) << "vertex " << i << " yaw " << c.yaw;
            EXPECT_EQ(v[i].z, 0.f);
        }
    }
}

TEST(TolvaneFacepoints, TempleMovesOnlyThePointsBeyondTheBrowsAndOnlyWhenNegative) {
    const auto p = face();
    MeshSetup rest;
    const auto base = mesh(p, rest);
    for (int eyeType : {2, 3}) {
        MeshSetup s;
        s.eyeType = eyeType;
        s.organs.temple = 0.6f;
        EXPECT_TRUE(moved(mesh(p, s), mesh(p, MeshSetup{Organs(), eyeType})).empty()) << eyeType;
        s.organs.temple = -0.6f;
        const auto v = mesh(p, s);
        EXPECT_EQ(moved(v, mesh(p, MeshSetup{Organs(), eyeType})), (std::vector<int>{kEye + 76, kEye + 77})) << eyeType;
        // -0.25 temple of the vector from the brow's outer end to the next brow point.
        const Point2f_ want = drawn(base[kEye + 76]) + 0.15f * (p[64] - p[33]);
        EXPECT_NEAR(v[kEye + 76].x, want.x, 1e-3f);
        EXPECT_NEAR(v[kEye + 76].y, want.y, 1e-3f);
    }
    MeshSetup four;
    four.eyeType = 4;
    four.organs.temple = -0.6f;
    EXPECT_TRUE(moved(mesh(p, four), mesh(p, MeshSetup{Organs(), 4})).empty());
}

TEST(TolvaneFacepoints, MoveEyeFadesWithPitchFromTwentyToFortyDegrees) {
    const auto p = face();
    const auto shift = [&](float pitch) {
        MeshSetup s;
        s.organs.moveEye = 0.5f;
        s.pitch = pitch;
        MeshSetup r;
        r.pitch = pitch;
        const auto a = mesh(p, s), b = mesh(p, r);
        // Eye point 10 lies away from both centres; the move is the same for all 68.
        return drawn(a[kEye + 10]) - drawn(b[kEye + 10]);
    };
    const Point2f_ full = shift(0.f);
    EXPECT_GT(std::hypot(full.x, full.y), 5.f);
    const struct {
        float pitch, part;
    } cases[] = {{-30.f, 1.f}, {20.f, 1.f}, {30.f, 0.5f}, {35.f, 0.25f}, {40.f, 0.f}, {60.f, 0.f}};
    for (const auto& c : cases) {
        const Point2f_ d = shift(c.pitch);
        EXPECT_NEAR(d.x, c.part * full.x, 1e-3f) << c.pitch;
        EXPECT_NEAR(d.y, c.part * full.y, 1e-3f) << c.pitch;
    }
    // The move follows the face's across axis: 0.4 x 0.5 quarters of the eye distance.
    EXPECT_NEAR(std::hypot(full.x, full.y), 0.2f * 50.f, 1e-2f);
}

TEST(TolvaneFacepoints, CheekBoneAndJawBoneTablesByType) {
    const auto p = face();
    const auto rest = mesh(p, MeshSetup{});
    for (int type : {0, 1, 2, -1}) {
        MeshSetup cheek;
        cheek.cheekBoneType = type;
        cheek.organs.zoomCheekBone = 0.4f;
        MeshSetup jaw;
        jaw.jawBoneType = type;
        jaw.organs.zoomJawBone = 0.4f;
        const bool acts = type == 0 || type == 1;
        EXPECT_EQ(!moved(mesh(p, cheek), rest).empty(), acts) << "cheek type " << type;
        EXPECT_EQ(!moved(mesh(p, jaw), rest).empty(), acts) << "jaw type " << type;
    }
    MeshSetup one, two;
    one.cheekBoneType = 0;
    two.cheekBoneType = 1;
    one.organs.zoomCheekBone = two.organs.zoomCheekBone = 0.4f;
    EXPECT_FALSE(moved(mesh(p, one), mesh(p, two)).empty()) << "the two tables differ";
}

TEST(TolvaneFacepoints, BrowAnchorsStayPutUnlessMoveEyeIsNegative) {
    const auto p = face();
    const auto rest = mesh(p, MeshSetup{});
    for (float moveEye : {0.5f, -0.2f}) {
        MeshSetup s;
        s.organs.moveEye = moveEye;
        const auto v = mesh(p, s);
        for (int k = 0; k < facepoints::kBrowAnchors; ++k) {
            const BasicMeshVertex& a = v[facepoints::kAnchorFirst + k];
            EXPECT_EQ(a.x, a.u);
            EXPECT_EQ(a.y, a.v);
            const float d = VQE::distance(drawn(a), drawn(rest[facepoints::kAnchorFirst + k]));
            if (moveEye >= 0.f)
                EXPECT_EQ(d, 0.f) << k;
            else
                EXPECT_GT(d, 0.5f) << k;
        }
    }
    // The first anchor is 0.3 of the way from brow point 33 to the first eye centre.
    const Point2f_ want = p[33] - 0.3f * (p[33] - p[74]);
    EXPECT_NEAR(rest[facepoints::kAnchorFirst].x, want.x, 1e-3f);
    EXPECT_NEAR(rest[facepoints::kAnchorFirst].y, want.y, 1e-3f);
    // Points 67 and 68 are drawn in less (0.6).
    const Point2f_ want67 = p[67] - 0.18f * (p[67] - p[74]);
    EXPECT_NEAR(rest[facepoints::kAnchorFirst + 4].x, want67.x, 1e-3f);
    EXPECT_NEAR(rest[facepoints::kAnchorFirst + 4].y, want67.y, 1e-3f);
}

TEST(TolvaneFacepoints, JumpEyebrowMovesOnlyTheBrowMiddles) {
    const auto p = face();
    MeshSetup s;
    s.organs.jumpEyebrow = 0.5f;
    std::vector<int> want;
    for (int k = 69; k <= 74; ++k) want.push_back(kEye + k);
    EXPECT_EQ(moved(mesh(p, s), mesh(p, MeshSetup{})), want);
    s.organs.jumpEyebrow = 0.0009f;
    EXPECT_TRUE(moved(mesh(p, s), mesh(p, MeshSetup{})).empty());
}

TEST(TolvaneFacepoints, OperationsBelowTheirThresholdsMoveNothing) {
    const auto p = face();
    const auto rest = mesh(p, MeshSetup{});
    // Values that the standard profile would act on but this one does not.
    const struct {
        int entry;
        float value;
    } cases[] = {{2, 0.0009f}, {6, 0.0009f}, {7, 0.0009f}, {8, 0.0009f}, {15, 0.0009f}, {16, 0.0009f}};
    for (const auto& c : cases) {
        MeshSetup s;
        s.organs.data()[c.entry] = c.value;
        EXPECT_TRUE(moved(mesh(p, s), rest).empty()) << "entry " << c.entry;
    }
}

TEST(TolvaneFacepoints, EyeTypesOutsideTwoToFourAreTypeTwo) {
    const auto p = face();
    MeshSetup two, odd;
    two.organs.zoomEye = odd.organs.zoomEye = 0.5f;
    two.organs.farEye = odd.organs.farEye = 0.5f;
    odd.eyeType = 0;
    EXPECT_TRUE(moved(mesh(p, two), mesh(p, odd)).empty());
    odd.eyeType = 9;
    EXPECT_TRUE(moved(mesh(p, two), mesh(p, odd)).empty());
    facepoints gen;
    gen.setOrganParameter(Organs(), 1, 1, 1);
    EXPECT_EQ(gen.eyeType(), 2);
}

TEST(TolvaneFacepoints, EyeVariantsDifferAndEveryOrganKeepsTheMeshFinite) {
    const auto p = photoFace();
    MeshSetup all;
    for (int i = 0; i < Organs::kCount; ++i) all.organs.data()[i] = 0.3f * ((i % 3) - 1 + 0.5f);
    all.yaw = 12.f;
    all.pitch = 25.f;
    std::vector<std::vector<BasicMeshVertex>> meshes;
    for (int eyeType : {2, 3, 4}) {
        all.eyeType = eyeType;
        meshes.push_back(mesh(p, all, 512, 512));
        for (const BasicMeshVertex& v : meshes.back())
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v));
    }
    EXPECT_FALSE(moved(meshes[0], meshes[1]).empty());
    EXPECT_FALSE(moved(meshes[1], meshes[2]).empty());
}

TEST(TolvaneFacepoints, DodeformationAndEyeOpening) {
    facepoints gen;
    const struct {
        float value;
        int orient;
        bool want;
    } cases[] = {{-31.f, 180, false}, {-30.f, 180, true}, {-31.f, 90, true}, {10.f, 180, true}, {-100.f, 0, true}};
    for (const auto& c : cases) EXPECT_EQ(gen.Dodeformation(c.value, c.orient), c.want) << c.value << " " << c.orient;
    using VQE::namespace_tolvane_new::computeEyeOpenDegree;
    EXPECT_FLOAT_EQ(computeEyeOpenDegree({0, 0}, {4, 0}, {2, 1}, {2, 3}), 0.5f);
    EXPECT_FLOAT_EQ(computeEyeOpenDegree({1, 1}, {1, 1}, {2, 1}, {2, 3}), 0.f) << "an eye without width";
}

TEST(TolvaneFacepoints, MeshFollowsTheFaceUnderScaleAndRoll) {
    MeshSetup s;
    for (int i = 0; i < Organs::kCount; ++i) s.organs.data()[i] = 0.2f;
    const auto a = mesh(face(200.f), s);
    const auto b = mesh(face(200.f, 30.f), s);
    // The drawn offset from the sampled position has the same length however
    // the face is turned in the image (far points aside, which reach the frame).
    for (int i = 0; i < facepoints::kFarFirst; ++i) {
        const float da = VQE::distance(drawn(a[i]), sampled(a[i]));
        const float db = VQE::distance(drawn(b[i]), sampled(b[i]));
        EXPECT_NEAR(da, db, 0.05f + 0.01f * da) << i;
    }
}

}  // namespace
