#pragma once
// Point operations that the deformation-mesh generators of every profile
// share: offset tables in the face frame, the eye and nose moves, and the
// standard offset tables themselves.  Internal to the face-distortion
// generators; every function works on caller-owned fixed-size arrays.

#include <cmath>
#include <cstddef>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"

namespace VQE {
namespace face_mesh_ops {

struct OffsetRow {
    float index;  // truncated to the landmark index
    float a;      // along u
    float b;      // across n
};

#include "effect/Features/FaceDistortionV3/OrganOffsetTables.inc"

inline Point2f_ mid(Point2f_ a, Point2f_ b) { return (a + b) * 0.5f; }

// X pushed away from (k > 1) or pulled toward (k < 1) the centre E.
inline Point2f_ scaleFrom(Point2f_ e, Point2f_ x, float k) { return e + k * (x - e); }

// The face frame of a 106-point array: a quarter of the eye-centre vector,
// and that vector turned a quarter (its sign set by the profile's factor).
inline Point2f_ faceU(const Point2f_* a) { return (a[77] - a[74]) / 4.f; }
inline Point2f_ faceN(Point2f_ u, float direction) { return direction * Point2f_{u.y, -u.x}; }

// Sets each row's point of `to` to `from`'s point plus k (a u + b n).
template <size_t N>
void offsetRows(const OffsetRow (&rows)[N], float k, Point2f_ u, Point2f_ n, const Point2f_* from, Point2f_* to) {
    for (const OffsetRow& r : rows) {
        const int i = static_cast<int>(r.index);
        to[i] = from[i] + k * (r.a * u + r.b * n);
    }
}

// Moves the dense eye points of each eye towards the other eye by up to
// 0.1 value D, most at the eye's centre; the distance of each point is
// measured to the centre as already moved.
void farEye(Point2f_* eye, double value);

// Turns the first eye's eight lid landmarks about T74 and the second's about
// T77, in opposite senses, pi / 12 per unit.
void rotateEyes(Point2f_* t, float rotateEye);

// cornerEye: moves the sampled eye corners along the face, then pulls the
// drawn eyes apart a little.
void cornerEye(const Point2f_* s, Point2f_* eyeS, Point2f_* eyeT, float cornerEye);

// The zoomNose (by yaw, sized from S) and moveNose moves on the drawn nose
// points.
void noseMoves(const Point2f_* s, float zoomNose, float moveNose, float yaw, Point2f_* noseT);

// zoomMouth after the guard that limits it when a mouth corner is close to
// its side of the contour: the value the zoom uses.
float guardedMouthZoom(const Point2f_* t, float zoomMouth);
// The mouth zoom with that value, on the lip landmarks of T.
void zoomMouth(Point2f_* t, float x);

}  // namespace face_mesh_ops
}  // namespace VQE
