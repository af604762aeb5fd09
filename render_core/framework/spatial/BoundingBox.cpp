#include "render_core/framework/spatial/BoundingBox.h"

#include "render_core/core/Mat4.h"
#include "render_core/framework/spatial/Sphere.h"

namespace VRC {

void BoundingBox::expandBy(const Vec3& p) {
    if (p.x < m_min.x) m_min.x = p.x;
    if (p.y < m_min.y) m_min.y = p.y;
    if (p.z < m_min.z) m_min.z = p.z;
    if (p.x > m_max.x) m_max.x = p.x;
    if (p.y > m_max.y) m_max.y = p.y;
    if (p.z > m_max.z) m_max.z = p.z;
}

void BoundingBox::expandBy(const BoundingBox& b) {
    if (b.m_min.x < m_min.x) m_min.x = b.m_min.x;
    if (b.m_min.y < m_min.y) m_min.y = b.m_min.y;
    if (b.m_min.z < m_min.z) m_min.z = b.m_min.z;
    if (b.m_max.x > m_max.x) m_max.x = b.m_max.x;
    if (b.m_max.y > m_max.y) m_max.y = b.m_max.y;
    if (b.m_max.z > m_max.z) m_max.z = b.m_max.z;
}

bool BoundingBox::intersects(const BoundingBox& b) const {
    if (isNull() || b.isNull()) return false;
    if (m_max.x < b.m_min.x || m_max.y < b.m_min.y || m_max.z < b.m_min.z) return false;
    if (m_min.x > b.m_max.x || m_min.y > b.m_max.y || m_min.z > b.m_max.z) return false;
    return true;
}

bool BoundingBox::intersects(const Sphere& s) const {
    float sum = 0.0f;
    const float c[3] = {s.m_center.x, s.m_center.y, s.m_center.z};
    const float lo[3] = {m_min.x, m_min.y, m_min.z};
    const float hi[3] = {m_max.x, m_max.y, m_max.z};
    for (int i = 0; i < 3; ++i) {
        if (c[i] < lo[i]) {
            sum += (c[i] - lo[i]) * (c[i] - lo[i]);
        } else if (c[i] > hi[i]) {
            sum += (c[i] - hi[i]) * (c[i] - hi[i]);
        }
    }
    return sum <= s.m_radius * s.m_radius;
}

BoundingBox BoundingBox::operator*(const Mat4& m) const {
    const Vec3& a = m_min;
    const Vec3& b = m_max;
    const Vec3 corners[8] = {a,
                             Vec3(b.x, a.y, a.z),
                             Vec3(b.x, b.y, a.z),
                             Vec3(a.x, b.y, a.z),
                             b,
                             Vec3(a.x, b.y, b.z),
                             Vec3(a.x, a.y, b.z),
                             Vec3(b.x, a.y, b.z)};
    BoundingBox out;
    for (const Vec3& c : corners) out.expandBy(m * c);
    return out;
}

}  // namespace VRC
