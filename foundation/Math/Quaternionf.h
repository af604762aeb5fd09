#pragma once
// Unit quaternions (x, y, z, w) with w last; identity (0, 0, 0, 1).

#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

struct Quaternionf {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Quaternionf operator-(const Quaternionf& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Quaternionf operator*(const Quaternionf& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Quaternionf operator/(const Quaternionf& a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
// Hamilton product: (a * b) applies b first.
Quaternionf operator*(const Quaternionf& a, const Quaternionf& b);
// Rotates a vector.
Vector3f operator*(const Quaternionf& q, const Vector3f& v);

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
float Magnitude(const Quaternionf& q);
Quaternionf Normalize(const Quaternionf& q);
inline Quaternionf Conjugate(const Quaternionf& q) { return {-q.x, -q.y, -q.z, q.w}; }
Quaternionf AxisAngleToQuaternion(const Vector3f& unitAxis, float angle);
// Angle in [0, pi]; a rotation below 1e-6 radians answers the x axis.
void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle);

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t);
// Shortest path; falls back to Lerp when the quaternions are close.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
float AngularDistance(const Quaternionf& a, const Quaternionf& b);

}  // namespace LustrinEngine
