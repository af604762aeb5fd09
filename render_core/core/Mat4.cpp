#include "render_core/core/Mat4.h"

#include <cmath>
#include <utility>

namespace VRC {

namespace {

// Determinant of the 3x3 minor of rows r0..r2 and columns c0..c2 (row/column
// indices into the logical matrix).
float minor3(const Mat4& a, int r0, int r1, int r2, int c0, int c1, int c2) {
    auto e = [&a](int r, int c) { return a.m[4 * c + r]; };
    return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r2, c1) * e(r1, c2)) -
           e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r2, c0) * e(r1, c2)) +
           e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r2, c0) * e(r1, c1));
}

}  // namespace

void Mat4::transpose() {
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[3], m[12]);
    std::swap(m[6], m[9]);
    std::swap(m[7], m[13]);
    std::swap(m[11], m[14]);
}

float Mat4::determinant() const {
    auto e = [this](int r, int c) { return m[4 * c + r]; };
    return e(0, 0) * minor3(*this, 1, 2, 3, 1, 2, 3) - e(0, 1) * minor3(*this, 1, 2, 3, 0, 2, 3) +
           e(0, 2) * minor3(*this, 1, 2, 3, 0, 1, 3) - e(0, 3) * minor3(*this, 1, 2, 3, 0, 1, 2);
}

void Mat4::inverse() {
    // Cofactor expansion from 2x2 sub-determinants.  It operates on storage
    // as if row-major: inverting the transpose and reading it back transposed
    // gives the same inverse.
    const float* a = m;
    float s0 = a[0] * a[5] - a[4] * a[1];
    float s1 = a[0] * a[6] - a[4] * a[2];
    float s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2];
    float s4 = a[1] * a[7] - a[5] * a[3];
    float s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11];
    float c4 = a[9] * a[15] - a[13] * a[11];
    float c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11];
    float c1 = a[8] * a[14] - a[12] * a[10];
    float c0 = a[8] * a[13] - a[12] * a[9];
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    float inv = 1.0f / det;
    float r[16];
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    for (int i = 0; i < 16; ++i) m[i] = r[i];
}

void Mat4::makeRotation(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    set(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0,  //
        2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 0,  //
        2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0,  //
        0, 0, 0, 1);
}

void Mat4::makeTranslation(const Vec3& v) {
    identity();
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
}

void Mat4::makeScale(const Vec3& v) {
    identity();
    m[0] = v.x;
    m[5] = v.y;
    m[10] = v.z;
}

void Mat4::makeTransform(const Vec3& t, const Vec3& s, const Quat& r) {
    makeRotation(r);
    for (int i = 0; i < 3; ++i) {
        m[i] *= s.x;
        m[4 + i] *= s.y;
        m[8 + i] *= s.z;
    }
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
}

void Mat4::makeLookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    Vec3 f = target - eye;
    f.normalize();
    Vec3 s = f.crossProduct(up);
    s.normalize();
    Vec3 u = s.crossProduct(f);
    auto sq = [](const Vec3& v) {
        return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    };
    if (sq(f) < 1e-12 || sq(s) < 1e-12 || sq(u) < 1e-12) {
        return;
    }
    set(s.x, s.y, s.z, -s.dotProduct(eye),  //
        u.x, u.y, u.z, -u.dotProduct(eye),  //
        -f.x, -f.y, -f.z, f.dotProduct(eye),  //
        0, 0, 0, 1);
}

void Mat4::makeOrtho(float l, float r, float b, float t, float n, float f) {
    set(2 / (r - l), 0, 0, -(l + r) / (r - l),  //
        0, 2 / (t - b), 0, -(b + t) / (t - b),  //
        0, 0, 2 / (n - f), (n + f) / (n - f),  //
        0, 0, 0, 1);
}

void Mat4::makePerspective(float fovy, float aspect, float n, float f) {
    float top = std::tan(fovy * 0.5f * 3.1415927f / 180.0f) * n;
    float right = top * aspect;
    set(n / right, 0, 0, 0,  //
        0, n / top, 0, 0,  //
        0, 0, -(n + f) / (f - n), -2 * f * n / (f - n),  //
        0, 0, -1, 0);
}

