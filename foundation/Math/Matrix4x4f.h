#pragma once
// 4x4 float matrix stored column by column: element (r, c) at index r + 4c.
// Acts on column vectors; the translation sits in elements 12, 13, 14.
// A *= B makes A = A x B (B applied first).  Projections are OpenGL's.

#include <cstddef>

#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

class Matrix3x3f;

enum TransformType {
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};

class Matrix4x4f {
public:
    float m_Data[16];

    Matrix4x4f() { SetIdentity(); }
    explicit Matrix4x4f(const float data[16]);
    constexpr Matrix4x4f(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                         float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                         float m15)  // storage order
        : m_Data{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}
    explicit Matrix4x4f(const Matrix3x3f& m);  // upper-left, rest identity

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    Vector3f GetAxis(int c) const { return {m_Data[4 * c], m_Data[4 * c + 1], m_Data[4 * c + 2]}; }
    Vector3f GetPosition() const { return {m_Data[12], m_Data[13], m_Data[14]}; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetOrthoNormalBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetOrthoNormalBasisInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& AddTranslate(const Vector3f& t);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    Matrix4x4f& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);

    double GetDeterminant() const;
    Matrix4x4f& Transpose();
    Matrix4x4f& operator*=(const Matrix4x4f& m);

    Vector3f MultiplyPoint3(const Vector3f& p) const;
    // Full matrix, then divided by w; false and out = 0 when |w| <= 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;
    // Inverts in place; a singular matrix becomes the zero matrix.
    Matrix4x4f& Invert_Full();
    Vector3f MultiplyVector3(const Vector3f& v) const;
    bool IsIdentity(float tolerance = Vector3f::epsilon) const;

    // Each out pointer may be null.
    void getDecompose(Vector3f* translation, Vector3f* scale, Quaternionf* rotation) const;
    // Turns the upper 3x3 so the given axis (0..2) points along direction,
    // keeping the length each column had.
    void alignAxisWith(int axis, const Vector3f& direction);

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

bool InvertMatrix4x4_Full(const float* src, float* dst);
bool InvertMatrix4x4_General3D(const float* src, float* dst);
inline bool InvertMatrix4x4_Full(const Matrix4x4f& src, Matrix4x4f& dst) { return InvertMatrix4x4_Full(src.m_Data, dst.m_Data); }
inline bool InvertMatrix4x4_General3D(const Matrix4x4f& src, Matrix4x4f& dst) { return InvertMatrix4x4_General3D(src.m_Data, dst.m_Data); }

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out = a x b; out may be a or b.
void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// Treats both as affine: the bottom row of the result is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                       Matrix4x4f* out, int count);
void CopyMatrixREF(const float* src, float* dst);
void TransposeMatrix4x4REF(const Matrix4x4f& src, Matrix4x4f& dst);
void Copy(const Matrix4x4f& src, Matrix4x4f& dst);

// A negative count transforms nothing.  Strides are in bytes.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count);

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = Vector3f::epsilon);
// 0 no scale, 1 uniform (uniformScale set to the smallest axis length), 2 non-uniform.
TransformType ComputeTransformType(const Matrix4x4f& m, float& uniformScale, float tolerance = Vector3f::epsilon);

}  // namespace LustrinEngine
