#pragma once
// 3x3 float matrix stored column-major (row r, column c at index 3c + r) and
// handed to GL untransposed.  Constructors and set take the elements row by row.

#include "render_core/core/Vec3.h"

namespace VRC {

class Quat;

class Mat3 {
public:
    float m[9];

    // Elements are left unset.
    Mat3() = default;
    constexpr Mat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                   float m21, float m22)
        : m{m00, m10, m20, m01, m11, m21, m02, m12, m22} {}
    explicit Mat3(const Quat& q) { makeRotation(q); }

    static const Mat3 IDENTITY;

    float* ptr() { return m; }
    const float* ptr() const { return m; }

    void identity() { *this = IDENTITY; }
    void set(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
             float m21, float m22) {
        *this = Mat3(m00, m01, m02, m10, m11, m12, m20, m21, m22);
    }
    void transpose();
    // Adjugate over determinant; a singular matrix becomes infinite/NaN.
    void inverse();
    float determinant() const;
    void makeRotation(const Quat& q);

    // Column i, row j (storage index 3i + j); element 0 when out of range.
    float at(unsigned i, unsigned j) const { return (i < 3 && j < 3) ? m[3 * i + j] : m[0]; }
    // Row r, column c.
    float get(unsigned r, unsigned c) const { return m[3 * c + r]; }

    Mat3 operator*(const Mat3& o) const;
    Vec3 operator*(const Vec3& v) const {
        return Vec3(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                    m[2] * v.x + m[5] * v.y + m[8] * v.z);
    }
    Mat3 operator+(const Mat3& o) const;
    Mat3 operator-(const Mat3& o) const;
    Mat3 operator*(float s) const;
    bool operator==(const Mat3& o) const;
    bool operator!=(const Mat3& o) const { return !(*this == o); }
};

inline constexpr Mat3 Mat3::IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace VRC
