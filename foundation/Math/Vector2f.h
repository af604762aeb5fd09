#pragma once

namespace LustrinEngine {

struct Vector2f {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    Vector2f& operator+=(const Vector2f& o) { x += o.x; y += o.y; return *this; }
    Vector2f& operator-=(const Vector2f& o) { x -= o.x; y -= o.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2f& o) const { return !(*this == o); }

    static const Vector2f zero;
    static const Vector2f one;
};

inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::one{1.0f, 1.0f};

inline Vector2f operator+(Vector2f a, const Vector2f& b) { return a += b; }
inline Vector2f operator-(Vector2f a, const Vector2f& b) { return a -= b; }
inline Vector2f operator-(const Vector2f& a) { return {-a.x, -a.y}; }
inline Vector2f operator*(Vector2f a, float s) { return a *= s; }
inline Vector2f operator*(float s, Vector2f a) { return a *= s; }
inline Vector2f operator/(Vector2f a, float s) { return a /= s; }
inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
float Magnitude(const Vector2f& v);
Vector2f Normalize(const Vector2f& v);
// Unsigned angle between the vectors in radians (0 to pi); a zero vector
// makes the ratio undefined, which clamps to -1 and gives pi.
float Angle(const Vector2f& a, const Vector2f& b);

}  // namespace LustrinEngine
