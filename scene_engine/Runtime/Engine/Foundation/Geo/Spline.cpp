#include "scene_engine/Runtime/Engine/Foundation/Geo/Spline.h"

#include <algorithm>

namespace LustrinEngine {

namespace {

// Splits u over n points into a segment and a local parameter.  u above 1 is
// held at the end; below 0 the first segment is extended backwards.
void splitParameter(int n, float u, int* segment, float* t) {
    u = std::min(u, 1.0f);
    float x = static_cast<float>(n - 1) * u;
    unsigned i = x > 0.0f ? static_cast<unsigned>(x) : 0u;
    *segment = static_cast<int>(i);
    *t = x - static_cast<float>(i);
}

bool isClosed(const std::vector<Vector3f>& points) {
    return points.size() > 1 && points.front() == points.back();
}

}  // namespace

Vector3f CatmullSpline::getPoint(int index) const {
    if (index < 0 || index >= getPointCount()) return Vector3f::zero;
    return m_points[index];
}

void CatmullSpline::updatePoint(int index, const Vector3f& p) {
    if (index < 0 || index >= getPointCount()) return;
    m_points[index] = p;
}

Vector3f CatmullSpline::safeGetPoint(int index) const {
    int n = getPointCount();
    if (isClosed(m_points)) {
        index %= n;
        if (index < 0) index += n;
        return m_points[index];
    }
    return m_points[std::clamp(index, 0, n - 1)];
}

Vector3f CatmullSpline::interpolate(float u) const {
    if (m_points.empty()) return Vector3f::zero;
    int segment;
    float t;
    splitParameter(getPointCount(), u, &segment, &t);
    return interpolate(segment, t);
}

Vector3f CatmullSpline::interpolate(int segment, float t) const {
    if (m_points.empty()) return Vector3f::zero;
    const Vector3f p0 = safeGetPoint(segment - 1);
    const Vector3f p1 = safeGetPoint(segment);
    const Vector3f p2 = safeGetPoint(segment + 1);
    const Vector3f p3 = safeGetPoint(segment + 2);
    const float t2 = t * t;
    const float t3 = t2 * t;
    const double dt = t, dt2 = t2, dt3 = t3;
    const float w0 = static_cast<float>(2.0 * dt2 - dt3 - dt);
    const float w1 = static_cast<float>(3.0 * dt3 - 5.0 * dt2 + 2.0);
    const float w2 = static_cast<float>(4.0 * dt2 - 3.0 * dt3 + dt);
    const float w3 = static_cast<float>(dt3 - dt2);
    return (p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3) * 0.5f;
}

// Stored column by column; row by row it is the cubic Hermite basis
// (2, -2, 1, 1), (-3, 3, -2, -1), (0, 0, 1, 0), (1, 0, 0, 0).
Spline::Spline() : m_basis(2, -3, 0, 1, -2, 3, 0, 0, 1, -2, 1, 0, 1, -1, 0, 0) {}

void Spline::addPoint(const Vector3f& p) {
    m_points.push_back(p);
    m_tangents.push_back(Vector3f::zero);
    if (m_autoTangents) reCalcTangents();
}

Vector3f Spline::getPoint(int index) const {
    if (index < 0 || index >= getPointCount()) return Vector3f::zero;
    return m_points[index];
}

Vector3f Spline::getTangent(int index) const {
    if (index < 0 || index >= getPointCount()) return Vector3f::zero;
    return m_tangents[index];
}

void Spline::updatePoint(int index, const Vector3f& p) {
    if (index < 0 || index >= getPointCount()) return;
    m_points[index] = p;
    if (m_autoTangents) reCalcTangents();
}

void Spline::clear() {
    m_points.clear();
    m_tangents.clear();
}

void Spline::reCalcTangents() {
    const int n = getPointCount();
    if (n <= 1) return;
    const bool closed = isClosed(m_points);
    const std::vector<Vector3f>& p = m_points;
    m_tangents[0] = closed ? (p[1] - p[n - 2]) * 0.5f : (p[1] - p[0]) * 0.5f;
    for (int i = 1; i < n - 1; ++i) m_tangents[i] = (p[i + 1] - p[i - 1]) * 0.5f;
    m_tangents[n - 1] = closed ? m_tangents[0] : (p[n - 1] - p[n - 2]) * 0.5f;
}

Vector3f Spline::interpolate(float u) const {
    if (m_points.empty()) return Vector3f::zero;
    int segment;
    float t;
    splitParameter(getPointCount(), u, &segment, &t);
    return interpolate(segment, t);
}

Vector3f Spline::interpolate(int segment, float t) const {
    const int n = getPointCount();
    if (n == 0) return Vector3f::zero;
    segment = std::clamp(segment, 0, n - 1);
    if (segment == n - 1 || t == 0.0f) return m_points[segment];
    if (t == 1.0f) return m_points[segment + 1];
    // (t^3, t^2, t, 1) x basis gives the weights of p[i], p[i+1], m[i], m[i+1].
    const float powers[4] = {t * t * t, t * t, t, 1.0f};
    float w[4];
    for (int c = 0; c < 4; ++c) {
        w[c] = 0.0f;
        for (int r = 0; r < 4; ++r) w[c] += powers[r] * m_basis.Get(r, c);
    }
    return m_points[segment] * w[0] + m_points[segment + 1] * w[1] + m_tangents[segment] * w[2] +
           m_tangents[segment + 1] * w[3];
}

}  // namespace LustrinEngine
