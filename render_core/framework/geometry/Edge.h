#pragma once
// An edge between two vertices it does not own.  The dirty flag doubles as
// the "bad" mark of the triangulator.

#include "render_core/framework/geometry/Vertex.h"

namespace VRC {

class Edge : public Geometry {
public:
    Vertex* m_first = nullptr;
    Vertex* m_second = nullptr;

    static const Edge ORIGIN;

    Edge() = default;
    Edge(Vertex* first, Vertex* second) : m_first(first), m_second(second) {}
    Edge(const Edge& o) : Geometry(o), m_first(o.m_first), m_second(o.m_second) {}
    Edge& operator=(const Edge& o) {
        Geometry::operator=(o);
        m_first = o.m_first;
        m_second = o.m_second;
        return *this;
    }

    bool isBad() const { return m_dirty; }
    void setBad(bool bad) { m_dirty = bad; }

    // The same ends (nearly) in either order.  Edges with a missing end are
    // equal only to edges whose missing ends match.
    bool almostEqual(const Edge& o) const;
};

}  // namespace VRC
