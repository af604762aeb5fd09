#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "effect/algorithm/FaceMesh/FaceZV295.h"
#include "effect/algorithm/FaceMesh/tests/FaceMeshTestSupport.h"

using VQE::FacePointOperation;
using VQE::FaceZV106;
using VQE::FaceZV295;
using VRC::Vec2;

namespace {

std::vector<float> landmarkFloats(float x, float y, float size) {
    const AIFaceInfoBase f = facemesh_test::standardFace(x, y, size);
    std::vector<float> out;
    for (int i = 0; i < 106; ++i) {
        out.push_back(f.points_array[i].x);
        out.push_back(f.points_array[i].y);
    }
    return out;
}

}  // namespace

TEST(FaceZV295, TwoLandmarkSetsGiveTwoMeshes) {
    FaceZV295 mesh;
    mesh.buildFaceMesh106p({});
    EXPECT_TRUE(mesh.getMeshVertex().empty());
    mesh.buildFaceMesh106p({landmarkFloats(0, 0, 100), landmarkFloats(500, 300, 200)});
    ASSERT_EQ(mesh.getMeshVertex().size(), 590u);
    EXPECT_FLOAT_EQ(mesh.getMeshVertex()[295].x, 500 + FaceZV106::stdFace106()[0].x * 200);
    EXPECT_FLOAT_EQ(mesh.getMeshVertex()[295 + 33].y, 300 + FaceZV106::stdFace106()[43].y * 200);

    const std::vector<VRC::Vec3>& uv = mesh.getMeshUV(2);
    ASSERT_EQ(uv.size(), 590u);
    for (size_t i = 0; i < 295; ++i) EXPECT_EQ(uv[295 + i].x, mesh.getStdUV()[i].x);
    const std::vector<int32_t> indices = mesh.getMeshIndices(2);
    ASSERT_EQ(indices.size(), 3312u);
    for (size_t i = 0; i < 1656; ++i) EXPECT_EQ(indices[1656 + i], indices[i] + 295);
    EXPECT_TRUE(mesh.getMeshUV(-1).empty());
    EXPECT_TRUE(mesh.getMeshIndices(-1).empty());

    // The face record path builds nothing and keeps what is there.
    mesh.buildFaceMesh106p({landmarkFloats(0, 0, 100)});
    mesh.getMeshUV(1);
    AIFaceInfo info{};
    info.face_count = 1;
    mesh.buildFaceMesh(info);
    EXPECT_EQ(mesh.getMeshVertex().size(), 295u);
    EXPECT_EQ(mesh.getMeshUV(1).size(), 295u);

    // A short landmark array is skipped, not read past its end.
    mesh.buildFaceMesh106p({std::vector<float>(10, 1.0f), landmarkFloats(0, 0, 100)});
    EXPECT_EQ(mesh.getMeshVertex().size(), 295u);
}

TEST(FaceZV295, StandardCoordinatesEndWithTheEyeCentroids) {
    FaceZV295 mesh;
    const std::vector<Vec2>& std = mesh.getStdUV();
    ASSERT_EQ(std.size(), 295u);
    const std::vector<Vec2>& f = FaceZV295::stdFace240();
    const Vec2 c1 = FacePointOperation::centroid(std::vector<Vec2>(f.begin() + 106, f.begin() + 128));
    const Vec2 c2 = FacePointOperation::centroid(std::vector<Vec2>(f.begin() + 128, f.begin() + 150));
    EXPECT_EQ(std[293], c1);
    EXPECT_EQ(std[294], c2);
    EXPECT_EQ(std[46], f[106]);
    EXPECT_EQ(std[33], f[43]);
}

TEST(FaceZV295, StandardFaceTable) {
    const std::vector<Vec2>& f = FaceZV295::stdFace240();
    ASSERT_EQ(f.size(), 240u);
    for (int i = 0; i < 106; ++i) EXPECT_NEAR(f[static_cast<size_t>(i)].x, FaceZV106::stdFace106()[i].x, 1e-6f);
    const struct {
        size_t row;
        float u, v;
    } rows[] = {{106, 0.366597f, 0.404028f}, {128, 0.633403f, 0.404028f}, {150, 0.331655f, 0.354725f},
                {163, 0.668345f, 0.354725f}, {176, 0.434929f, 0.590082f}, {236, 0.426186f, 0.593516f},
                {237, 0.573814f, 0.593516f}};
    for (const auto& r : rows) {
        EXPECT_FLOAT_EQ(f[r.row].x, r.u) << r.row;
        EXPECT_FLOAT_EQ(f[r.row].y, r.v) << r.row;
    }
    // The other rows are the conversions of the standard face.
    FaceZV106 conv;
    std::vector<Vec2> s106(FaceZV106::stdFace106(), FaceZV106::stdFace106() + 106);
    std::vector<Vec2> lips(64);
    conv.cvtMouth106to240(s106, lips);
    EXPECT_NEAR(f[176].x, lips[0].x, 1e-3f);
    EXPECT_NEAR(f[200].x, lips[24].x, 1e-5f);
}

TEST(FaceZV295, TriangleTableIsATriangulationOfTheStandardLayout) {
    FaceZV295 mesh;
    const std::vector<uint16_t>& t = FaceZV295::face240Indices();
    ASSERT_EQ(t.size(), 1656u);
    std::set<int> ring;
    for (int i = 204; i <= 231; ++i) ring.insert(i);
    facemesh_test::expectTriangulation(mesh.getStdUV(), t, ring);
    for (uint16_t i : t) {
        EXPECT_TRUE(i != 176 && i != 177 && i != 293 && i != 294) << i;
    }
    const std::vector<std::array<int, 3>> quoted = {{98, 92, 93}, {92, 98, 97}, {0, 204, 190}};
    for (size_t k = 0; k < quoted.size(); ++k)
        for (size_t j = 0; j < 3; ++j) EXPECT_EQ(t[3 * k + j], quoted[k][j]);
    EXPECT_EQ(t[1653], 278);
    EXPECT_EQ(t[1654], 292);
    EXPECT_EQ(t[1655], 285);
}
