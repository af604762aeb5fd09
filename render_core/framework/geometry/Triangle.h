#pragma once
// A triangle over three vertices it does not own, with its three edges
// (p1-p2, p2-p3, p3-p1).  The dirty flag doubles as the "bad" mark of the
// triangulator.

#include "render_core/framework/geometry/Edge.h"

namespace VRC {

class Triangle : public Geometry {
public:
    Vertex* m_p1 = nullptr;
    Vertex* m_p2 = nullptr;
    Vertex* m_p3 = nullptr;
    Edge m_e1;
    Edge m_e2;
    Edge m_e3;

    static const Triangle ORIGIN;

    Triangle() = default;
    Triangle(Vertex* p1, Vertex* p2, Vertex* p3);
    Triangle(const Triangle& o);
    Triangle& operator=(const Triangle& o);

    bool isBad() const { return m_dirty; }
    void setBad(bool bad) { m_dirty = bad; }

    // Any corner nearly equal to v.
    bool containsVertex(const Vertex& v) const;
    // v inside or on the circumcircle.  Collinear corners have no circumcircle
    // and contain nothing.
    bool circumCircleContains(const Vertex& v) const;
};

}  // namespace VRC
