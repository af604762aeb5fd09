#include "foundation/Math/Quaternionf.h"

#include <algorithm>
#include <cmath>

namespace LustrinEngine {

Quaternionf operator*(const Quaternionf& a, const Quaternionf& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3f operator*(const Quaternionf& q, const Vector3f& v) {
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }

Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* angle) {
    const float w = std::min(std::fabs(q.w), 1.0f);
    const float a = 2.0f * std::acos(w);
    if (angle) *angle = a;
    if (!axis) return;
    if (a < 0.000001f) {
        *axis = Vector3f::xAxis;
        return;
    }
    Vector3f v = Vector3f(q.x, q.y, q.z) / std::sqrt(1.0f - w * w);
    *axis = q.w < 0.0f ? -v : v;
}

Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t) {
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    Quaternionf r(a.x + (target.x - a.x) * t, a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t,
                  a.w + (target.w - a.w) * t);
    return Normalize(r);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t) {
    float dot = Dot(a, b);
    Quaternionf target = b;
    if (dot < 0.0f) {
        dot = -dot;
        target = -b;
    }
    if (dot >= 0.95f) return Lerp(a, target, t);
    const float theta = std::acos(std::min(dot, 1.0f));
    const float s = std::sin(theta);
    return (a * std::sin((1.0f - t) * theta) + target * std::sin(t * theta)) / s;
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b) {
    return 2.0f * std::acos(std::min(std::fabs(Dot(a, b)), 1.0f));
}

}  // namespace LustrinEngine
