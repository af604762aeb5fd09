#pragma once
// An axis-aligned rectangle (y grows upwards) with the texture orientation
// its mesh uses.  Setters mark the geometry dirty only when a value changes.

#include "render_core/core/Vec4.h"
#include "render_core/framework/geometry/Polygon.h"

namespace VRC {

class Rectangle : public Polygon {
public:
    Rectangle() = default;
    Rectangle(float width, float height, const Vec2& centre);
    static Rectangle* create(float width, float height, const Vec2& centre);

    static const Name& baseClassTypeStatic();
    static const Name& classTypeStatic();
    const Name& getBaseClassType() const override { return baseClassTypeStatic(); }
    const Name& getClassType() const override { return classTypeStatic(); }

    void setLeft(float v);
    void setRight(float v);
    void setTop(float v);
    void setBottom(float v);
    float getLeft() const { return m_left; }
    float getRight() const { return m_right; }
    float getTop() const { return m_top; }
    float getBottom() const { return m_bottom; }
    // Re-centres on x = 0 (y = 0); ignored unless positive and different.
    void setWidth(float w);
    void setHeight(float h);
    float getWidth() const { return m_right - m_left; }
    float getHeight() const { return m_top - m_bottom; }
    // r = (left, bottom, right, top)
    void setRect(const Vec4& r);
    Vec4 getRect() const { return Vec4(m_left, m_bottom, m_right, m_top); }
    Vec2 getCenter() const { return Vec2((m_left + m_right) / 2, (m_top + m_bottom) / 2); }
    void setTextureOrientation(int o) { m_textureOrientation = o; }
    int getTextureOrientation() const { return m_textureOrientation; }

protected:
    float m_left = 0.0f;
    float m_right = 0.0f;
    float m_top = 0.0f;
    float m_bottom = 0.0f;
    int m_textureOrientation = 0;
};

}  // namespace VRC
