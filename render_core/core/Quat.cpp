#include "render_core/core/Quat.h"

#include <algorithm>
#include <cmath>

#include "render_core/core/Mat3.h"

namespace VRC {

void Quat::fromAngleAxis(float angle, const Vec3& axis) {
    Vec3 n = axis;
    n.normalize();
    float half = 0.5f * angle;
    float s = std::sin(half);
    w = std::cos(half);
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
}

void Quat::fromMat3(const Mat3& m) {
    float trace = m.get(0, 0) + m.get(1, 1) + m.get(2, 2);
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        w = 0.5f * s;
        s = 0.5f / s;
        x = (m.get(2, 1) - m.get(1, 2)) * s;
        y = (m.get(0, 2) - m.get(2, 0)) * s;
        z = (m.get(1, 0) - m.get(0, 1)) * s;
        return;
    }
    static const int next[3] = {1, 2, 0};
    int i = 0;
    if (m.get(1, 1) > m.get(0, 0)) i = 1;
    if (m.get(2, 2) > m.get(i, i)) i = 2;
    int j = next[i];
    int k = next[j];
    float s = std::sqrt(m.get(i, i) - m.get(j, j) - m.get(k, k) + 1.0f);
    float* v[3] = {&x, &y, &z};
    *v[i] = 0.5f * s;
    s = 0.5f / s;
    w = (m.get(k, j) - m.get(j, k)) * s;
    *v[j] = (m.get(j, i) + m.get(i, j)) * s;
    *v[k] = (m.get(k, i) + m.get(i, k)) * s;
}

void Quat::normalize() {
    float f = 1.0f / std::sqrt(normLength());
    w *= f;
    x *= f;
    y *= f;
    z *= f;
}

void Quat::inverse() {
    float n = normLength();
    if (n > 0.0f) {
        float inv = 1.0f / n;
        w *= inv;
        x *= -inv;
        y *= -inv;
        z *= -inv;
    }
}

Quat Quat::operator*(const Quat& q) const {
    return Quat(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x);
}

Vec3 Quat::operator*(const Vec3& v) const {
    Vec3 u(x, y, z);
    Vec3 a = u.crossProduct(v);
    Vec3 b = u.crossProduct(a);
    return v + a * (2.0f * w) + b * 2.0f;
}

bool Quat::isNaN() const {
    return std::isnan(w) || std::isnan(x) || std::isnan(y) || std::isnan(z);
}

float Quat::roll(bool reprojectAxis) const {
    if (reprojectAxis) {
        return std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (y * y + z * z));
    }
    return std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z);
}

float Quat::pitch(bool reprojectAxis) const {
    if (reprojectAxis) {
        return std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + z * z));
    }
    return std::atan2(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z);
}

float Quat::yaw(bool reprojectAxis) const {
    if (reprojectAxis) {
        return std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    }
    float s = std::clamp(-2.0f * (x * z - w * y), -1.0f, 1.0f);
    return std::asin(s);
}

Quat Quat::slerp(float t, const Quat& p, const Quat& q, bool /*shortestPath*/) {
    // Polynomial approximation of sin(t*theta)/sin(theta) with one Newton
    // renormalisation: no trigonometry, square roots or divisions.
    if (t == 0.0f || p == q) return p;
    if (t == 1.0f) return q;

    float d = p.dot(q);
    float sigma = d >= 0.0f ? 1.0f : -1.0f;
    float xv = sigma * d + 1.0f;

    float yv = 1.09f - xv * (0.47653699f - 0.0903321f * xv);
    yv = yv * (1.5f - xv * yv * yv);
    float e = 1.0f - xv * yv;

    float tau = t - 0.5f;
    float a = std::fabs(tau);
    float A = a - tau;
    float B = tau + a;
    float u = 2.0f * a;
    float v = 1.0f - 2.0f * a;

    auto poly = [e](float r) {
        float r2 = r * r;
        return 1.0f +
               e * (r2 - 1.0f) *
                   (-0.33333334f +
                    e * (r2 - 4.0f) *
                        (0.033333335f +
                         e * (r2 - 9.0f) * (-0.0015873016f + 4.409171e-5f * e * (r2 - 16.0f))));
    };
    float pu = poly(u);
    float pv = poly(v);
    float cp = sigma * (A * pu + v * yv * pv);
    float cq = B * pu + v * yv * pv;
    Quat r = p * cp + q * cq;
    float n = r.dot(r);
    return r * (1.5f - 0.5f * n);
}

