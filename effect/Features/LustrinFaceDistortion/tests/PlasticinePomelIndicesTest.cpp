// The pomel generator's triangle table over the rest mesh it was made from
// and over the demo photo's face: count, the fixed rows, every vertex used,
// coverage and orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"
#include "effect/Features/LustrinFaceDistortion/PlasticinePomelIndices.h"

namespace {

using face_mesh_test::area2;
using face_mesh_test::drawnPoints;
using face_mesh_test::hull;
using LustrinEngine::Plasticine_pomel_Indices;
using LustrinEngine::namespace_pomel::facepoints;
using VQE::Point2f_;

std::vector<Point2f_> restMesh(const std::vector<Point2f_>& lm, float w, float h) {
    LustrinEngine::namespace_pomel::Lmfiveorgan organs;
    organs.setAllToValue(0.f);
    facepoints gen;
    gen.setOrganParameter(organs, LustrinEngine::namespace_pomel::LEYE_ONE);
    std::vector<VQE::BasicMeshVertex> v(facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(lm.data(), nullptr, 0, 0.f, v.data(), w, h);
    return drawnPoints(v);
}

TEST(PlasticinePomelIndices, TriangulatesTheRestMeshWithTheFixedRowsFirst) {
    const auto& t = Plasticine_pomel_Indices;
    const std::vector<Point2f_> mesh = restMesh(face_mesh_test::syntheticFace(), 720.f, 1280.f);
    const auto [hullArea, h] = hull(mesh);
    EXPECT_EQ(h, 13);  // the border points
    ASSERT_EQ(t.size(), 1761u);
    const std::vector<uint16_t> rows = {300, 301, 302, 300, 303, 302, 40, 0,  78,  0,  40, 1,
                                        38,  80,  118, 80,  38,  81};
    EXPECT_EQ(std::vector<uint16_t>(t.begin(), t.begin() + 18), rows);
    std::set<int> used;
    double sum = 0;
    int positive = 0;
    for (size_t i = 6; i < t.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(t[i + static_cast<size_t>(k)], 300);
            used.insert(t[i + static_cast<size_t>(k)]);
        }
        const double a = area2(mesh, t[i], t[i + 1], t[i + 2]);
        EXPECT_GT(std::fabs(a), 1e-6) << "degenerate triangle at " << i;
        positive += a > 0;
        sum += std::fabs(a);
    }
    EXPECT_EQ(used.size(), 300u);
    // One orientation throughout: no triangle is flipped.
    EXPECT_TRUE(positive == 0 || positive == 585) << positive;
    EXPECT_NEAR(sum, hullArea, hullArea * 1e-6);
}

TEST(PlasticinePomelIndices, NoTriangleFlipsOnThePhotosFace) {
    const std::vector<Point2f_> a = restMesh(face_mesh_test::syntheticFace(), 720.f, 1280.f);
    const std::vector<Point2f_> b = restMesh(face_mesh_test::astronautFace(), 512.f, 512.f);
    const auto& t = Plasticine_pomel_Indices;
    int flipped = 0;
    for (size_t i = 6; i < t.size(); i += 3)
        if ((area2(a, t[i], t[i + 1], t[i + 2]) > 0) != (area2(b, t[i], t[i + 1], t[i + 2]) > 0)) ++flipped;
    EXPECT_EQ(flipped, 0);
}

}  // namespace
