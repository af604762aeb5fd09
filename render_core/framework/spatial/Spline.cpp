#include "render_core/framework/spatial/Spline.h"

#include "foundation/log/VQELog.h"

namespace VRC {

Spline::Spline() : m_coeffs(2, -3, 0, 1, -2, 3, 0, 0, 1, -2, 1, 0, 1, -1, 0, 0) {}

void Spline::addPoint(const Vec3& p) {
    m_points.push_back(p);
    if (m_autoCalc) reCalcTangents();
}

const Vec3& Spline::getPoint(size_t i) const {
    if (i >= m_points.size()) {
        VQE_LOGE("Spline::getPoint index %zu out of range (%zu points)", i, m_points.size());
        return Vec3::ZERO;
    }
    return m_points[i];
}

void Spline::updatePoint(size_t i, const Vec3& p) {
    if (i >= m_points.size()) {
        VQE_LOGE("Spline::updatePoint index %zu out of range (%zu points)", i, m_points.size());
        return;
    }
    m_points[i] = p;
    if (m_autoCalc) reCalcTangents();
}

void Spline::reCalcTangents() {
    const size_t n = m_points.size();
    if (n < 2) return;
    const bool closed = m_points[0] == m_points[n - 1];
    m_tangents.resize(n);
    if (closed) {
        m_tangents[0] = (m_points[1] - m_points[n - 2]) * 0.5f;
    } else {
        m_tangents[0] = (m_points[1] - m_points[0]) * 0.5f;
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        m_tangents[i] = (m_points[i + 1] - m_points[i - 1]) * 0.5f;
    }
    m_tangents[n - 1] = closed ? m_tangents[0] : (m_points[n - 1] - m_points[n - 2]) * 0.5f;
}

Vec3 Spline::interpolate(float t) const {
    if (m_points.empty()) {
        VQE_LOGE("Spline::interpolate on a spline without points");
        return Vec3::ZERO;
    }
    // Out-of-range (and NaN) parameters would index past the points.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const float f = static_cast<float>(m_points.size() - 1) * t;
    const size_t segment = static_cast<size_t>(f);
    return interpolate(segment, f - static_cast<float>(segment));
}

Vec3 Spline::interpolate(size_t segment, float t) const {
    const size_t n = m_points.size();
    if (segment >= n) {
        VQE_LOGE("Spline::interpolate segment %zu out of range (%zu points)", segment, n);
        return n ? m_points[n - 1] : Vec3::ZERO;
    }
    if (segment + 1 == n || t == 0.0f) return m_points[segment];
    if (t == 1.0f) return m_points[segment + 1];

    const Vec3& p0 = m_points[segment];
    const Vec3& p1 = m_points[segment + 1];
    // Tangents exist for every point once there are two or more.
    const Vec3& t0 = m_tangents[segment];
    const Vec3& t1 = m_tangents[segment + 1];
    const Mat4 g(p0.x, p1.x, t0.x, t1.x,  //
                 p0.y, p1.y, t0.y, t1.y,  //
                 p0.z, p1.z, t0.z, t1.z,  //
                 1, 1, 1, 1);
    const float t2 = t * t;
    const Vec4 r = (g * m_coeffs) * Vec4(t2 * t, t2, t, 1.0f);
    return Vec3(r.x, r.y, r.z);
}

void Spline::clear() {
    m_points.clear();
    m_tangents.clear();
}

}  // namespace VRC
