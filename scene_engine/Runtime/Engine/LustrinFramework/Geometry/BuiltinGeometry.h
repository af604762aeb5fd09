#pragma once
// Simple 2D shapes and the meshes built from them.  A shape's setters raise
// the object's changed flag (true from construction, never cleared); a
// geometry mesh rebuilds its vertices (x, y, 0, u, v per corner), layout
// (position, first texture coordinate) and indices from its shape when asked.

#include <vector>

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"

namespace LustrinEngine {

class Geometry : public Object {};
class Loop : public Geometry {};
class Polygon : public Loop {};

// Corners in the order left-top, right-top, left-bottom, right-bottom.
class Quad : public Polygon {
    LTG_DECLARE_RTTI(Quad)
public:
    Quad();
    const std::vector<Vector2f>& getVertices() const { return m_vertices; }
    // Only exactly four points are taken.
    void setVertices(const std::vector<Vector2f>& vertices);
    Vector2f getLeftTopVertex() const { return m_vertices[0]; }
    Vector2f getRightTopVertex() const { return m_vertices[1]; }
    Vector2f getLeftBottomVertex() const { return m_vertices[2]; }
    Vector2f getRightBottomVertex() const { return m_vertices[3]; }
    void setLeftTopVertex(const Vector2f& v) { setCorner(0, v); }
    void setRightTopVertex(const Vector2f& v) { setCorner(1, v); }
    void setLeftBottomVertex(const Vector2f& v) { setCorner(2, v); }
    void setRightBottomVertex(const Vector2f& v) { setCorner(3, v); }

private:
    void setCorner(int i, const Vector2f& v);
    std::vector<Vector2f> m_vertices;
};

// Coordinates grow to the right and upwards: top is above bottom.
class Rectangle : public Polygon {
    LTG_DECLARE_RTTI(Rectangle)
public:
    float getLeft() const { return m_left; }
    float getRight() const { return m_right; }
    float getTop() const { return m_top; }
    float getBottom() const { return m_bottom; }
    void setLeft(float v) { setEdge(m_left, v); }
    void setRight(float v) { setEdge(m_right, v); }
    void setTop(float v) { setEdge(m_top, v); }
    void setBottom(float v) { setEdge(m_bottom, v); }
    // Re-centres the rectangle horizontally / vertically on the origin.
    void setWidth(float w);
    void setHeight(float h);
    // (left, bottom, right, top)
    void setRect(const Vector4f& rect);
    Vector4f getRect() const { return Vector4f(m_left, m_bottom, m_right, m_top); }
    Vector2f getCenter() const { return Vector2f((m_left + m_right) / 2, (m_top + m_bottom) / 2); }

private:
    void setEdge(float& edge, float v);
    float m_left = 0;
    float m_right = 0;
    float m_top = 0;
    float m_bottom = 0;
};

class GeometryMesh : public Mesh {
    LTG_DECLARE_RTTI(GeometryMesh)
public:
    void setGeometry(Geometry* geometry) { m_geometry = geometry; }
    Geometry* getGeometry() const { return m_geometry.get(); }
    virtual void updateMesh() = 0;

protected:
    ~GeometryMesh() override = default;
    // Steps shared by both meshes, from the corners left-bottom,
    // right-bottom, left-top, right-top.
    void rebuild(const Vector2f corners[4]);

    SharePtr<Geometry> m_geometry;
};

class MeshQuad : public GeometryMesh {
    LTG_DECLARE_RTTI(MeshQuad)
public:
    void updateMesh() override;
};

class MeshRectangle : public GeometryMesh {
    LTG_DECLARE_RTTI(MeshRectangle)
public:
    void updateMesh() override;
};

}  // namespace LustrinEngine
