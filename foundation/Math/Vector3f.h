#pragma once
// 3-component float vector and its free functions.  Right-handed cross
// product; a length below epsilon (1e-5) counts as zero.

#include <limits>

namespace LustrinEngine {

struct Vector3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3f& o) const { return !(*this == o); }

    static constexpr float epsilon = 0.00001f;
    static constexpr float infinity = std::numeric_limits<float>::infinity();
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
};

inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::infinityVec{Vector3f::infinity, Vector3f::infinity, Vector3f::infinity};

inline Vector3f operator+(Vector3f a, const Vector3f& b) { return a += b; }
inline Vector3f operator-(Vector3f a, const Vector3f& b) { return a -= b; }
inline Vector3f operator-(const Vector3f& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3f operator*(Vector3f a, float s) { return a *= s; }
inline Vector3f operator*(float s, Vector3f a) { return a *= s; }
inline Vector3f operator/(Vector3f a, float s) { return a /= s; }
// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vector3f operator*(const Vector3f& a, const Vector3f& b) { return Scale(a, b); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
float Magnitude(const Vector3f& v);
Vector3f Normalize(const Vector3f& v);
// Normalised, or zero when the length is below epsilon.
Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero);

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t);
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Distance(const Vector3f& a, const Vector3f& b) { return Magnitude(a - b); }
// True when every component is finite.
bool IsFinite(const Vector3f& v);
// Scaled to unit length; a zero vector stays zero (no division).
Vector3f NormalizeFast(const Vector3f& v);
// Rotates the direction of a towards b with the length interpolated linearly.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxAngle, float maxLengthChange);
// Rotates v by angle (radians) about a unit axis (right-hand rule).
Vector3f RotateAroundAxis(const Vector3f& v, const Vector3f& unitAxis, float angle);

Vector3f OrthoNormalVectorFast(const Vector3f& n);
void OrthoNormalize(Vector3f* a, Vector3f* b);
void OrthoNormalize(Vector3f* a, Vector3f* b, Vector3f* c);
void OrthoNormalizeFast(Vector3f* a, Vector3f* b, Vector3f* c);
Vector3f NormalizeRobust(const Vector3f& v);
Vector3f NormalizeRobust(const Vector3f& v, float& invOriginalLength);

}  // namespace LustrinEngine
