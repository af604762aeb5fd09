#pragma once
// Three-component float vector (x, y, z), a column vector in matrix products.

#include <cmath>

#include "render_core/core/Vec2.h"

namespace VRC {

class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vec3(float s) : x(s), y(s), z(s) {}
    explicit Vec3(const float* p) : x(p[0]), y(p[1]), z(p[2]) {}
    constexpr explicit Vec3(const Vec2& v) : x(v.x), y(v.y), z(0.0f) {}

    static const Vec3 ZERO;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
    static const Vec3 NEGATIVE_UNIT_X;
    static const Vec3 NEGATIVE_UNIT_Y;
    static const Vec3 NEGATIVE_UNIT_Z;
    static const Vec3 UNIT_SCALE;
    // The corners of an empty bounding box: (FLOAT_MAX, ...) and (-FLOAT_MAX, ...)
    // with Math::FLOAT_MAX.
    static const Vec3 POSITIVE_FLOAT_MAX;
    static const Vec3 NEGATIVE_FLOAT_MAX;

    float* ptr() { return &x; }
    const float* ptr() const { return &x; }

    Vec3 operator+(const Vec3& o) const { return Vec3(x + o.x, y + o.y, z + o.z); }
    Vec3 operator-(const Vec3& o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
    Vec3 operator*(const Vec3& o) const { return Vec3(x * o.x, y * o.y, z * o.z); }
    Vec3 operator/(const Vec3& o) const { return Vec3(x / o.x, y / o.y, z / o.z); }
    Vec3 operator+(float s) const { return Vec3(x + s, y + s, z + s); }
    Vec3 operator-(float s) const { return Vec3(x - s, y - s, z - s); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }

    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }
    // True when every component is strictly greater.
    bool operator>(const Vec3& o) const { return x > o.x && y > o.y && z > o.z; }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float squaredLength() const { return x * x + y * y + z * z; }
    float distance(const Vec3& o) const { return (*this - o).length(); }
    float squaredDistance(const Vec3& o) const { return (*this - o).squaredLength(); }
    float dotProduct(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 crossProduct(const Vec3& o) const {
        return Vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    Vec2 xy() const { return Vec2(x, y); }

    // Divides by the length when it is above 0; returns the old length.
    float normalize() {
        float len = length();
        if (len > 0.0f) {
            float inv = 1.0f / len;
            x *= inv;
            y *= inv;
            z *= inv;
        }
        return len;
    }

    // A unit vector perpendicular to this one (this x UNIT_X, or x UNIT_Y when
    // this lies along X).
    Vec3 perpendicular() const;
    // This vector turned about a random direction perpendicular to `up` (or to
    // itself when `up` is zero) by `angle` radians.
    Vec3 randomDeviat(float angle, const Vec3& up = Vec3(0.0f, 0.0f, 0.0f)) const;
    // Makes a unit and b a unit vector orthogonal to a (Gram-Schmidt); zero or
    // collapsed inputs are replaced so the result is always two orthonormal vectors.
    static void orthoNormalize(Vec3& a, Vec3& b);
};

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 Vec3::NEGATIVE_UNIT_X{-1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::NEGATIVE_UNIT_Y{0.0f, -1.0f, 0.0f};
inline constexpr Vec3 Vec3::NEGATIVE_UNIT_Z{0.0f, 0.0f, -1.0f};
inline constexpr Vec3 Vec3::UNIT_SCALE{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::POSITIVE_FLOAT_MAX{3.4028235e10f, 3.4028235e10f, 3.4028235e10f};
inline constexpr Vec3 Vec3::NEGATIVE_FLOAT_MAX{-3.4028235e10f, -3.4028235e10f, -3.4028235e10f};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }
inline Vec3 operator+(float s, const Vec3& v) { return v + s; }

inline Vec2::Vec2(const Vec3& v) : x(v.x), y(v.y) {}

}  // namespace VRC
