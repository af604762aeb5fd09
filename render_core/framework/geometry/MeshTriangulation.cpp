#include "render_core/framework/geometry/MeshTriangulation.h"

#include "foundation/log/VQELog.h"
#include "render_core/framework/geometry/Polygon.h"

namespace VRC {

MeshTriangulation::MeshTriangulation() : m_delaunay(std::make_shared<Delaunay>()) {}

void MeshTriangulation::updateMesh() {
    Geometry* g = m_geometry.get();
    if (!g || g->getClassType().getID() != Polygon::classTypeStatic().getID()) return;
    auto* polygon = static_cast<Polygon*>(g);

    if (polygon->isIndexDirty()) {
        const std::vector<Vertex> points(polygon->getVertexList());
        if (points.size() > 65536) {
            // 16-bit indices cannot address the vertices; keep the old edges.
            VQE_LOGE("MeshTriangulation: %zu vertices exceed 16-bit indices", points.size());
        } else {
            m_delaunay->triangulate(points);
            m_indices.clear();
            for (const Edge& e : m_delaunay->getEdges()) {
                m_indices.push_back(static_cast<unsigned short>(e.m_first->getIndex()));
                m_indices.push_back(static_cast<unsigned short>(e.m_second->getIndex()));
            }
        }
        polygon->clearIndexDirty();
    }

    if (polygon->isDirty()) {
        std::vector<Vec2> positions;
        positions.reserve(polygon->getVertexCount());
        for (const Vertex& v : polygon->getVertexList()) positions.push_back(v.getPosition());
        polygon->clearDirty();
        setBeginMode(BM_LINES);
        setAttributeArray("attPosition", positions, BU_STATIC);
        setIndexArray(m_indices, BU_STATIC);
    }
}

void MeshTriangulation::calculateVertex(std::vector<Vec2>& out) const {
    out = {Vec2(-40, 100), Vec2(300, -200), Vec2(100, 60), Vec2(200, 400)};
}

void MeshTriangulation::calculateIndex(std::vector<unsigned short>& out) const {
    out = {0, 1, 1, 2, 2, 0, 3, 0};
}

}  // namespace VRC
