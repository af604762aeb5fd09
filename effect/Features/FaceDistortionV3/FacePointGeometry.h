#pragma once
// The plain 2D point of the face-shape deformation code (frame pixels), its
// free arithmetic, and the two records that travel with the points: a
// control point of a package's points file and one vertex of a deformation
// mesh as the GPU reads it.
//
// Nothing here checks its input: a division by zero gives IEEE infinities or
// NaN, which callers guard against where a length can be 0.  Single
// precision throughout.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace VQE {

struct Point2f_ {
    float x;
    float y;
};
static_assert(std::is_trivial<Point2f_>::value && sizeof(Point2f_) == 8,
              "arrays of points are cleared with a plain memory clear");

inline Point2f_ operator+(Point2f_ a, Point2f_ b) { return {a.x + b.x, a.y + b.y}; }
inline Point2f_ operator-(Point2f_ a, Point2f_ b) { return {a.x - b.x, a.y - b.y}; }
inline Point2f_ operator*(Point2f_ a, float k) { return {a.x * k, a.y * k}; }
inline Point2f_ operator*(float k, Point2f_ a) { return {k * a.x, k * a.y}; }
inline Point2f_ operator/(Point2f_ a, float k) { return {a.x / k, a.y / k}; }
// Component-wise.
inline Point2f_ operator*(Point2f_ a, Point2f_ b) { return {a.x * b.x, a.y * b.y}; }
inline Point2f_ operator/(Point2f_ a, Point2f_ b) { return {a.x / b.x, a.y / b.y}; }

inline float distance(Point2f_ a, Point2f_ b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The lower bound is tested first, both strictly: with low > high a value
// below low gives low and any other gives high; NaN comes back unchanged.
inline float clamp_(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// A control point: landmark `index` moved by (weightAlong, weightAcross) in
// units of a quarter of the eye distance, along and across the eye axis.
struct RepresentInfo {
    int32_t index;
    float weightAlong;
    float weightAcross;
};
static_assert(sizeof(RepresentInfo) == 12, "three 32-bit fields");

// One mesh vertex: drawn position (pixels, z always 0) and the sampling
// position in the source frame (pixels, not normalised).  Uploaded as one
// interleaved stream of stride 20.
struct BasicMeshVertex {
    float x;
    float y;
    float z;
    float u;
    float v;
};
static_assert(sizeof(BasicMeshVertex) == 20, "the mesh stream's stride is 20 bytes");
static_assert(offsetof(BasicMeshVertex, u) == 12, "the sampling position follows the drawn one");

}  // namespace VQE
