#pragma once
// Faces and mesh geometry the face-mesh generator tests share: landmark
// arrays of the synthetic and the photographed face, the similarity the
// follow-the-face tests apply, the drawn points of a mesh, twice a
// triangle's signed area and the convex hull of a point set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"

namespace face_mesh_test {

using VQE::BasicMeshVertex;
using VQE::Point2f_;

inline std::vector<Point2f_> toPoints(const VQE::FixedFace& f) {
    std::vector<Point2f_> out;
    for (const auto& p : f.points) out.push_back({p.x, p.y});
    return out;
}

inline std::vector<Point2f_> syntheticFace(float eyeDistance = 200.f, float cx = 360.f, float cy = 560.f,
                                           float roll = 0.f) {
    return toPoints(VQE::FixedFaceSource::syntheticFace(720, 1280, eyeDistance, VRC::Vec2(cx, cy), roll));
}

// The 106 landmarks of the astronaut photo (512 x 512).
inline std::string astronautFaceFile() {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json";
}

inline std::vector<Point2f_> astronautFace() {
    VQE::FixedFace f;
    EXPECT_TRUE(VQE::FixedFaceSource::loadFaceFile(astronautFaceFile(), f));
    return toPoints(f);
}

// A turn by 30 degrees, a scale by 2 and a shift by (40, -60).
inline Point2f_ turnScaleShift(Point2f_ q) {
    const float a = 30.f * 3.14159265f / 180.f, s = 2.f;
    const Point2f_ shift{40.f, -60.f};
    return Point2f_{s * (std::cos(a) * q.x - std::sin(a) * q.y), s * (std::sin(a) * q.x + std::cos(a) * q.y)} + shift;
}

inline std::vector<Point2f_> turnScaleShift(const std::vector<Point2f_>& points) {
    std::vector<Point2f_> moved;
    for (const Point2f_& q : points) moved.push_back(turnScaleShift(q));
    return moved;
}

inline std::vector<Point2f_> drawnPoints(const std::vector<BasicMeshVertex>& v) {
    std::vector<Point2f_> out;
    for (const auto& x : v) out.push_back({x.x, x.y});
    return out;
}

inline double area2(const std::vector<Point2f_>& p, int a, int b, int c) {
    return (double(p[b].x) - p[a].x) * (double(p[c].y) - p[a].y) - (double(p[b].y) - p[a].y) * (double(p[c].x) - p[a].x);
}

// Twice the area of the convex hull (monotone chain) and its vertex count.
inline std::pair<double, int> hull(const std::vector<Point2f_>& pts) {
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

}  // namespace face_mesh_test
