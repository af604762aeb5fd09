// The Tolvane profile's triangle table over the rest mesh it was made from
// and over the photo's face: counts, the fixed rows, the six vertices left
// out, coverage and orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/TolvaneFacepoints.h"
#include "effect/Features/FaceDistortionV3/TolvaneProfileIndices.h"
#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace {

using VQE::Point2f_;
using face_mesh_test::area2;
using face_mesh_test::astronautFaceFile;
using face_mesh_test::drawnPoints;
using face_mesh_test::hull;
using face_mesh_test::toPoints;
using VQE::namespace_tolvane_new::facepoints;
using VQE::namespace_tolvane_new::TolvaneMeshIndices;

std::vector<Point2f_> restMesh(const VQE::FixedFace& face, int w, int h, float yaw = 0.f) {
    const std::vector<Point2f_> lm = toPoints(face);
    facepoints gen;
    gen.setOrganParameter(VQE::namespace_tolvane_new::Lmfiveorgan_st(), 2, 1, 1);
    std::vector<VQE::BasicMeshVertex> v(facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(lm.data(), nullptr, 0, yaw, v.data(), w, h, 0.f);
    return drawnPoints(v);
}

const VQE::FixedFace kReference = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(360.f, 560.f));

TEST(TolvaneProfileIndices, TriangulatesTheUsedVerticesWithTheFixedRowsFirst) {
    const auto& t = TolvaneMeshIndices;
    ASSERT_EQ(t.size(), 1785u);
    const std::vector<uint16_t> rows = {253, 229, 264, 240, 263, 252, 91, 92, 11, 52, 227, 51};
    EXPECT_EQ(std::vector<uint16_t>(t.begin(), t.begin() + 12), rows);
    std::set<int> used(t.begin(), t.end());
    EXPECT_EQ(used.size(), 305u);
    EXPECT_LT(*used.rbegin(), facepoints::kVertexCount);
    std::vector<int> unused;
    for (int i = 0; i < facepoints::kVertexCount; ++i)
        if (!used.count(i)) unused.push_back(i);
    EXPECT_EQ(unused, facepoints::unusedVertices());

    // Over the 305 used vertices of the rest mesh: the hull is the 13 far
    // points and the triangles tile it without gaps or overlaps.
    const std::vector<Point2f_> mesh = restMesh(kReference, 720, 1280);
    std::vector<Point2f_> usedPoints;
    for (int i : used) usedPoints.push_back(mesh[static_cast<size_t>(i)]);
    const auto [hullArea, h] = hull(usedPoints);
    EXPECT_EQ(h, 13);
    double sum = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
        const double a = area2(mesh, t[i], t[i + 1], t[i + 2]);
        EXPECT_GT(std::fabs(a), 1e-6) << "degenerate triangle at " << i;
        sum += std::fabs(a);
    }
    EXPECT_NEAR(sum, hullArea, hullArea * 1e-6);
}

TEST(TolvaneProfileIndices, NoTriangleFlipsOnThePhotosFaceOrASlightlyTurnedFace) {
    VQE::FixedFace photo;
    ASSERT_TRUE(VQE::FixedFaceSource::loadFaceFile(astronautFaceFile(), photo));
    const std::vector<Point2f_> a = restMesh(kReference, 720, 1280);
    const std::vector<std::vector<Point2f_>> others = {restMesh(photo, 512, 512),
                                                       restMesh(VQE::FixedFaceSource::syntheticFace(
                                                                    720, 1280, 120.f, VRC::Vec2(300.f, 800.f), 20.f),
                                                                720, 1280, 10.f)};
    const auto& t = TolvaneMeshIndices;
    for (const auto& b : others) {
        int flipped = 0;
        for (size_t i = 0; i < t.size(); i += 3)
            if ((area2(a, t[i], t[i + 1], t[i + 2]) > 0) != (area2(b, t[i], t[i + 1], t[i + 2]) > 0)) ++flipped;
        EXPECT_EQ(flipped, 0);
    }
}

TEST(TolvaneProfileIndices, TheFilterPutsTheFrameQuadFirst) {
    const auto& v = VQE::FaceDistortionV3Filter::tolvaneIndices();
    ASSERT_EQ(v.size(), static_cast<size_t>(VQE::FaceDistortionV3Filter::kTolvaneIndexCount));
    EXPECT_EQ(std::vector<uint16_t>(v.begin(), v.begin() + 6), (std::vector<uint16_t>{311, 312, 313, 314, 313, 312}));
    EXPECT_TRUE(std::equal(v.begin() + 6, v.end(), TolvaneMeshIndices.begin()));
}

}  // namespace
