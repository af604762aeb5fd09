#pragma once
// A textured quad (two triangles) or, with begin mode line loop, an outline
// over a VRC::Rectangle.  Rebuilt while the rectangle is dirty; the owner of
// the rectangle clears its dirty flag.

#include <vector>

#include "render_core/framework/geometry/GeometryMesh.h"

namespace VRC {

class Rectangle;

class MeshRectangle : public GeometryMesh {
public:
    MeshRectangle() = default;

    void updateMesh() override;

    // Bottom-left, bottom-right, top-right, top-left.
    void calculateVertex(std::vector<Vec2>& out) const;
    // By the rectangle's texture orientation; nothing for unknown orientations.
    void calculateUV(std::vector<Vec2>& out) const;
    void calculateIndex(std::vector<unsigned short>& out) const;

private:
    const Rectangle* rectangle() const;
};

}  // namespace VRC
