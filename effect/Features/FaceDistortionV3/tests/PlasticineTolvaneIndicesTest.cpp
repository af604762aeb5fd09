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
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace {

using VQE::Point2f_;
using LustrinEngine::Plasticine_tolvane_Indices;

std::vector<Point2f_> restMesh(const VQE::FixedFace& face, int w, int h) {
    std::vector<Point2f_> lm;
    for (const auto& p : face.points) lm.push_back({p.x, p.y});
    VQE::facepoints gen;
    gen.setOrganParameter(VQE::Lmfiveorgan_st(), 2);
    std::vector<VQE::BasicMeshVertex> v(VQE::facepoints::kVertexCount);
    gen.computeMeshVertex_SDK(lm.data(), nullptr, 0, 0.f, v.data(), w, h);
    std::vector<Point2f_> out;
    for (const auto& x : v) out.push_back({x.x, x.y});
    return out;
}

double area2(const std::vector<Point2f_>& p, int a, int b, int c) {
    return (double(p[b].x) - p[a].x) * (double(p[c].y) - p[a].y) - (double(p[b].y) - p[a].y) * (double(p[c].x) - p[a].x);
}

// Twice the area of the convex hull (monotone chain) and its vertex count.
std::pair<double, int> hull(const std::vector<Point2f_>& pts) {
    std::vector<Point2f_> p(pts);
    std::sort(p.begin(), p.end(), [](Point2f_ a, Point2f_ b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point2f_> h(2 * p.size());
    size_t k = 0;
    const auto cross = [](Point2f_ o, Point2f_ a, Point2f_ b) {
        return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
    };
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    double a = 0;
    for (size_t i = 0; i < h.size(); ++i) {
        const Point2f_ q = h[i], r = h[(i + 1) % h.size()];
        a += double(q.x) * r.y - double(r.x) * q.y;
    }
    return {std::fabs(a), static_cast<int>(h.size())};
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
    ASSERT_TRUE(VQE::FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", photo));
    const std::vector<Point2f_> a = restMesh(kReference, 720, 1280);
    const std::vector<Point2f_> b = restMesh(photo, 512, 512);
    const auto& t = Plasticine_tolvane_Indices;
    int flipped = 0;
    for (size_t i = 6; i < t.size(); i += 3)
        if ((area2(a, t[i], t[i + 1], t[i + 2]) > 0) != (area2(b, t[i], t[i + 1], t[i + 2]) > 0)) ++flipped;
    EXPECT_EQ(flipped, 0);
}

}  // namespace
