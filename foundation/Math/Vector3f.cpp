#include "foundation/Math/Vector3f.h"

#include <algorithm>
#include <cmath>


namespace LustrinEngine {

float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }
Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback) {
    const float len = Magnitude(v);
    return len > Vector3f::epsilon ? v / len : fallback;
}

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a * (1.0f - t) + b * t; }

bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3f NormalizeFast(const Vector3f& v) {
    const float sq = SqrMagnitude(v);
    return sq > 0.0f ? v * (1.0f / std::sqrt(sq)) : v;
}

Vector3f RotateAroundAxis(const Vector3f& v, const Vector3f& k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1.0f - c));
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t) {
    const float la = Magnitude(a), lb = Magnitude(b);
    if (la < Vector3f::epsilon || lb < Vector3f::epsilon) return Lerp(a, b, t);
    const Vector3f da = a / la, db = b / lb;
    const float cosine = Dot(da, db);
    if (cosine > 1.0f - Vector3f::epsilon) return Lerp(a, b, t);
    const float length = la + (lb - la) * t;
    if (cosine < -1.0f + Vector3f::epsilon) {
        const Vector3f axis = OrthoNormalVectorFast(da);
        return RotateAroundAxis(da, axis, t * static_cast<float>(M_PI)) * length;
    }
    const float angle = std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
    const Vector3f axis = Normalize(Cross(da, db));
    return RotateAroundAxis(da, axis, t * angle) * length;
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance) {
    const Vector3f delta = target - current;
    const float distance = Magnitude(delta);
    if (distance <= maxDistance) return target;
    if (distance <= Vector3f::epsilon) return current;
    return current + delta * (maxDistance / distance);
}

namespace {
float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
}  // namespace

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxAngle, float maxLengthChange) {
    const float lc = Magnitude(current), lt = Magnitude(target);
    if (lc > Vector3f::epsilon && lt > Vector3f::epsilon) {
        const Vector3f dc = current / lc, dt = target / lt;
        const float cosine = Dot(dc, dt);
        if (cosine <= 1.0f - Vector3f::epsilon) {
            const float length = moveTowards(lc, lt, maxLengthChange);
            if (cosine < -1.0f + Vector3f::epsilon) {
                return RotateAroundAxis(dc, OrthoNormalVectorFast(dc), maxAngle) * length;
            }
            const float angle = std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
            const Vector3f axis = Normalize(Cross(dc, dt));
            return RotateAroundAxis(dc, axis, std::min(maxAngle, angle)) * length;
        }
    }
    return MoveTowards(current, target, maxLengthChange);
}

Vector3f OrthoNormalVectorFast(const Vector3f& n) {
    constexpr float kHalfSqrt2 = 0.70710677f;
    if (std::fabs(n.z) > kHalfSqrt2) return Normalize(Vector3f(0.0f, -n.z, n.y));
    return Normalize(Vector3f(-n.y, n.x, 0.0f));
}

void OrthoNormalize(Vector3f* a, Vector3f* b) {
    const float la = Magnitude(*a);
    *a = la > Vector3f::epsilon ? *a / la : Vector3f(1.0f, 0.0f, 0.0f);
    *b -= *a * Dot(*a, *b);
    const float lb = Magnitude(*b);
    *b = lb > Vector3f::epsilon ? *b / lb : OrthoNormalVectorFast(*a);
}

void OrthoNormalize(Vector3f* a, Vector3f* b, Vector3f* c) {
    OrthoNormalize(a, b);
    *c -= *a * Dot(*a, *c) + *b * Dot(*b, *c);
    const float lc = Magnitude(*c);
    *c = lc > Vector3f::epsilon ? *c / lc : Cross(*a, *b);
}

void OrthoNormalizeFast(Vector3f* a, Vector3f* b, Vector3f* c) {
    *a = Normalize(*a);
    *b = Normalize(*b - *a * Dot(*a, *b));
    *c = Normalize(*c - *a * Dot(*a, *c) - *b * Dot(*b, *c));
}

Vector3f NormalizeRobust(const Vector3f& v, float& invOriginalLength) {
    Vector3f r = v;
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(r[i]) < Vector3f::epsilon) r[i] = 0.0f;
        largest = std::max(largest, std::fabs(r[i]));
    }
    if (largest == 0.0f) {
        invOriginalLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    // Dividing by the largest component first keeps the squares in range.
    r /= largest;
    const float len = Magnitude(r);
    invOriginalLength = 1.0f / (len * largest);
    return r / len;
}

Vector3f NormalizeRobust(const Vector3f& v) {
    float ignored;
    return NormalizeRobust(v, ignored);
}

}  // namespace LustrinEngine
