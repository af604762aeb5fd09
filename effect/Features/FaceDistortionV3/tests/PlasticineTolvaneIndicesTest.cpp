// The standard profile's triangle table over the rest mesh it was made from
// and over the demo photo's face: counts, the fixed rows, coverage and
// orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/PlasticineTolvaneIndices.h"
#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace {

using VQE::Point2f_;
using face_mesh_test::area2;
using face_mesh_test::astronautFaceFile;
using face_mesh_test::drawnPoints;
using face_mesh_test::hull;
using face_mesh_test::toPoints;
using LustrinEngine::Plasticine_tolvane_Indices;

std::vector<Point2f_> restMesh(const VQE::FixedFace& face, int w, int h) {
    const std::vector<Point2f_> lm = toPoints(face);
    VQE::facepoints gen;
    gen.setOrganParameter(VQE::Lmfiveorgan_st(), 2);
    std::vector<VQE::BasicMeshVertex> v(VQE::facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(lm.data(), nullptr, 0, 0.f, v.data(), w, h);
    return drawnPoints(v);
}

const VQE::FixedFace kReference = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(360.f, 560.f));

TEST(PlasticineTolvaneIndices, TriangulatesTheRestMeshWithTheFixedRowsFirst) {
    const auto& t = Plasticine_tolvane_Indices;
    const std::vector<Point2f_> mesh = restMesh(kReference, 720, 1280);
    const auto [hullArea, h] = hull(mesh);
    EXPECT_EQ(h, 13);  // the far points
    ASSERT_EQ(t.size(), 6u + 3u * static_cast<size_t>(2 * 290 - 2 - h));
    EXPECT_EQ(std::vector<uint16_t>(t.begin(), t.begin() + 6), (std::vector<uint16_t>{290, 291, 292, 290, 293, 292}));
    const std::vector<uint16_t> rows = {40, 0, 78, 0, 40, 1, 0, 80, 38, 80, 0, 81};
    EXPECT_EQ(std::vector<uint16_t>(t.begin() + 6, t.begin() + 18), rows);
    std::set<int> used;
    double sum = 0;
    for (size_t i = 6; i < t.size(); i += 3) {
        ASSERT_LT(*std::max_element(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i) + 3), 290);
        for (int k = 0; k < 3; ++k) used.insert(t[i + static_cast<size_t>(k)]);
        const double a = area2(mesh, t[i], t[i + 1], t[i + 2]);
        EXPECT_GT(std::fabs(a), 1e-6) << "degenerate triangle at " << i;
        sum += std::fabs(a);
    }
    EXPECT_EQ(used.size(), 290u);
    EXPECT_NEAR(sum, hullArea, hullArea * 1e-6);
}

TEST(PlasticineTolvaneIndices, NoTriangleFlipsOnThePhotosFace) {
    VQE::FixedFace photo;
    ASSERT_TRUE(VQE::FixedFaceSource::loadFaceFile(astronautFaceFile(), photo));
    const std::vector<Point2f_> a = restMesh(kReference, 720, 1280);
    const std::vector<Point2f_> b = restMesh(photo, 512, 512);
    const auto& t = Plasticine_tolvane_Indices;
    int flipped = 0;
    for (size_t i = 6; i < t.size(); i += 3)
        if ((area2(a, t[i], t[i + 1], t[i + 2]) > 0) != (area2(b, t[i], t[i + 1], t[i + 2]) > 0)) ++flipped;
    EXPECT_EQ(flipped, 0);
}

}  // namespace
