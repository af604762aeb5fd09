#pragma once
// What the engine face point generator tests read off a mesh: a vertex's
// drawn and sampled places, how far it is drawn from where it samples, the
// set of vertices that deform, and a point comparison with a message.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"

namespace face_point_checks {

using VQE::BasicMeshVertex;
using VQE::Point2f_;

inline Point2f_ pos(const BasicMeshVertex& v) { return {v.x, v.y}; }
inline Point2f_ tex(const BasicMeshVertex& v) { return {v.u, v.v}; }
inline Point2f_ shift(const BasicMeshVertex& v) { return pos(v) - tex(v); }

inline std::set<int> deformed(const std::vector<BasicMeshVertex>& m, float tol = 1e-4f) {
    std::set<int> out;
    for (int i = 0; i < static_cast<int>(m.size()); ++i)
        if (VQE::distance(pos(m[i]), tex(m[i])) > tol) out.insert(i);
    return out;
}

inline void expectNear(Point2f_ a, Point2f_ b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// The face frame of a landmark array with the profile's direction.
inline Point2f_ frameH(const std::vector<Point2f_>& f) { return (f[77] - f[74]) / 4.f; }
inline Point2f_ frameN(const std::vector<Point2f_>& f, float direction) {
    return direction * Point2f_{frameH(f).y, -frameH(f).x};
}

}  // namespace face_point_checks
