#include "render_core/framework/geometry/Box2D.h"

#include <cfloat>

#include "render_core/core/Mat4.h"

namespace VRC {

Box2D::Box2D() : m_max(-FLT_MAX, -FLT_MAX), m_min(FLT_MAX, FLT_MAX) {}

Box2D::Box2D(const Vec2& min, const Vec2& max) : m_max(max), m_min(min) {}

const Name& Box2D::baseClassTypeStatic() {
    static const Name name("Geometry");
    return name;
}

const Name& Box2D::classTypeStatic() {
    static const Name name("Box2D");
    return name;
}

void Box2D::reset() {
    m_max = Vec2(-FLT_MAX, -FLT_MAX);
    m_min = Vec2(FLT_MAX, FLT_MAX);
}

void Box2D::merge(const Vec2& p) {
    if (p.x < m_min.x) m_min.x = p.x;
    if (p.y < m_min.y) m_min.y = p.y;
    if (p.x > m_max.x) m_max.x = p.x;
    if (p.y > m_max.y) m_max.y = p.y;
}

void Box2D::merge(const Vec2* points, unsigned count) {
    if (!points) return;
    for (unsigned i = 0; i < count; ++i) merge(points[i]);
}

void Box2D::merge(const Box2D& b) {
    if (b.m_min.x < m_min.x) m_min.x = b.m_min.x;
    if (b.m_min.y < m_min.y) m_min.y = b.m_min.y;
    if (b.m_max.x > m_max.x) m_max.x = b.m_max.x;
    if (b.m_max.y > m_max.y) m_max.y = b.m_max.y;
}

std::vector<Vec2> Box2D::getCorners() const {
    return {Vec2(m_min.x, m_max.y), Vec2(m_min.x, m_min.y), Vec2(m_max.x, m_min.y),
            Vec2(m_max.x, m_max.y)};
}

bool Box2D::intersects(const Box2D& o) const {
    if (!isValid() || !o.isValid()) return false;
    const bool xOverlap = (m_min.x >= o.m_min.x && m_min.x <= o.m_max.x) ||
                          (m_min.x <= o.m_min.x && m_max.x >= o.m_min.x);
    const bool yOverlap = (m_min.y >= o.m_min.y && m_min.y <= o.m_max.y) ||
                          (m_min.y <= o.m_min.y && m_max.y >= o.m_min.y);
    return xOverlap && yOverlap;
}

bool Box2D::contain(const Box2D& o) const {
    return isValid() && o.isValid() && m_max.x > o.m_max.x && m_min.x < o.m_min.x &&
           m_min.y < o.m_min.y && m_max.y > o.m_max.y;
}

bool Box2D::containPoint(const Vec2& p) const {
    return isValid() && m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y;
}

Box2D Box2D::operator*(const Mat4& m) const {
    if (!isValid()) return *this;
    const Vec2 corners[4] = {m_min, Vec2(m_max.x, m_min.y), m_max, Vec2(m_min.x, m_max.y)};
    Box2D out;
    for (const Vec2& c : corners) {
        Vec3 p = m * Vec3(c.x, c.y, 0.0f);
        out.merge(Vec2(p.x, p.y));
    }
    return out;
}

}  // namespace VRC
