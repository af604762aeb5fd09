#pragma once
// The Delaunay edges of a VRC::Polygon drawn as lines.  The edge indices are
// recomputed while the polygon's index-dirty flag is set and reach the object
// together with the positions while its dirty flag is set; both flags are
// cleared here.  Other geometries leave the mesh unchanged.

#include <memory>
#include <vector>

#include "render_core/framework/geometry/Delaunay.h"
#include "render_core/framework/geometry/GeometryMesh.h"

namespace VRC {

class MeshTriangulation : public GeometryMesh {
public:
    MeshTriangulation();

    void updateMesh() override;

    // Fixed sample data (a small quad outline); not used by updateMesh.
    void calculateVertex(std::vector<Vec2>& out) const;
    void calculateIndex(std::vector<unsigned short>& out) const;

    const std::vector<unsigned short>& getIndexList() const { return m_indices; }

private:
    std::shared_ptr<Delaunay> m_delaunay;
    std::vector<unsigned short> m_indices;
};

}  // namespace VRC
