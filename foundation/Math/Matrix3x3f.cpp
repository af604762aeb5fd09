#include "foundation/Math/Matrix3x3f.h"

#include <cmath>
#include <utility>

#include "foundation/Math/Matrix4x4f.h"

namespace LustrinEngine {

namespace {

// Rotation turning unit vector from onto unit vector to (Moller and Hughes).
void fromToRotation(const Vector3f& from, const Vector3f& to, float m[3][3]) {
    const float e = Dot(from, to);
    if (e > 0.999999f) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
        return;
    }
    if (e < -0.999999f) {
        // Half turn about an axis perpendicular to from: 2 n n^T - I.
        const Vector3f n = OrthoNormalVectorFast(from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = 2.0f * n[r] * n[c] - (r == c ? 1.0f : 0.0f);
        return;
    }
    const Vector3f v = Cross(from, to);
    const float h = (1.0f - e) / Dot(v, v);
    m[0][0] = e + h * v.x * v.x;
    m[0][1] = h * v.x * v.y - v.z;
    m[0][2] = h * v.x * v.z + v.y;
    m[1][0] = h * v.x * v.y + v.z;
    m[1][1] = e + h * v.y * v.y;
    m[1][2] = h * v.y * v.z - v.x;
    m[2][0] = h * v.x * v.z - v.y;
    m[2][1] = h * v.y * v.z + v.x;
    m[2][2] = e + h * v.z * v.z;
}

}  // namespace

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity() { return *this = identity; }

Matrix3x3f& Matrix3x3f::SetZero() { return *this = zero; }

Matrix3x3f& Matrix3x3f::SetOrthoNormalBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, z);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetOrthoNormalBasisInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
    for (int c = 0; c < 3; ++c) {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s) {
    SetZero();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) Get(r, c) *= s[c];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& a, float angle) {
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Get(0, 0) = c + t * a.x * a.x;
    Get(0, 1) = t * a.x * a.y - s * a.z;
    Get(0, 2) = t * a.x * a.z + s * a.y;
    Get(1, 0) = t * a.x * a.y + s * a.z;
    Get(1, 1) = c + t * a.y * a.y;
    Get(1, 2) = t * a.y * a.z - s * a.x;
    Get(2, 0) = t * a.x * a.z - s * a.y;
    Get(2, 1) = t * a.y * a.z + s * a.x;
    Get(2, 2) = c + t * a.z * a.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to) {
    float m[3][3];
    fromToRotation(from, to, m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Get(r, c) = m[r][c];
    return *this;
}

float Matrix3x3f::GetDeterminant() const {
    const Matrix3x3f& m = *this;
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

Matrix3x3f& Matrix3x3f::Transpose() {
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert() {
    double a[3][6];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[r][c] = Get(r, c);
            a[r][c + 3] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (a[pivot][col] == 0.0) {
            SetZero();
            return false;
        }
        if (pivot != col)
            for (int c = 0; c < 6; ++c) std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 6; ++c) a[col][c] *= inv;
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0.0) continue;
            for (int c = 0; c < 6; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Get(r, c) = static_cast<float>(a[r][c + 3]);
    return true;
}

bool Matrix3x3f::InvertTranspose() {
    const bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::operator*=(float s) {
    for (float& v : m_Data) v *= s;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b) {
    Matrix3x3f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& m) { return *this = *this * m; }

Matrix3x3f& Matrix3x3f::operator*=(const Matrix4x4f& m) { return *this = *this * Matrix3x3f(m); }

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const {
    return {m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
            m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
            m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z};
}

bool Matrix3x3f::IsIdentity(float tolerance) const { return CompareApproximately(*this, identity, tolerance); }

void Matrix3x3f::OrthoNormalize() {
    Vector3f x = GetColumn(0), y = GetColumn(1), z = GetColumn(2);
    LustrinEngine::OrthoNormalize(&x, &y, &z);
    SetOrthoNormalBasis(x, y, z);
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance) {
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a[i] - b[i]) < tolerance)) return false;
    return true;
}

}  // namespace LustrinEngine
