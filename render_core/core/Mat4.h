#pragma once
// 4x4 float matrix stored column-major (row r, column c at index 4c + r; the
// translation at 12, 13, 14) and handed to GL untransposed.  Constructors and
// set take the elements row by row.  Vectors are columns: A * B applies B first.
// Right-handed; look-at views along -Z; projections map to the GL clip cube.

#include "render_core/core/Mat3.h"
#include "render_core/core/Quat.h"
#include "render_core/core/Vec4.h"

namespace VRC {

class Mat4 {
public:
    float m[16];

    // Elements are left unset.
    Mat4() = default;
    constexpr Mat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33)
        : m{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33} {}
    explicit Mat4(const Quat& q) { makeRotation(q); }
    explicit Mat4(const Vec3& translation) { makeTranslation(translation); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    float* ptr() { return m; }
    const float* ptr() const { return m; }

    void identity() { *this = IDENTITY; }
    void set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
             float m20, float m21, float m22, float m23, float m30, float m31, float m32,
             float m33) {
        *this = Mat4(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32,
                     m33);
    }
    void transpose();
    // Adjugate over determinant; a singular matrix becomes infinite/NaN.
    void inverse();
    float determinant() const;

    // Column i, row j (storage index 4i + j); element 0 when out of range.
    float at(unsigned i, unsigned j) const { return (i < 4 && j < 4) ? m[4 * i + j] : m[0]; }
    // Row r, column c.
    float get(unsigned r, unsigned c) const { return m[4 * c + r]; }

    void makeRotation(const Quat& q);
    void makeTranslation(const Vec3& v);
    void makeScale(const Vec3& v);
    // translation * rotation * scale
    void makeTransform(const Vec3& translation, const Vec3& scale, const Quat& rotation);
    // View matrix; degenerate arguments (eye == target, up along the view
    // direction) leave the matrix unchanged.
    void makeLookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    void makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    void makePerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    void makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width,
                                          float height, float zNear, float zFar);
    void addTranslation(const Vec3& v) { m[12] += v.x; m[13] += v.y; m[14] += v.z; }
    // Translation, scale and rotation of an affine matrix; any output may be
    // null.  A mirrored matrix yields negative scale and a proper rotation.
    void decomposition(Vec3* translation, Vec3* scale, Quat* rotation) const;

    static Mat4 translation(const Vec3& v);
    static Mat4 rotation(const Quat& q);
    static Mat4 scale(const Vec3& v);
    static Mat4 transform(const Vec3& translation, const Vec3& scale, const Quat& rotation);
    // Degenerate arguments give the identity.
    static Mat4 lookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    static Mat4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Mat4 perspective(float fovyDegrees, float aspect, float zNear, float zFar);
    // Perspective from focal lengths (a, b) and an image window: c, d the
    // horizontal bounds, e, g the vertical bounds; n, f the clip planes.
    static Mat4 project(double a, double b, double c, double d, double e, double g, double n,
                        double f);

    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(const Vec4& v) const;
    // Transforms the point (x, y, z, 1) and divides by the resulting w.
    Vec3 operator*(const Vec3& v) const;
    Mat4 operator+(const Mat4& o) const;
    Mat4 operator-(const Mat4& o) const;
    Mat4 operator*(float s) const;
    bool operator==(const Mat4& o) const;
    bool operator!=(const Mat4& o) const { return !(*this == o); }
};

inline constexpr Mat4 Mat4::IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr Mat4 Mat4::ZERO{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace VRC
