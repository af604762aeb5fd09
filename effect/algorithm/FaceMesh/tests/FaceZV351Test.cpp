#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV295.h"
#include "effect/algorithm/FaceMesh/FaceZV351.h"
#include "effect/algorithm/FaceMesh/tests/FaceMeshTestSupport.h"

using VQE::FaceZV106;
using VQE::FaceZV295;
using VQE::FaceZV351;
using VRC::Vec2;
using VRC::Vec3;

namespace {

// Extra points that differ visibly from the converted ones.
void fillExtra(AIFaceInfoExtra& x, float shift) {
    x.eye_count = x.eyebrow_count = x.lips_count = 1;
    for (int k = 0; k < 22; ++k) {
        x.eye_left[k] = {shift + k, 1.0f + k};
        x.eye_right[k] = {shift + 50 + k, 2.0f + k};
    }
    for (int k = 0; k < 13; ++k) {
        x.eyebrow_left[k] = {shift + 3 * k, 5};
        x.eyebrow_right[k] = {shift + 3 * k, 6};
    }
    for (int k = 0; k < 64; ++k) x.lips[k] = {shift + k, 90.0f + k};
}

std::vector<Vec2> landmarks(const AIFaceInfoBase& f) {
    std::vector<Vec2> p;
    for (int i = 0; i < 106; ++i) p.emplace_back(f.points_array[i].x, f.points_array[i].y);
    return p;
}

}  // namespace

TEST(FaceZV351, FaceWithExtraPointsUsesThem) {
    auto info = std::make_unique<AIFaceInfo>();
    info->face_count = 1;
    info->base_infos[0] = facemesh_test::standardFace(10, 10, 300);
    fillExtra(info->extra_infos[0], 7);
    FaceZV351 mesh;
    EXPECT_TRUE(mesh.isValid(*info));
    mesh.buildFaceMesh(*info);
    const std::vector<Vec3>& v = mesh.getMeshVertex();
    ASSERT_EQ(v.size(), 339u);
    EXPECT_EQ(mesh.getMeshUV(0).size(), 339u);
    EXPECT_EQ(mesh.getMeshIndices(0).size(), 1944u);
    EXPECT_EQ(mesh.getEyebrows().size(), 26u);
    const AIFaceInfoExtra& x = info->extra_infos[0];
    for (int k = 0; k < 22; ++k) {
        EXPECT_EQ(v[static_cast<size_t>(46 + k)].x, x.eye_left[k].x);
        EXPECT_EQ(v[static_cast<size_t>(68 + k)].y, x.eye_right[k].y);
    }
    for (int k = 0; k < 64; ++k) EXPECT_EQ(v[static_cast<size_t>(90 + k)].y, x.lips[k].y);
    EXPECT_EQ(mesh.getEyebrows()[13].y, 6);
    for (const Vec3& p : v) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    info->face_count = 0;
    mesh.buildFaceMesh(*info);
    EXPECT_FALSE(mesh.isValid(*info));
    EXPECT_TRUE(mesh.getMeshVertex().empty());
    EXPECT_TRUE(mesh.getEyebrows().empty());
}

TEST(FaceZV351, MissingExtraPointsTakeTheLandmarkPathForAllFaces) {
    auto info = std::make_unique<AIFaceInfo>();
    info->base_infos[0] = facemesh_test::standardFace(10, 10, 300);
    info->base_infos[1] = facemesh_test::standardFace(400, 10, 300);
    fillExtra(info->extra_infos[0], 7);
    struct Case {
        int faces;
        bool secondHasExtra;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}}) {
        info->face_count = c.faces;
        if (c.faces == 1) info->extra_infos[0].eye_count = 0;  // one face, counts 0
        else fillExtra(info->extra_infos[0], 7);               // second face lacks them
        FaceZV351 mesh;
        EXPECT_FALSE(mesh.isValid(*info));
        mesh.buildFaceMesh(*info);
        ASSERT_EQ(mesh.getMeshVertex().size(), 339u * static_cast<size_t>(c.faces));
        for (int f = 0; f < c.faces; ++f) {
            const Vec3* v = mesh.getMeshVertex().data() + 339 * f;
            const std::vector<Vec2> lm = landmarks(info->base_infos[f]);
            std::vector<Vec2> eyes(44), lips(64);
            mesh.cvtEye106to240(lm, eyes);
            mesh.cvtMouth106to240(lm, lips);
            EXPECT_FLOAT_EQ(v[46].x, eyes[0].x) << f;
            EXPECT_FLOAT_EQ(v[89].y, eyes[43].y) << f;
            EXPECT_FLOAT_EQ(v[150].x, lips[60].x) << f;
            EXPECT_FLOAT_EQ(v[33].x, lm[43].x) << f;  // the nose stays the landmarks
            EXPECT_FLOAT_EQ(v[45].y, lm[83].y) << f;
        }
    }
}

