#pragma once
// Delaunay triangulation of 2D points: triangles that cover the convex hull
// without overlap, none with another point strictly inside its circumcircle
// (up to the rounding of nearly co-circular points).
//
// The triangles and edges point at the object's own copy of the vertices, so
// they stay valid until the next triangulate() or the object's destruction.
// Each vertex's index is its position in the input.  Points that repeat an
// earlier point, and points with a coordinate that is not finite, keep their
// index but take no part in the triangles.

#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/framework/geometry/Triangle.h"

namespace VRC {

class Delaunay {
public:
    Delaunay() = default;
    // Copying would leave the triangles pointing into the source's vertices.
    Delaunay(const Delaunay&) = delete;
    Delaunay& operator=(const Delaunay&) = delete;

    const Delaunay& triangulate(const std::vector<Vertex>& points);
    const Delaunay& triangulate(const std::vector<Vec2>& points);
    // z is dropped.
    const Delaunay& triangulate(const std::vector<Vec3>& points);

    const std::vector<Triangle>& getTriangles() const { return m_triangles; }
    // The three edges of every triangle in triangle order (inner edges twice).
    const std::vector<Edge>& getEdges() const { return m_edges; }
    const std::vector<Vertex>& getVertices() const { return m_vertices; }

private:
    std::vector<Triangle> m_triangles;
    std::vector<Edge> m_edges;
    std::vector<Vertex> m_vertices;
};

}  // namespace VRC
