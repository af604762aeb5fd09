#pragma once
// Four-component float vector (x, y, z, w); also serves as an RGBA colour.

#include <cmath>

#include "render_core/core/Vec3.h"

namespace VRC {

class Vec4 {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr explicit Vec4(float s) : x(s), y(s), z(s), w(s) {}
    explicit Vec4(const float* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
    constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static const Vec4 BLACK;
    static const Vec4 WHITE;

    float* ptr() { return &x; }
    const float* ptr() const { return &x; }

    Vec4 operator+(const Vec4& o) const { return Vec4(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vec4 operator-(const Vec4& o) const { return Vec4(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vec4 operator*(const Vec4& o) const { return Vec4(x * o.x, y * o.y, z * o.z, w * o.w); }
    Vec4 operator/(const Vec4& o) const { return Vec4(x / o.x, y / o.y, z / o.z, w / o.w); }
    Vec4 operator+(float s) const { return Vec4(x + s, y + s, z + s, w + s); }
    Vec4 operator-(float s) const { return Vec4(x - s, y - s, z - s, w - s); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    Vec4 operator/(float s) const { return Vec4(x / s, y / s, z / s, w / s); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }

    bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vec4& o) const { return !(*this == o); }

    float dotProduct(const Vec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    Vec3 xyz() const { return Vec3(x, y, z); }
};

inline constexpr Vec4 Vec4::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Vec4 Vec4::WHITE{1.0f, 1.0f, 1.0f, 1.0f};

inline Vec4 operator*(float s, const Vec4& v) { return v * s; }

}  // namespace VRC
