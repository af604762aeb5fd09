// The committed triangle tables of the Pomel and dense face meshes on their
// rest layouts: sizes, the rows the Pomel mesh must hold, every vertex used,
// no degenerate triangle, and triangles that tile the hull without overlap
// (their areas sum to the hull's).  The centroid triples name only points
// made before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "effect/Features/FaceDistortionPomel/PomelFaceMeshIndices.h"
#include "effect/Features/FaceDistortionPomel/PomelFacePoints.h"
#include "effect/Features/FaceDistortionV6/DeformationV6.h"
#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"
#include "effect/Features/FaceDistortionV3/tests/FaceMeshTestFaces.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace {

using VQE::Point2f_;

std::vector<Point2f_> restLandmarks(float sx = 1.f, float sy = 1.f) {
    const VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(360.f, 560.f));
    std::vector<Point2f_> out;
    for (const auto& p : face.points) out.push_back({p.x * sx, p.y * sy});
    return out;
}

double cross(Point2f_ o, Point2f_ a, Point2f_ b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// The convex hull's area (the shared hull gives twice the area).
double hullArea(const std::vector<Point2f_>& p) { return face_mesh_test::hull(p).first / 2; }

void expectTiles(const std::vector<Point2f_>& pts, const std::vector<uint16_t>& idx, const char* name) {
    ASSERT_EQ(idx.size() % 3, 0u) << name;
    std::set<int> used;
    double sum = 0;
    for (size_t t = 0; t < idx.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(idx[t + k], pts.size()) << name;
            used.insert(idx[t + k]);
        }
        const double a = std::fabs(cross(pts[idx[t]], pts[idx[t + 1]], pts[idx[t + 2]])) / 2;
        EXPECT_GT(a, 1e-3) << name << " triangle " << t / 3 << " is degenerate";
        sum += a;
    }
    EXPECT_EQ(used.size(), pts.size()) << name << ": every vertex in a triangle";
    // Overlapping or flipped triangles would cover more than the hull.
    EXPECT_NEAR(sum, hullArea(pts), 1e-4 * hullArea(pts)) << name;
}

TEST(FaceMeshTables, PomelMeshTilesItsRestLayout) {
    const auto landmarks = restLandmarks();
    VQE::namespace_pomel::facepoints gen;
    gen.setOrganParameter(VQE::namespace_pomel::Lmfiveorgan(), 2);
    std::vector<VQE::BasicMeshVertex> v(VQE::namespace_pomel::facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(landmarks.data(), nullptr, 0, v.data(), 0.f, 720, 1280);
    std::vector<Point2f_> pts;
    for (const auto& q : v) pts.push_back({q.x, q.y});
    const std::vector<uint16_t>& idx = VQE::namespace_pomel::faceMeshIndices;
    expectTiles(pts, idx, "pomel");
    const std::vector<std::array<int, 3>> first = {
        {192, 155, 263}, {263, 155, 187}, {191, 192, 262}, {262, 192, 263}, {262, 263, 186}};
    for (size_t t = 0; t < first.size(); ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(idx[3 * t + k], first[t][k]) << t;
    const size_t n = idx.size();
    const int last[6] = {321, 344, 350, 354, 118, 365};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(idx[n - 6 + k], last[k]) << k;
}

TEST(FaceMeshTables, DenseMeshTriplesAndTriangles) {
    namespace old = VQE::namespace_pomelold;
    const std::vector<uint16_t>& inner = LustrinEngine::indices_inner;
    ASSERT_EQ(inner.size(), 3u * 1245u);
    for (size_t t = 0; t < 1245; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_LT(inner[3 * t + k], 209u + t) << t;
    const auto landmarks = restLandmarks(1.f / 720.f, 1.f / 1280.f);
    std::vector<Point2f_> mesh(old::kMeshPoints);
    old::lm_compute_interpolation_points(landmarks.data(), mesh.data(), 0.f);
    std::vector<Point2f_> pixels;
    for (const Point2f_& q : mesh) pixels.push_back({q.x * 720.f, q.y * 1280.f});
    expectTiles(pixels, LustrinEngine::s_faceDeformationIndex, "dense");
}

}  // namespace