TEST(FaceZV351, EyeOpennessPerEye) {
    // An eye 100 wide with its lids `gap` apart at 5/6 and 16/17.
    const auto eye = [](float gap) {
        std::array<Vec3, 22> e{};
        for (int j = 0; j <= 11; ++j) e[static_cast<size_t>(j)] = Vec3(100.0f * j / 11, -gap / 2, 0);
        for (int j = 12; j < 22; ++j) e[static_cast<size_t>(j)] = Vec3(100.0f * (22 - j) / 11, gap / 2, 0);
        e[0] = Vec3(0, 0, 0);
        e[11] = Vec3(100, 0, 0);
        return e;
    };
    EXPECT_FLOAT_EQ(FaceZV351::eyeOpenness(eye(0).data()), 0.0f);
    EXPECT_FLOAT_EQ(FaceZV351::eyeOpenness(eye(30).data()), 0.3f);
    EXPECT_FLOAT_EQ(FaceZV351::eyeOpenness(eye(80).data()), 0.4f);
    // A collapsed eye gives finite measures.
    std::array<Vec3, 22> dot{};
    EXPECT_EQ(FaceZV351::eyeOpenness(dot.data()), 0.0f);
    EXPECT_TRUE(std::isfinite(FaceZV351::eyeRatio(dot.data())));

    // In a mesh, each eye's detail follows its own openness: closing one eye
    // moves only that eye's detail points.
    auto info = std::make_unique<AIFaceInfo>();
    info->face_count = 1;
    info->base_infos[0] = facemesh_test::standardFace(0, 0, 300);
    fillExtra(info->extra_infos[0], 0);
    const auto open = eye(30), shut = eye(0);
    for (int k = 0; k < 22; ++k) {
        info->extra_infos[0].eye_left[k] = {open[static_cast<size_t>(k)].x + 60, open[static_cast<size_t>(k)].y + 120};
        info->extra_infos[0].eye_right[k] = {open[static_cast<size_t>(k)].x + 180, open[static_cast<size_t>(k)].y + 120};
    }
    FaceZV351 a;
    a.buildFaceMesh(*info);
    for (int k = 0; k < 22; ++k)
        info->extra_infos[0].eye_right[k] = {shut[static_cast<size_t>(k)].x + 180, shut[static_cast<size_t>(k)].y + 120};
    FaceZV351 b;
    b.buildFaceMesh(*info);
    EXPECT_EQ(a.getMeshVertex()[240].y, b.getMeshVertex()[240].y);     // first eye's detail unchanged
    EXPECT_NE(a.getMeshVertex()[286 + 7].y, b.getMeshVertex()[286 + 7].y);  // second eye's moved
}

TEST(FaceZV351, TextureTableAndTriangles) {
    const std::vector<Vec2>& t = FaceZV351::stdFaceTexUV351();
    ASSERT_EQ(t.size(), 339u);
    const std::vector<Vec2>& f = FaceZV295::stdFace240();
    EXPECT_EQ(t[0], f[0]);
    EXPECT_EQ(t[33], f[43]);
    EXPECT_EQ(t[42], f[80]);
    EXPECT_EQ(t[46], f[106]);
    EXPECT_EQ(t[90], f[176]);
    EXPECT_EQ(t[153], f[239]);
    // The derived entries follow the mesh's own rules with the 0.75 forehead.
    std::vector<Vec3> v;
    for (const Vec2& p : t) v.emplace_back(p);
    std::vector<Vec3> brows;
    for (int i = 150; i < 176; ++i) brows.emplace_back(f[static_cast<size_t>(i)]);
    FaceZV351::deriveVertices(v.data(), brows.data(), brows.data() + 13, 0.75f);
    for (size_t i = 154; i < 339; ++i) {
        EXPECT_NEAR(v[i].x, t[i].x, 1e-5f) << i;  // the data keeps 6 decimals
        EXPECT_NEAR(v[i].y, t[i].y, 1e-5f) << i;
    }

    const std::vector<uint16_t>& idx = FaceZV351::face351Indices();
    ASSERT_EQ(idx.size(), 1944u);
    std::set<int> ring;
    for (int i = 176; i <= 203; ++i) ring.insert(i);
    facemesh_test::expectTriangulation(t, idx, ring);
    const std::set<int> used(idx.begin(), idx.end());
    EXPECT_EQ(used.size(), 339u);
    const int first[9] = {82, 232, 83, 232, 82, 75, 0, 176, 164};
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(idx[k], first[k]);
    EXPECT_EQ(idx[1941], 337);
    EXPECT_EQ(idx[1942], 34);
    EXPECT_EQ(idx[1943], 338);
}
