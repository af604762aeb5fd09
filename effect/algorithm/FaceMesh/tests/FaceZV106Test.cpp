#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FaceMesh/tests/FaceMeshTestSupport.h"

using VQE::FacePointOperation;
using VQE::FaceZV106;
using VRC::Vec2;
using VRC::Vec3;

namespace {

std::unique_ptr<AIFaceInfo> twoFaces() {
    auto info = std::make_unique<AIFaceInfo>();
    info->base_infos[0] = facemesh_test::standardFace(0, 0, 200);
    info->base_infos[1] = facemesh_test::standardFace(1000, 600, 300);
    info->face_count = 2;
    return info;
}

std::vector<Vec2> landmarks(const AIFaceInfoBase& f) {
    std::vector<Vec2> p;
    for (int i = 0; i < 106; ++i) p.emplace_back(f.points_array[i].x, f.points_array[i].y);
    return p;
}

}  // namespace

TEST(FaceZV106, TwoFacesPackOneAfterAnother) {
    auto info = twoFaces();
    FaceZV106 mesh;
    EXPECT_TRUE(mesh.isValid(*info));
    mesh.buildFaceMesh(*info);
    ASSERT_EQ(mesh.getMeshVertex().size(), 290u);
    ASSERT_EQ(mesh.getMeshUV(0).size(), 290u);
    ASSERT_EQ(mesh.getMeshIndices(0).size(), 1536u);
    const std::vector<Vec2>& table = FaceZV106::stdFaceTexUV106();
    for (size_t i = 0; i < 145; ++i) {
        EXPECT_EQ(mesh.getMeshUV(0)[i].x, table[i].x);
        EXPECT_EQ(mesh.getMeshUV(0)[145 + i].y, table[i].y);
    }
    for (size_t i = 0; i < 768; ++i)
        EXPECT_EQ(mesh.getMeshIndices(0)[768 + i], mesh.getMeshIndices(0)[i] + 145);
    for (size_t j = 0; j < 106; ++j) {
        EXPECT_EQ(mesh.getMeshVertex()[145 + j].x, info->base_infos[1].points_array[j].x);
        EXPECT_EQ(mesh.getMeshVertex()[j].z, 0.0f);
    }

    info->face_count = 0;
    mesh.buildFaceMesh(*info);
    EXPECT_FALSE(mesh.isValid(*info));
    EXPECT_TRUE(mesh.getMeshVertex().empty());
    EXPECT_TRUE(mesh.getMeshUV(0).empty());
    EXPECT_TRUE(mesh.getMeshIndices(0).empty());
}

TEST(FaceZV106, EachFaceRingsFollowItsOwnNose) {
    auto info = twoFaces();
    FaceZV106 mesh;
    mesh.buildFaceMesh(*info);
    const std::vector<Vec3>& v = mesh.getMeshVertex();
    for (size_t face = 0; face < 2; ++face) {
        const Vec3* f = v.data() + 145 * face;
        const Vec3 nose = f[43];
        for (int m = 0; m <= 10; ++m) {
            EXPECT_NEAR(f[134 + m].x, f[106 + m].x + 0.4f * (f[106 + m].x - nose.x), 1e-3f);
            EXPECT_NEAR(f[134 + m].y, f[106 + m].y + 0.4f * (f[106 + m].y - nose.y), 1e-3f);
        }
        const Vec3 o = FacePointOperation::midPoint(f[74], f[0]);
        const Vec3 p = FacePointOperation::midPoint(f[77], f[32]);
        const Vec3 top = FacePointOperation::pointAsAxis(o, p, 0.5f, -0.85f);
        EXPECT_NEAR(f[111].x, top.x, 1e-3f);
        EXPECT_NEAR(f[111].y, top.y, 1e-3f);
    }
    // The second face is far away: its rings surround it, not the first face.
    EXPECT_GT(v[145 + 134].x, 900.0f);
    EXPECT_GT(v[145 + 117].y, 500.0f);
}

TEST(FaceZV106, BadFaceCountsGiveNoMesh) {
    auto info = twoFaces();
    FaceZV106 mesh;
    for (int count : {-1, 11, 1 << 30}) {
        mesh.buildFaceMesh(*info);
        info->face_count = count;
        mesh.buildFaceMesh(*info);
        EXPECT_TRUE(mesh.getMeshVertex().empty()) << count;
        EXPECT_TRUE(mesh.getMeshIndices(0).empty()) << count;
        info->face_count = 2;
    }
    mesh.buildStdFaceTexUV(-3, FaceZV106::stdFaceTexUV106());
    EXPECT_TRUE(mesh.getMeshUV(0).empty());
}

