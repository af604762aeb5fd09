#pragma once
// 3x3 float matrix stored column by column: element (r, c) at index r + 3c.
// Acts on column vectors; A *= B makes A = A x B (B applied first).

#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

class Matrix4x4f;

class Matrix3x3f {
public:
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }
    constexpr Matrix3x3f(float m00, float m10, float m20, float m01, float m11, float m21, float m02,
                         float m12, float m22)  // storage order
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22} {}
    explicit Matrix3x3f(const Matrix4x4f& m);  // upper-left 3x3

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    Vector3f GetColumn(int c) const { return {m_Data[3 * c], m_Data[3 * c + 1], m_Data[3 * c + 2]}; }
    void SetColumn(int c, const Vector3f& v) { m_Data[3 * c] = v.x; m_Data[3 * c + 1] = v.y; m_Data[3 * c + 2] = v.z; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetOrthoNormalBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetOrthoNormalBasisInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetScale(const Vector3f& s);
    Matrix3x3f& Scale(const Vector3f& s);
    Matrix3x3f& SetAxisAngle(const Vector3f& unitAxis, float angle);
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    float GetDeterminant() const;
    Matrix3x3f& Transpose();
    // Gauss-Jordan with partial pivoting; on a zero pivot the matrix becomes zero and false is returned.
    bool Invert();
    bool InvertTranspose();

    Matrix3x3f& operator*=(float s);
    Matrix3x3f& operator*=(const Matrix3x3f& m);
    Matrix3x3f& operator*=(const Matrix4x4f& m);  // by its upper-left 3x3

    Vector3f MultiplyVector3(const Vector3f& v) const;
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    bool IsIdentity(float tolerance = Vector3f::epsilon) const;
    // Gram-Schmidt on the columns.
    void OrthoNormalize();

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Matrix3x3f Matrix3x3f::zero{0, 0, 0, 0, 0, 0, 0, 0, 0};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance = Vector3f::epsilon);

}  // namespace LustrinEngine
