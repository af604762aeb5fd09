#pragma once
// Rotation quaternion stored scalar first (w, x, y, z).  Products are Hamilton
// products; a quaternion rotates by the right-handed rotation matrix that
// Mat3/Mat4::makeRotation build.

#include "render_core/core/Vec3.h"

namespace VRC {

class Mat3;

class Quat {
public:
    float w;
    float x;
    float y;
    float z;

    constexpr Quat() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    // Rotation by `angle` radians about `axis` (normalised on a copy).
    Quat(float angle, const Vec3& axis) { fromAngleAxis(angle, axis); }
    explicit Quat(const Mat3& m) { fromMat3(m); }

    static const Quat IDENTITY;
    static const Quat ZERO;

    void set(float angle, const Vec3& axis) { fromAngleAxis(angle, axis); }
    void set(const Mat3& m) { fromMat3(m); }
    void fromAngleAxis(float angle, const Vec3& axis);
    // `m` must be a rotation matrix.
    void fromMat3(const Mat3& m);

    float dot(const Quat& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    // The squared norm.
    float normLength() const { return w * w + x * x + y * y + z * z; }
    void normalize();
    // Conjugate divided by the squared norm; a zero quaternion is left as it is.
    void inverse();
    // Conjugate; the inverse of a unit quaternion.
    void unitInverse() { x = -x; y = -y; z = -z; }

    Quat operator*(const Quat& q) const;
    Quat& operator*=(const Quat& q) { *this = *this * q; return *this; }
    // Rotates v.
    Vec3 operator*(const Vec3& v) const;
    Quat operator+(const Quat& q) const { return Quat(w + q.w, x + q.x, y + q.y, z + q.z); }
    Quat operator-(const Quat& q) const { return Quat(w - q.w, x - q.x, y - q.y, z - q.z); }
    Quat operator*(float s) const { return Quat(w * s, x * s, y * s, z * s); }
    Quat operator-() const { return Quat(-w, -x, -y, -z); }
    bool operator==(const Quat& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
    bool operator!=(const Quat& q) const { return !(*this == q); }

    bool isNaN() const;

    // Euler angles (radians); with reprojectAxis the angle is measured in the
    // plane of the rotated axis.
    float roll(bool reprojectAxis = true) const;
    float pitch(bool reprojectAxis = true) const;
    float yaw(bool reprojectAxis = true) const;

    // Fast polynomial spherical interpolation along the shorter arc; t = 0 and
    // t = 1 return p and q exactly.  The flag is accepted for symmetry with
    // nlerp and ignored.
    static Quat slerp(float t, const Quat& p, const Quat& q, bool shortestPath = true);
    static Quat nlerp(float t, const Quat& p, const Quat& q, bool shortestPath = false);
    static Quat squad(float t, const Quat& p, const Quat& a, const Quat& b, const Quat& q,
                      bool shortestPath = false);
    // Shortest rotation turning `from` into `to`; for opposite directions it
    // turns 180 degrees about fallbackAxis (or a perpendicular axis when zero).
    static Quat rotation(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis = Vec3::ZERO);
    // Rotations about X, Y and Z (radians) of a rotation composed Z after Y after X.
    static Vec3 QuaternionToEuler(const Quat& q);
    // Angle in degrees in [0, 180] and unit axis; angle 0 gives axis (1, 0, 0).
    void ToAngleAxis(float& angleDegrees, Vec3& axis) const;
    // Rotation turning +Z into `forward` and +Y towards `up`.
    static Quat lookRotation(Vec3 forward, Vec3 up);
};

inline constexpr Quat Quat::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Quat Quat::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

inline Vec3 operator*(const Vec3& v, const Quat& q) { return q * v; }

}  // namespace VRC