TEST(FaceZV106, TextureTableRingsFollowTheVertexRule) {
    const std::vector<Vec2>& t = FaceZV106::stdFaceTexUV106();
    ASSERT_EQ(t.size(), 145u);
    // The rule of the live mesh with 0.75 on the forehead, on the standard face.
    AIFaceInfo info{};
    info.face_count = 1;
    info.base_infos[0] = facemesh_test::standardFace(0, 0, 1);
    FaceZV106 mesh;
    mesh.buildFaceMesh(info);
    const Vec3* v = mesh.getMeshVertex().data();
    const Vec2 o(FacePointOperation::midPoint(Vec2(v[74].x, v[74].y), Vec2(v[0].x, v[0].y)));
    const Vec2 p(FacePointOperation::midPoint(Vec2(v[77].x, v[77].y), Vec2(v[32].x, v[32].y)));
    const float sx[11] = {1.16f, 1.08f, 0.97f, 0.83f, 0.67f, 0.5f, 0.33f, 0.17f, 0.03f, -0.08f, -0.16f};
    const float sy[11] = {-0.45f, -0.62f, -0.78f, -0.9f, -0.97f, -1, -0.97f, -0.9f, -0.78f, -0.62f, -0.45f};
    for (int k = 0; k < 11; ++k) {
        const Vec2 want = FacePointOperation::pointAsAxis(o, p, sx[k], 0.75f * sy[k]);
        EXPECT_NEAR(t[static_cast<size_t>(106 + k)].x, want.x, 1e-6f);
        EXPECT_NEAR(t[static_cast<size_t>(106 + k)].y, want.y, 1e-6f);
    }
    const Vec2 c = (t[43] + t[46]) * 0.5f;
    for (size_t m = 0; m <= 16; ++m) {
        EXPECT_NEAR(t[117 + m].x, t[2 * m].x + 0.4f * (t[2 * m].x - c.x), 1e-6f);
        EXPECT_NEAR(t[117 + m].y, t[2 * m].y + 0.4f * (t[2 * m].y - c.y), 1e-6f);
    }
    for (size_t m = 0; m <= 10; ++m) {
        EXPECT_NEAR(t[134 + m].x, t[106 + m].x + 0.4f * (t[106 + m].x - t[43].x), 1e-6f);
        EXPECT_NEAR(t[134 + m].y, t[106 + m].y + 0.4f * (t[106 + m].y - t[43].y), 1e-6f);
    }
    // The table spans what the standard layout promises.
    float minU = 1, maxU = 0, minV = 1, maxV = 0;
    for (const Vec2& e : t) {
        minU = std::min(minU, e.x);
        maxU = std::max(maxU, e.x);
        minV = std::min(minV, e.y);
        maxV = std::max(maxV, e.y);
    }
    EXPECT_NEAR(minU, 0.223f, 0.002f);
    EXPECT_NEAR(maxU, 0.777f, 0.002f);
    EXPECT_NEAR(minV, 0.085f, 0.002f);
    EXPECT_NEAR(maxV, 0.809f, 0.002f);
}

TEST(FaceZV106, TriangleTableIsATriangulationOfTheStandardLayout) {
    std::set<int> ring;
    for (int i = 117; i <= 144; ++i) ring.insert(i);
    facemesh_test::expectTriangulation(FaceZV106::stdFaceTexUV106(), FaceZV106::face106Indices(), ring);
    for (uint16_t i : FaceZV106::face106Indices()) {
        EXPECT_NE(i, 104);
        EXPECT_NE(i, 105);
    }
}

TEST(FaceZV106, LandmarkConversions) {
    const AIFaceInfoBase f = facemesh_test::standardFace(50, 40, 400);
    const std::vector<Vec2> lm = landmarks(f);
    FaceZV106 mesh;
    std::vector<Vec2> lips(64);
    mesh.cvtMouth106to240(lm, lips);
    EXPECT_EQ(lips[60], lm[84]);
    EXPECT_EQ(lips[61], lm[90]);
    EXPECT_EQ(lips[62], lm[96]);
    EXPECT_EQ(lips[63], lm[100]);
    // Landmarks 85..89 are samples 3, 6, 8, 10, 13 of the outer upper curve.
    EXPECT_EQ(lips[2], lm[85]);
    EXPECT_EQ(lips[7], lm[87]);

    std::vector<Vec2> eyes(50, Vec2(-7, -7));
    mesh.cvtEye106to240(lm, eyes);
    EXPECT_EQ(eyes[0], lm[52]);    // first eye starts at its outer corner
    EXPECT_NEAR(eyes[11].x, lm[55].x, 1e-3f);  // and returns from the inner corner
    EXPECT_EQ(eyes[22], lm[61]);
    EXPECT_EQ(eyes[33], lm[58]);
    EXPECT_EQ(eyes[44], Vec2(-7, -7));  // entries past 43 are left alone

    std::vector<Vec2> brows(26);
    mesh.cvtBrow106to240(lm, brows);
    EXPECT_EQ(brows[0], lm[33]);
    EXPECT_EQ(brows[3], lm[35]);
    EXPECT_EQ(brows[6], lm[37]);
    EXPECT_EQ(brows[9], lm[65]);
    EXPECT_EQ(brows[13], lm[42]);
    EXPECT_EQ(brows[25], lm[68]);

    // Too few landmarks: the output stays as it was.
    std::vector<Vec2> untouched(64, Vec2(1, 2));
    mesh.cvtMouth106to240(std::vector<Vec2>(20), untouched);
    EXPECT_EQ(untouched[0], Vec2(1, 2));
}
