#include "foundation/Math/Matrix4x4f.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Rotation.h"

namespace LustrinEngine {

Matrix4x4f::Matrix4x4f(const float data[16]) { std::memcpy(m_Data, data, sizeof(m_Data)); }

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m) {
    SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) Get(r, c) = m.Get(r, c);
}

Matrix4x4f& Matrix4x4f::SetIdentity() { return *this = identity; }

Matrix4x4f& Matrix4x4f::SetZero() {
    std::fill(std::begin(m_Data), std::end(m_Data), 0.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrthoNormalBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
    SetIdentity();
    for (int r = 0; r < 3; ++r) {
        Get(r, 0) = x[r];
        Get(r, 1) = y[r];
        Get(r, 2) = z[r];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrthoNormalBasisInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
    SetIdentity();
    for (int c = 0; c < 3; ++c) {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y,
                                                       const Vector3f& z) {
    SetOrthoNormalBasis(x, y, z);
    m_Data[12] = p.x;
    m_Data[13] = p.y;
    m_Data[14] = p.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s) {
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t) {
    for (int r = 0; r < 4; ++r) Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::AddTranslate(const Vector3f& t) {
    m_Data[12] += t.x;
    m_Data[13] += t.y;
    m_Data[14] += t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t) {
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q) {
    QuaternionToMatrix(q, *this);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s) {
    SetTR(t, q);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q) {
    QuaternionToMatrix(Conjugate(q), *this);
    return Translate(-t);
}

Matrix4x4f& Matrix4x4f::SetFromToRotation(const Vector3f& from, const Vector3f& to) {
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    return *this = Matrix4x4f(m);
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar) {
    const double halfRadians = fovyDegrees * M_PI / 360.0;
    const float cotangent = static_cast<float>(std::cos(halfRadians) / std::sin(halfRadians));
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar) {
    SetZero();
    const float depth = zNear - zFar;
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zNear + zFar) / depth;
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * zNear * zFar / depth;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
    SetZero();
    m_Data[0] = 2.0f / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[12] = -(left + right) / (right - left);
    m_Data[13] = -(bottom + top) / (top - bottom);
    m_Data[14] = -(zNear + zFar) / (zFar - zNear);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar) {
    SetZero();
    m_Data[0] = 2.0f * zNear / (right - left);
    m_Data[5] = 2.0f * zNear / (top - bottom);
    m_Data[8] = (left + right) / (right - left);
    m_Data[9] = (bottom + top) / (top - bottom);
    m_Data[10] = -(zNear + zFar) / (zFar - zNear);
    m_Data[11] = -1.0f;
    m_Data[14] = -2.0f * zFar * zNear / (zFar - zNear);
    return *this;
}

double Matrix4x4f::GetDeterminant() const {
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = Get(r, c);
    // Laplace expansion over 2x2 minors of the top and bottom row pairs.
    const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

Matrix4x4f& Matrix4x4f::Transpose() {
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) std::swap(Get(r, c), Get(c, r));
    return *this;
}

void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out) {
    if (a && b && out) MultiplyMatrices4x4(*a, *b, *out);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const {
    const float* m = m_Data;
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (w <= 1e-7f && w >= -1e-7f) {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const float inv = 1.0f / w;
    out = Vector3f(x * inv, y * inv, z * inv);
    return true;
}

Matrix4x4f& Matrix4x4f::Invert_Full() {
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_Full(m_Data, inverse.m_Data)) inverse.SetZero();
    *this = inverse;
    return *this;
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out) {
    Matrix4x4f result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c) +
                               a.Get(r, 3) * b.Get(3, c);
    out = result;  // out may alias a or b
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b) {
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& m) {
    MultiplyMatrices4x4(*this, m, *this);
    return *this;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out) {
    Matrix4x4f result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        result.Get(r, 3) = a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3) + a.Get(r, 3);
    }
    result.Get(3, 0) = result.Get(3, 1) = result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    out = result;
}

void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count) {
    for (int i = 0; i < count; ++i) MultiplyMatrices4x4(a[i], b[i], out[i]);
}

void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                       Matrix4x4f* out, int count) {
    for (int i = 0; i < count; ++i) {
        Matrix4x4f ab;
        MultiplyMatrices4x4(a[i], b[i], ab);
        MultiplyMatrices4x4(base, ab, out[i]);
    }
}

void CopyMatrixREF(const float* src, float* dst) { std::memmove(dst, src, sizeof(float) * 16); }

void TransposeMatrix4x4REF(const Matrix4x4f& src, Matrix4x4f& dst) {
    Matrix4x4f t = src;
    dst = t.Transpose();
}

void Copy(const Matrix4x4f& src, Matrix4x4f& dst) { dst = src; }

Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const {
    return {m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
            m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
            m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]};
}

Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const {
    return {m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
            m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
            m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z};
}

