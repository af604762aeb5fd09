#include "render_core/framework/geometry/MeshRectangle.h"

#include "render_core/core/Vec2.h"
#include "render_core/framework/geometry/Rectangle.h"

namespace VRC {

const Rectangle* MeshRectangle::rectangle() const {
    const Geometry* g = m_geometry.get();
    // Only a rectangle carries the edges and texture orientation read here.
    if (!g || g->getClassType().getID() != Rectangle::classTypeStatic().getID()) return nullptr;
    return static_cast<const Rectangle*>(g);
}

void MeshRectangle::updateMesh() {
    const Rectangle* rect = rectangle();
    if (!rect || !rect->isDirty()) return;
    std::vector<Vec2> positions, uvs;
    std::vector<unsigned short> indices;
    calculateVertex(positions);
    calculateUV(uvs);
    calculateIndex(indices);
    setAttributeArray("attPosition", positions, BU_STATIC);
    setAttributeArray("attUV", uvs, BU_STATIC);
    setIndexArray(indices, BU_STATIC);
}

void MeshRectangle::calculateVertex(std::vector<Vec2>& out) const {
    out.clear();
    const Rectangle* rect = rectangle();
    if (!rect) return;
    const Vec2 c = rect->getCenter();
    const float a = (rect->getRight() - rect->getLeft()) / 2;
    const float b = (rect->getTop() - rect->getBottom()) / 2;
    out = {Vec2(c.x - a, c.y - b), Vec2(c.x + a, c.y - b), Vec2(c.x + a, c.y + b), Vec2(c.x - a, c.y + b)};
}

void MeshRectangle::calculateUV(std::vector<Vec2>& out) const {
    out.clear();
    const Rectangle* rect = rectangle();
    if (!rect) return;
    switch (rect->getTextureOrientation()) {
        case 0: out = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}; break;
        case 1: out = {Vec2(1, 0), Vec2(1, 1), Vec2(0, 1), Vec2(0, 0)}; break;
        case 2: out = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)}; break;
        case 3:
        case 4: out = {Vec2(1, 1), Vec2(0, 1), Vec2(0, 0), Vec2(1, 0)}; break;
        default: break;
    }
}

void MeshRectangle::calculateIndex(std::vector<unsigned short>& out) const {
    if (getBeginMode() == BM_LINE_LOOP)
        out = {0, 1, 2, 3};
    else
        out = {0, 1, 2, 0, 2, 3};
}

}  // namespace VRC
