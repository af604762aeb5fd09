#include "render_core/framework/spatial/Ray.h"

#include <algorithm>
#include <cmath>

#include "render_core/framework/spatial/BoundingBox.h"
#include "render_core/framework/spatial/Plane.h"

namespace VRC {

namespace {

// Closest point to p on the segment a-b.
Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab = b - a;
    float len2 = ab.squaredLength();
    if (len2 <= 0.0f) return a;
    float t = std::clamp((p - a).dotProduct(ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

}  // namespace

Ray::Ray(const Vec3& start, const Vec3& end) : m_start(start), m_end(end) { updateDirection(); }

void Ray::setStart(const Vec3& start) {
    m_start = start;
    updateDirection();
}

void Ray::setEnd(const Vec3& end) {
    m_end = end;
    updateDirection();
}

void Ray::updateDirection() {
    m_direction = m_end - m_start;
    m_direction.normalize();
}

bool Ray::isIntersectWith(const Plane& plane, Vec3* hit) const {
    float d0 = plane.getDistance(m_start);
    float d1 = plane.getDistance(m_end);
    if (d0 * d1 > 0.0f) return false;
    float denom = m_direction.dotProduct(plane.m_normal);
    if (denom == 0.0f) return false;
    if (hit) *hit = m_start + m_direction * (-d0 / denom);
    return true;
}

bool Ray::isIntersectWith(const BoundingBox& box) const {
    if (box.isNull()) return false;
    const Vec3 m = (m_start + m_end) * 0.5f;
    const Vec3 l = (m_end - m_start) * 0.5f;
    const Vec3 e = (box.m_max - box.m_min) * 0.5f;
    const Vec3 t = m - box.center();
    const float ax = std::fabs(l.x), ay = std::fabs(l.y), az = std::fabs(l.z);
    if (std::fabs(t.x) > e.x + ax || std::fabs(t.y) > e.y + ay || std::fabs(t.z) > e.z + az) {
        return false;
    }
    if (std::fabs(l.z * t.y - l.y * t.z) > e.y * az + e.z * ay) return false;
    if (std::fabs(l.z * t.x - l.x * t.z) > e.x * az + e.z * ax) return false;
    if (std::fabs(l.y * t.x - l.x * t.y) > e.x * ay + e.y * ax) return false;
    return true;
}

bool Ray::isIntersectWith(const Vec3& c0, const Vec3& c1, const Vec3& c2, Vec3* hit,
                          Vec3* normal) const {
    const Vec3 e1 = c1 - c0;
    const Vec3 e2 = c2 - c0;
    const Vec3 n = e1.crossProduct(e2);
    if (m_oneSided && (m_end - c0).dotProduct(n) > 0.0f) return false;
    const float r = n.dotProduct(m_direction);
    if (r > -0.00001f && r < 0.00001f) return false;
    const Vec3 w = m_start - c0;
    const Vec3 q = w.crossProduct(m_direction);
    const float a = -q.dotProduct(e2) / r;
    const float b = q.dotProduct(e1) / r;
    if (a < 0.0f || b < 0.0f || a + b > 1.0f) return false;
    if (hit) *hit = m_start + m_direction * (-n.dotProduct(w) / r);
    if (normal) {
        *normal = n;
        normal->normalize();
    }
    return true;
}

bool Ray::isIntersectWith(const Vec3& p0, const Vec3& p1, Vec3* hit,
                          float maxSquaredDistance) const {
    const Vec3 d1 = m_end - m_start;
    const Vec3 d2 = p1 - p0;
    const Vec3 r = p0 - m_start;
    const float a = d1.dotProduct(d1);
    const float b = d1.dotProduct(d2);
    const float e = d2.dotProduct(d2);
    const float c = d1.dotProduct(r);
    const float f = d2.dotProduct(r);
    const float denom = a * e - b * b;

    Vec3 pb;
    float dist2;
    if (std::fabs(denom) <= 1e-6f * a * e || a <= 0.0f || e <= 0.0f) {
        // Parallel or degenerate segments: the closest pair of points involves
        // an end point of one of them.
        const Vec3 candidates[4][2] = {{m_start, closestOnSegment(m_start, p0, p1)},
                                       {m_end, closestOnSegment(m_end, p0, p1)},
                                       {closestOnSegment(p0, m_start, m_end), p0},
                                       {closestOnSegment(p1, m_start, m_end), p1}};
        dist2 = -1.0f;
        for (const auto& cand : candidates) {
            float d = cand[0].squaredDistance(cand[1]);
            if (dist2 < 0.0f || d < dist2) {
                dist2 = d;
                pb = cand[1];
            }
        }
    } else {
        const float s = (e * c - f * b) / denom;
        if (!(s >= 0.0f && s <= 1.0f)) return false;
        const float u = (a * f - b * c) / -denom;
        if (!(u >= 0.0f && u <= 1.0f)) return false;
        const Vec3 pa = m_start * (1.0f - s) + m_end * s;
        pb = p0 * (1.0f - u) + p1 * u;
        dist2 = (pa - pb).squaredLength();
    }
    if (dist2 <= maxSquaredDistance) {
        if (hit) *hit = pb;
        return true;
    }
    return false;
}

}  // namespace VRC