bool Matrix4x4f::IsIdentity(float tolerance) const { return CompareApproximately(*this, identity, tolerance); }

void Matrix4x4f::getDecompose(Vector3f* translation, Vector3f* scale, Quaternionf* rotation) const {
    if (translation) *translation = GetPosition();
    const Vector3f s(Magnitude(GetAxis(0)), Magnitude(GetAxis(1)), Magnitude(GetAxis(2)));
    if (scale) *scale = s;
    if (rotation) {
        // this x inverse(scale): each axis column divided by its length.
        Matrix3x3f r(*this);
        for (int c = 0; c < 3; ++c) {
            const float inv = s[c] != 0.0f ? 1.0f / s[c] : 0.0f;
            for (int row = 0; row < 3; ++row) r.Get(row, c) *= inv;
        }
        MatrixToQuaternion(r, *rotation);
    }
}

void Matrix4x4f::alignAxisWith(int axis, const Vector3f& direction) {
    if (axis < 0 || axis > 2) return;
    const float len = Magnitude(direction);
    if (len < Vector3f::epsilon) return;
    Vector3f unitAxis;
    unitAxis[axis] = 1.0f;
    Matrix3x3f rotation;
    rotation.SetFromToRotation(unitAxis, direction / len);
    const Vector3f lengths(Magnitude(GetAxis(0)), Magnitude(GetAxis(1)), Magnitude(GetAxis(2)));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) Get(r, c) = rotation.Get(r, c) * lengths[c];
}

bool InvertMatrix4x4_Full(const float* src, float* dst) {
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = src[r + 4 * c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (a[pivot][col] == 0.0) {
            std::fill(dst, dst + 16, 0.0f);
            return false;
        }
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0.0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst[r + 4 * c] = static_cast<float>(a[r][c + 4]);
    return true;
}

bool InvertMatrix4x4_General3D(const float* src, float* dst) {
    auto m = [src](int r, int c) { return static_cast<double>(src[r + 4 * c]); };
    const double c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    const double c01 = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
    const double c02 = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
    const double det = m(0, 0) * c00 + m(0, 1) * c01 + m(0, 2) * c02;
    if (det * det < 1e-25) {
        std::fill(dst, dst + 16, 0.0f);
        return false;
    }
    const double inv = 1.0 / det;
    double r[3][3];
    r[0][0] = c00 * inv;
    r[1][0] = c01 * inv;
    r[2][0] = c02 * inv;
    r[0][1] = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) * inv;
    r[1][1] = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * inv;
    r[2][1] = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * inv;
    r[0][2] = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) * inv;
    r[1][2] = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * inv;
    r[2][2] = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * inv;
    const double t[3] = {m(0, 3), m(1, 3), m(2, 3)};
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) dst[row + 4 * c] = static_cast<float>(r[row][c]);
        dst[row + 12] = static_cast<float>(-(r[row][0] * t[0] + r[row][1] * t[1] + r[row][2] * t[2]));
        dst[3 + 4 * row] = 0.0f;
    }
    dst[15] = 1.0f;
    return true;
}

namespace {
template <class Fn>
void transformStrided(const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count, Fn fn) {
    const auto* src = reinterpret_cast<const unsigned char*>(in);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i) {
        Vector3f p;
        std::memcpy(&p, src + i * inStride, sizeof(p));
        const Vector3f q = fn(p);
        std::memcpy(dst + i * outStride, &q, sizeof(q));
    }
}
}  // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count) {
    TransformPoints3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count) {
    TransformPoints3x4(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count) {
    transformStrided(in, inStride, out, outStride, count, [&m](const Vector3f& v) { return m.MultiplyVector3(v); });
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count) {
    transformStrided(in, inStride, out, outStride, count, [&m](const Vector3f& v) { return m.MultiplyPoint3(v); });
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance) {
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) < tolerance)) return false;
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& m, float& uniformScale, float tolerance) {
    const float lx = Magnitude(m.GetAxis(0)), ly = Magnitude(m.GetAxis(1)), lz = Magnitude(m.GetAxis(2));
    uniformScale = 1.0f;
    auto near1 = [tolerance](float l) { return l >= 1.0f - tolerance && l <= 1.0f + tolerance; };
    if (near1(lx) && near1(ly) && near1(lz)) return kNoScaleTransform;
    const float smallest = std::min(lx, std::min(ly, lz));
    const float largest = std::max(lx, std::max(ly, lz));
    if (smallest != 0.0f && largest / smallest < 1.0f + tolerance) {
        uniformScale = smallest;
        return kUniformScaleTransform;
    }
    return kNonUniformScaleTransform;
}

}  // namespace LustrinEngine
