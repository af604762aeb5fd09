#include "foundation/Math/Rotation.h"

#include <cmath>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Matrix4x4f.h"

namespace LustrinEngine {

namespace {

constexpr float kPi = static_cast<float>(M_PI);
constexpr float kTwoPi = static_cast<float>(2.0 * M_PI);

template <class M>
void quaternionToRotation(const Quaternionf& q, M& m) {
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(0, 1) = xy - wz;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 0) = xy + wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(1, 2) = yz - wx;
    m.Get(2, 0) = xz - wy;
    m.Get(2, 1) = yz + wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

template <class M>
void rotationToQuaternion(const M& m, Quaternionf& q) {
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f) {
        float root = std::sqrt(trace + 1.0f);
        q.w = 0.5f * root;
        root = 0.5f / root;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * root;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * root;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * root;
        return;
    }
    // The largest diagonal element picks the leading component.
    int i = 0;
    if (m.Get(1, 1) > m.Get(0, 0)) i = 1;
    if (m.Get(2, 2) > m.Get(i, i)) i = 2;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
    float* v[3] = {&q.x, &q.y, &q.z};
    *v[i] = 0.5f * root;
    root = 0.5f / root;
    q.w = (m.Get(k, j) - m.Get(j, k)) * root;
    *v[j] = (m.Get(j, i) + m.Get(i, j)) * root;
    *v[k] = (m.Get(k, i) + m.Get(i, k)) * root;
}

}  // namespace

void EulerToMatrix(const Vector3f& v, Matrix3x3f& out) {
    const float cx = std::cos(v.x), sx = std::sin(v.x);
    const float cy = std::cos(v.y), sy = std::sin(v.y);
    const float cz = std::cos(v.z), sz = std::sin(v.z);
    // Ry * Rx * Rz
    out.Get(0, 0) = cy * cz + sx * sy * sz;
    out.Get(0, 1) = cz * sx * sy - cy * sz;
    out.Get(0, 2) = cx * sy;
    out.Get(1, 0) = cx * sz;
    out.Get(1, 1) = cx * cz;
    out.Get(1, 2) = -sx;
    out.Get(2, 0) = -cz * sy + cy * sx * sz;
    out.Get(2, 1) = cy * cz * sx + sy * sz;
    out.Get(2, 2) = cx * cy;
}

void MakePositive(Vector3f& angles) {
    constexpr float kNegativeFlip = -0.0001f;
    constexpr float kPositiveFlip = kTwoPi - 0.0001f;
    for (int i = 0; i < 3; ++i) {
        if (angles[i] < kNegativeFlip) {
            angles[i] += kTwoPi;
        } else if (angles[i] > kPositiveFlip) {
            angles[i] -= kTwoPi;
        }
    }
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v) {
    const float s = m.Get(1, 2);
    bool ok;
    if (s < 0.999f && s > -0.999f) {
        v.x = std::asin(-s);
        v.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        v.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        ok = true;
    } else if (s >= 0.999f) {
        v.x = -kPi * 0.5f;
        v.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0f;
        ok = false;
    } else {
        v.x = kPi * 0.5f;
        v.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0f;
        ok = false;
    }
    MakePositive(v);
    return ok;
}

Quaternionf EulerToQuaternion(const Vector3f& v) {
    const Quaternionf qx = AxisAngleToQuaternion(Vector3f::xAxis, v.x);
    const Quaternionf qy = AxisAngleToQuaternion(Vector3f::yAxis, v.y);
    const Quaternionf qz = AxisAngleToQuaternion(Vector3f::zAxis, v.z);
    return qy * qx * qz;
}

Vector3f QuaternionToEuler(const Quaternionf& q) {
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f angles;
    MatrixToEuler(m, angles);
    return angles;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out) { quaternionToRotation(q, out); }

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out) {
    out.SetIdentity();
    quaternionToRotation(q, out);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q) { rotationToQuaternion(m, q); }

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q) { rotationToQuaternion(m, q); }

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out) {
    const float lf = Magnitude(forward);
    if (lf < Vector3f::epsilon) {
        out->SetIdentity();
        return false;
    }
    const Vector3f z = forward / lf;
    Vector3f x = Cross(up, z);
    const float lx = Magnitude(x);
    if (lx < Vector3f::epsilon) {
        out->SetIdentity();
        return false;
    }
    x /= lx;
    const Vector3f y = Cross(z, x);
    if (std::fabs(Magnitude(y) - 1.0f) > 1e-6f) return false;
    out->SetOrthoNormalBasis(x, y, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out) {
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m)) return false;
    MatrixToQuaternion(m, *out);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to) {
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to) {
    const float lf = Magnitude(from), lt = Magnitude(to);
    if (lf < Vector3f::epsilon || lt < Vector3f::epsilon) return Quaternionf::identity();
    return FromToQuaternion(from / lf, to / lt);
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v) {
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}

}  // namespace LustrinEngine
