// Vertex, Edge and Triangle: the building blocks of triangulation.
#include <cmath>

#include "render_core/framework/geometry/Triangle.h"

namespace VRC {

const Vertex Vertex::ORIGIN;
const Edge Edge::ORIGIN;
const Triangle Triangle::ORIGIN;

bool Vertex::nearlyEqual(float a, float b) {
    const float diff = std::fabs(a - b);
    return diff < 1.1754944e-38f || diff <= 2.0f * 1.1920929e-7f * std::fabs(a + b);
}

namespace {

bool sameEnd(const Vertex* a, const Vertex* b) {
    if (!a || !b) return a == b;
    return a->almostEqual(*b);
}

}  // namespace

bool Edge::almostEqual(const Edge& o) const {
    return (sameEnd(m_first, o.m_first) && sameEnd(m_second, o.m_second)) ||
           (sameEnd(m_first, o.m_second) && sameEnd(m_second, o.m_first));
}

Triangle::Triangle(Vertex* p1, Vertex* p2, Vertex* p3)
    : m_p1(p1), m_p2(p2), m_p3(p3), m_e1(p1, p2), m_e2(p2, p3), m_e3(p3, p1) {}

Triangle::Triangle(const Triangle& o)
    : Geometry(o),
      m_p1(o.m_p1),
      m_p2(o.m_p2),
      m_p3(o.m_p3),
      m_e1(o.m_e1.m_first, o.m_e1.m_second),
      m_e2(o.m_e2.m_first, o.m_e2.m_second),
      m_e3(o.m_e3.m_first, o.m_e3.m_second) {}

Triangle& Triangle::operator=(const Triangle& o) {
    m_p1 = o.m_p1;
    m_p2 = o.m_p2;
    m_p3 = o.m_p3;
    m_e1.m_first = o.m_e1.m_first;
    m_e1.m_second = o.m_e1.m_second;
    m_e2.m_first = o.m_e2.m_first;
    m_e2.m_second = o.m_e2.m_second;
    m_e3.m_first = o.m_e3.m_first;
    m_e3.m_second = o.m_e3.m_second;
    m_dirty = o.m_dirty;
    return *this;
}

bool Triangle::containsVertex(const Vertex& v) const {
    return (m_p1 && m_p1->almostEqual(v)) || (m_p2 && m_p2->almostEqual(v)) ||
           (m_p3 && m_p3->almostEqual(v));
}

bool Triangle::circumCircleContains(const Vertex& v) const {
    if (!m_p1 || !m_p2 || !m_p3) return false;
    const Vec2& a = m_p1->m_position;
    const Vec2& b = m_p2->m_position;
    const Vec2& c = m_p3->m_position;
    const float ab = a.squaredLength();
    const float cd = b.squaredLength();
    const float ef = c.squaredLength();
    const float denomX = c.x * (b.y - a.y) + a.x * (c.y - b.y) + b.x * (a.y - c.y);
    const float denomY = (b.x - a.x) * c.y + a.y * (c.x - b.x) + b.y * (a.x - c.x);
    if (denomX == 0.0f || denomY == 0.0f) {
        return false;
    }
    const float cx = 0.5f * (ab * (c.y - b.y) + cd * (a.y - c.y) + ef * (b.y - a.y)) / denomX;
    const float cy = 0.5f * (ab * (c.x - b.x) + cd * (a.x - c.x) + ef * (b.x - a.x)) / denomY;
    const Vec2 centre(cx, cy);
    return a.squaredDistance(centre) >= v.m_position.squaredDistance(centre);
}

}  // namespace VRC
