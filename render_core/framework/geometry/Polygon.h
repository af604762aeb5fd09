#pragma once
// A closed loop of vertices (and, for the triangulation mesh, its edges).
// Indices passed to the accessors are checked; a bad index is logged and ignored.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render_core/framework/geometry/Edge.h"

namespace VRC {

class Polygon : public Loop {
public:
    Polygon();
    // Copies the vertices and the two extra values, not the edges, flags or names.
    Polygon(const Polygon& o);
    Polygon& operator=(const Polygon& o);

    static const Name& baseClassTypeStatic();
    static const Name& classTypeStatic();
    const Name& getBaseClassType() const override { return baseClassTypeStatic(); }
    const Name& getClassType() const override { return classTypeStatic(); }

    void insertVertex(const Vertex& v);
    // Inserts before position i (i == count appends).
    void insertVertex(const Vertex& v, size_t i);
    // Out-of-range indices return Vertex::ORIGIN (const) or a scratch vertex.
    const Vertex& getVertex(size_t i) const;
    Vertex& getVertex(size_t i);
    void setVertex(const Vertex& v, size_t i);
    void deleteVertex(size_t i);
    size_t getVertexCount() const { return m_vertices.size(); }
    std::vector<Vertex>& getVertexList() { return m_vertices; }
    const std::vector<Vertex>& getVertexList() const { return m_vertices; }

    // Drops vertices equal (exactly) to their successor, the last and first
    // counting as neighbours.  A single vertex is kept.
    void removeDuplicates();
    void reset();

    // The same cycle of positions from any starting vertex, same direction.
    // Two empty polygons are not equal.
    bool operator==(const Polygon& o) const;
    bool operator!=(const Polygon& o) const { return !(*this == o); }

    // Angle-sum test; exact for convex polygons; a point on a vertex is inside.
    bool isPointInside(const Vertex& p) const;

    void addEdge(const Edge& e) { m_edges.push_back(e); }
    std::vector<Edge>& getEdgeList() { return m_edges; }
    const std::vector<Edge>& getEdgeList() const { return m_edges; }

    using Geometry::setDirty;
    void setDirty() { m_dirty = true; }
    void setIndexDirty() { m_indexDirty = true; }
    bool isIndexDirty() const { return m_indexDirty; }
    void clearIndexDirty() { m_indexDirty = false; }

protected:
    std::vector<Vertex> m_vertices;
    Vec2 m_extra;
    int32_t m_extraValue = 0;
    std::vector<Edge> m_edges;
    bool m_indexDirty = false;

private:
    Vertex m_scratch;  // returned for out-of-range non-const access
};

}  // namespace VRC