Quat Quat::nlerp(float t, const Quat& p, const Quat& q, bool shortestPath) {
    Quat r;
    if (p.dot(q) < 0.0f && shortestPath) {
        r = p + ((-q) - p) * t;
    } else {
        r = p + (q - p) * t;
    }
    r.normalize();
    return r;
}

Quat Quat::squad(float t, const Quat& p, const Quat& a, const Quat& b, const Quat& q,
                 bool shortestPath) {
    return slerp(2.0f * t * (1.0f - t), slerp(t, p, q, shortestPath), slerp(t, a, b),
                 shortestPath);
}

Quat Quat::rotation(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis) {
    float k = std::sqrt(from.squaredLength() * to.squaredLength());
    float d = from.dotProduct(to) + k;
    Vec3 axis;
    if (d < k * 1e-6f) {
        if (fallbackAxis != Vec3::ZERO) {
            axis = fallbackAxis;
        } else if (std::fabs(from.x) > std::fabs(from.z)) {
            axis = Vec3(-from.y, from.x, 0.0f);
        } else {
            axis = Vec3(0.0f, -from.z, from.y);
        }
        d = 0.0f;
    } else {
        axis = from.crossProduct(to);
    }
    Quat r(d, axis.x, axis.y, axis.z);
    r.normalize();
    return r;
}

Vec3 Quat::QuaternionToEuler(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    float test = w * y - x * z;
    if (test < -0.4990234375f || test > 0.4990234375f) {
        float sigma = test > 0.0f ? 1.0f : -1.0f;
        return Vec3(0.0f, sigma * 1.5707963f, -2.0f * sigma * std::atan2(x, w));
    }
    float s = std::clamp(-2.0f * (x * z - w * y), -1.0f, 1.0f);
    return Vec3(std::atan2(2.0f * (w * x + y * z), w * w - x * x - y * y + z * z), std::asin(s),
                std::atan2(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z));
}

void Quat::ToAngleAxis(float& angleDegrees, Vec3& axis) const {
    // acos of a w that rounding pushed past +-1 would be NaN.
    float half = std::acos(std::clamp(w, -1.0f, 1.0f));
    float s = std::sin(half);
    if (std::fabs(s) > 1e-4f) {
        axis = Vec3(x, y, z) / s;
        angleDegrees = half * 114.59156f;
        if (angleDegrees > 180.0f) {
            // The same rotation the short way round: the opposite axis.
            angleDegrees = 360.0f - angleDegrees;
            axis = -axis;
        }
    } else {
        angleDegrees = 0.0f;
        axis = Vec3::UNIT_X;
    }
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward;
    f.normalize();
    Vec3 r = up.crossProduct(f);
    r.normalize();
    Vec3 u = f.crossProduct(r);
    Quat q;
    float trace = r.x + u.y + f.z;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (u.z - f.y) * s;
        q.y = (f.x - r.z) * s;
        q.z = (r.y - u.x) * s;
    } else if (r.x >= u.y && r.x >= f.z) {
        float s = std::sqrt(1.0f + r.x - u.y - f.z);
        q.x = 0.5f * s;
        s = 0.5f / s;
        q.y = (r.y + u.x) * s;
        q.z = (r.z + f.x) * s;
        q.w = (u.z - f.y) * s;
    } else if (u.y > f.z) {
        float s = std::sqrt(1.0f + u.y - r.x - f.z);
        q.y = 0.5f * s;
        s = 0.5f / s;
        q.x = (r.y + u.x) * s;
        q.z = (u.z + f.y) * s;
        q.w = (f.x - r.z) * s;
    } else {
        float s = std::sqrt(1.0f + f.z - r.x - u.y);
        q.z = 0.5f * s;
        s = 0.5f / s;
        q.x = (r.z + f.x) * s;
        q.y = (u.z + f.y) * s;
        q.w = (r.y - u.x) * s;
    }
    return q;
}

}  // namespace VRC
