#include "render_core/framework/geometry/Delaunay.h"

#include <algorithm>

#include "render_core/framework/geometry/Polygon.h"

namespace VRC {

const Delaunay& Delaunay::triangulate(const std::vector<Vertex>& points) {
    m_triangles.clear();
    m_edges.clear();
    m_vertices.clear();
    m_vertices.reserve(points.size());
    for (const Vertex& p : points) m_vertices.emplace_back(p.m_position);
    if (m_vertices.empty()) return *this;

    float minX = m_vertices[0].m_position.x, minY = m_vertices[0].m_position.y;
    float maxX = minX, maxY = minY;
    for (const Vertex& v : m_vertices) {
        minX = std::min(minX, v.m_position.x);
        minY = std::min(minY, v.m_position.y);
        maxX = std::max(maxX, v.m_position.x);
        maxY = std::max(maxY, v.m_position.y);
    }
    const float dx = maxX - minX;
    const float dy = maxY - minY;
    const float deltaMax = dx < dy ? dy : dx;
    const float midX = (minX + maxX) / 2;
    const float midY = (minY + maxY) / 2;

    Vertex p1(midX - 20 * deltaMax, midY - deltaMax);
    Vertex p2(midX, midY + 20 * deltaMax);
    Vertex p3(midX + 20 * deltaMax, midY - deltaMax);
    m_triangles.emplace_back(&p1, &p2, &p3);

    for (size_t n = 0; n < m_vertices.size(); ++n) {
        Vertex& vertex = m_vertices[n];
        vertex.m_index = static_cast<int>(n);

        // A repeated point would only add zero-area triangles.
        bool repeated = false;
        for (size_t k = 0; k < n && !repeated; ++k) {
            repeated = m_vertices[k].almostEqual(vertex);
        }
        if (repeated) continue;

        Polygon polygon;
        for (Triangle& t : m_triangles) {
            if (t.circumCircleContains(vertex)) {
                t.setBad(true);
                polygon.addEdge(t.m_e1);
                polygon.addEdge(t.m_e2);
                polygon.addEdge(t.m_e3);
            }
        }
        m_triangles.erase(std::remove_if(m_triangles.begin(), m_triangles.end(),
                                         [](const Triangle& t) { return t.isBad(); }),
                          m_triangles.end());

        std::vector<Edge>& edges = polygon.getEdgeList();
        for (size_t i = 0; i < edges.size(); ++i) {
            for (size_t j = i + 1; j < edges.size(); ++j) {
                if (edges[i].almostEqual(edges[j])) {
                    edges[i].setBad(true);
                    edges[j].setBad(true);
                }
            }
        }
        edges.erase(std::remove_if(edges.begin(), edges.end(),
                                   [](const Edge& e) { return e.isBad(); }),
                    edges.end());

        for (const Edge& e : edges) {
            m_triangles.emplace_back(e.m_first, e.m_second, &vertex);
        }
    }

    m_triangles.erase(std::remove_if(m_triangles.begin(), m_triangles.end(),
                                     [&](const Triangle& t) {
                                         return t.containsVertex(p1) || t.containsVertex(p2) ||
                                                t.containsVertex(p3);
                                     }),
                      m_triangles.end());

    m_edges.reserve(m_triangles.size() * 3);
    for (const Triangle& t : m_triangles) {
        m_edges.push_back(t.m_e1);
        m_edges.push_back(t.m_e2);
        m_edges.push_back(t.m_e3);
    }
    return *this;
}

const Delaunay& Delaunay::triangulate(const std::vector<Vec2>& points) {
    std::vector<Vertex> vertices;
    vertices.reserve(points.size());
    for (const Vec2& p : points) vertices.emplace_back(p);
    return triangulate(vertices);
}

const Delaunay& Delaunay::triangulate(const std::vector<Vec3>& points) {
    std::vector<Vertex> vertices;
    vertices.reserve(points.size());
    for (const Vec3& p : points) vertices.emplace_back(p.x, p.y);
    return triangulate(vertices);
}

}  // namespace VRC
