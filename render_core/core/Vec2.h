#pragma once
// Two-component float vector (x, y); a plain, trivially copyable value.

#include <cmath>

namespace VRC {

class Vec3;

class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr explicit Vec2(float s) : x(s), y(s) {}
    explicit Vec2(const float* p) : x(p[0]), y(p[1]) {}
    explicit Vec2(const Vec3& v);

    static const Vec2 ZERO;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    static const Vec2 NEGATIVE_UNIT_X;
    static const Vec2 NEGATIVE_UNIT_Y;
    static const Vec2 UNIT_SCALE;

    float* ptr() { return &x; }
    const float* ptr() const { return &x; }

    Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    Vec2 operator*(const Vec2& o) const { return Vec2(x * o.x, y * o.y); }
    Vec2 operator/(const Vec2& o) const { return Vec2(x / o.x, y / o.y); }
    Vec2 operator+(float s) const { return Vec2(x + s, y + s); }
    Vec2 operator-(float s) const { return Vec2(x - s, y - s); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2 operator-() const { return Vec2(-x, -y); }

    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }

    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    float squaredLength() const { return x * x + y * y; }
    float dotProduct(const Vec2& o) const { return x * o.x + y * o.y; }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    float squaredDistance(const Vec2& o) const { return (*this - o).squaredLength(); }

    // Divides by the length when it is above 0; returns the old length.
    float normalize() {
        float len = length();
        if (len > 0.0f) {
            float inv = 1.0f / len;
            x *= inv;
            y *= inv;
        }
        return len;
    }
};

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::UNIT_X{1.0f, 0.0f};
inline constexpr Vec2 Vec2::UNIT_Y{0.0f, 1.0f};
inline constexpr Vec2 Vec2::NEGATIVE_UNIT_X{-1.0f, 0.0f};
inline constexpr Vec2 Vec2::NEGATIVE_UNIT_Y{0.0f, -1.0f};
inline constexpr Vec2 Vec2::UNIT_SCALE{1.0f, 1.0f};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }
inline Vec2 operator+(float s, const Vec2& v) { return v + s; }

}  // namespace VRC