void Mat4::makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width,
                                            float height, float n, float f) {
    set(2 * fx / width, 0, 1 - 2 * cx / width, 0,  //
        0, 2 * fy / height, -(1 - 2 * cy / height), 0,  //
        0, 0, -(n + f) / (f - n), -2 * f * n / (f - n),  //
        0, 0, -1, 0);
}

void Mat4::decomposition(Vec3* translation, Vec3* scale, Quat* rotation) const {
    if (translation) {
        *translation = Vec3(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return;
    }
    Vec3 c0(m[0], m[1], m[2]);
    Vec3 c1(m[4], m[5], m[6]);
    Vec3 c2(m[8], m[9], m[10]);
    auto unit = [](Vec3 v) {
        float sq = v.squaredLength();
        if (sq != 0.0f) v *= 1.0f / std::sqrt(sq);
        return v;
    };
    Vec3 q0 = unit(c0);
    Vec3 q1 = unit(c1 - q0 * q0.dotProduct(c1));
    Vec3 q2 = unit(c2 - q0 * q0.dotProduct(c2) - q1 * q1.dotProduct(c2));
    Mat3 q(q0.x, q1.x, q2.x, q0.y, q1.y, q2.y, q0.z, q1.z, q2.z);
    if (q.determinant() < 0.0f) {
        q0 = -q0;
        q1 = -q1;
        q2 = -q2;
        q = q * -1.0f;
    }
    if (scale) {
        *scale = Vec3(c0.dotProduct(q0), c1.dotProduct(q1), c2.dotProduct(q2));
    }
    if (rotation) {
        rotation->fromMat3(q);
    }
}

Mat4 Mat4::translation(const Vec3& v) {
    Mat4 r;
    r.makeTranslation(v);
    return r;
}

Mat4 Mat4::rotation(const Quat& q) {
    Mat4 r;
    r.makeRotation(q);
    return r;
}

Mat4 Mat4::scale(const Vec3& v) {
    Mat4 r;
    r.makeScale(v);
    return r;
}

Mat4 Mat4::transform(const Vec3& t, const Vec3& s, const Quat& q) {
    Mat4 r;
    r.makeTransform(t, s, q);
    return r;
}

Mat4 Mat4::lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    Mat4 r = IDENTITY;
    r.makeLookAt(eye, target, up);
    return r;
}

Mat4 Mat4::ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 out;
    out.makeOrtho(l, r, b, t, n, f);
    return out;
}

Mat4 Mat4::perspective(float fovy, float aspect, float n, float f) {
    Mat4 out;
    out.makePerspective(fovy, aspect, n, f);
    return out;
}

Mat4 Mat4::project(double a, double b, double c, double d, double e, double g, double n,
                   double f) {
    float w = static_cast<float>(std::fabs(c - d));
    float h = static_cast<float>(std::fabs(g - e));
    Mat4 r = ZERO;
    r.m[0] = static_cast<float>(2.0 * a / w);
    r.m[5] = static_cast<float>(2.0 * b / h);
    r.m[8] = static_cast<float>(1.0 - 2.0 * ((d - c) / 2.0) / w);
    r.m[9] = static_cast<float>(2.0 * ((g - e) / 2.0) / h - 1.0);
    r.m[10] = static_cast<float>(-(n + f) / (f - n));
    r.m[11] = -1.0f;
    r.m[14] = static_cast<float>(-2.0 * f * n / (f - n));
    r.m[15] = 0.0f;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r.m[4 * c + row] = m[row] * o.m[4 * c] + m[4 + row] * o.m[4 * c + 1] +
                               m[8 + row] * o.m[4 * c + 2] + m[12 + row] * o.m[4 * c + 3];
        }
    }
    return r;
}

Vec4 Mat4::operator*(const Vec4& v) const {
    return Vec4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

Vec3 Mat4::operator*(const Vec3& v) const {
    Vec4 r = *this * Vec4(v.x, v.y, v.z, 1.0f);
    return Vec3(r.x / r.w, r.y / r.w, r.z / r.w);
}

Mat4 Mat4::operator+(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = m[i] + o.m[i];
    return r;
}

Mat4 Mat4::operator-(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = m[i] - o.m[i];
    return r;
}

Mat4 Mat4::operator*(float s) const {
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = m[i] * s;
    return r;
}

bool Mat4::operator==(const Mat4& o) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != o.m[i]) return false;
    }
    return true;
}

}  // namespace VRC
