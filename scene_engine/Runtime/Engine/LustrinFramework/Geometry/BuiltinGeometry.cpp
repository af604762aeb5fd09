#include "scene_engine/Runtime/Engine/LustrinFramework/Geometry/BuiltinGeometry.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Quad, Object, "Quad", "LustrinEngine::Quad")
LTG_CLASS_RTTI(Rectangle, Object, "Rectangle", "LustrinEngine::Rectangle",
               Property::bind("left", &Rectangle::getLeft, &Rectangle::setLeft, 7);
               Property::bind("right", &Rectangle::getRight, &Rectangle::setRight, 7);
               Property::bind("top", &Rectangle::getTop, &Rectangle::setTop, 7);
               Property::bind("bottom", &Rectangle::getBottom, &Rectangle::setBottom, 7);)

// Abstract: no pool, no creation by name.
class GeometryMeshRTTI : public RTTIType<GeometryMesh, Mesh, GeometryMeshRTTI> {
public:
    GeometryMeshRTTI() : RTTIType(Name("GeometryMesh"), Name("LustrinEngine::GeometryMesh")) {
        m_kind = RTTI_KIND_CLASS;
    }
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(GeometryMesh, GeometryMeshRTTI, "GeometryMesh")
LTG_CLASS_RTTI(MeshQuad, GeometryMesh, "MeshQuad", "LustrinEngine::MeshQuad")
LTG_CLASS_RTTI(MeshRectangle, GeometryMesh, "MeshRectangle", "LustrinEngine::MeshRectangle")

Quad::Quad() : m_vertices(4, Vector2f(0, 0)) {}

void Quad::setVertices(const std::vector<Vector2f>& vertices) {
    if (vertices.size() != 4) return;
    if (vertices == m_vertices) return;
    m_vertices = vertices;
    setChanged(true);
}

void Quad::setCorner(int i, const Vector2f& v) {
    if (m_vertices[size_t(i)] == v) return;
    m_vertices[size_t(i)] = v;
    setChanged(true);
}

void Rectangle::setEdge(float& edge, float v) {
    if (edge == v) return;
    edge = v;
    setChanged(true);
}

void Rectangle::setWidth(float w) {
    if (!(w > 0) || m_right - m_left == w) return;
    setEdge(m_left, -w / 2);
    setEdge(m_right, w / 2);
}

void Rectangle::setHeight(float h) {
    if (!(h > 0) || m_top - m_bottom == h) return;
    setEdge(m_top, h / 2);
    setEdge(m_bottom, -h / 2);
}

void Rectangle::setRect(const Vector4f& r) {
    if (m_left == r.x && m_bottom == r.y && m_right == r.z && m_top == r.w) return;
    m_left = r.x;
    m_bottom = r.y;
    m_right = r.z;
    m_top = r.w;
    setChanged(true);
}

void GeometryMesh::rebuild(const Vector2f corners[4]) {
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    PrimitiveVector<float> data;
    std::vector<float>& v = data.items();
    for (int i = 0; i < 4; ++i) v.insert(v.end(), {corners[i].x, corners[i].y, 0.0f, kUV[i][0], kUV[i][1]});
    setVertexData(data);

    Vector layout;
    for (LTGVertexAttribType semantic : {LTGVertexAttribType::POSITION, LTGVertexAttribType::TEXCOORD0}) {
        SharePtr<VertexAttribDesc> d(lustrin_create_object<VertexAttribDesc>());
        if (!d) return;
        d->setSemantic(semantic);
        layout.pushBack(Variant(static_cast<Object*>(d.get())));
    }
    setVertexAttribDesc(layout);

    if (getSubMeshes().size() == 0) {
        SharePtr<SubMesh> sub(lustrin_create_object<SubMesh>());
        if (!sub) return;
        sub->setMesh(this);
        addSubMesh(sub);
        sub->onLoadEnd();
    }
    SubMesh* first = getSubMesh(0);
    if (!first) return;
    const PrimitiveVector<unsigned short> indices = first->getPrimitiveType() == LTGPrimitive::LINE_LOOP
                                                        ? PrimitiveVector<unsigned short>{0, 1, 3, 2}
                                                        : PrimitiveVector<unsigned short>{0, 1, 2, 1, 3, 2};
    first->setIndices16(indices);
}

void MeshQuad::updateMesh() {
    Quad* q = dynamic_cast<Quad*>(m_geometry.get());
    if (!q || !q->isChanged()) return;
    const Vector2f corners[4] = {q->getLeftBottomVertex(), q->getRightBottomVertex(), q->getLeftTopVertex(),
                                 q->getRightTopVertex()};
    rebuild(corners);
}

void MeshRectangle::updateMesh() {
    Rectangle* r = dynamic_cast<Rectangle*>(m_geometry.get());
    if (!r || !r->isChanged()) return;
    const Vector2f c = r->getCenter();
    const float hw = (r->getRight() - r->getLeft()) / 2;
    const float hh = (r->getTop() - r->getBottom()) / 2;
    const Vector2f corners[4] = {{c.x - hw, c.y - hh}, {c.x + hw, c.y - hh}, {c.x - hw, c.y + hh}, {c.x + hw, c.y + hh}};
    rebuild(corners);
}

}  // namespace LustrinEngine
