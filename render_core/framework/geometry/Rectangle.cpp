#include "render_core/framework/geometry/Rectangle.h"

namespace VRC {

Rectangle::Rectangle(float width, float height, const Vec2& centre)
    : m_left(centre.x - width / 2),
      m_right(centre.x + width / 2),
      m_top(centre.y + height / 2),
      m_bottom(centre.y - height / 2) {
    if (m_left != 0.0f || m_right != 0.0f || m_top != 0.0f || m_bottom != 0.0f) {
        m_dirty = true;
    }
}

Rectangle* Rectangle::create(float width, float height, const Vec2& centre) {
    return new Rectangle(width, height, centre);
}

const Name& Rectangle::baseClassTypeStatic() {
    static const Name name("Polygon");
    return name;
}

const Name& Rectangle::classTypeStatic() {
    static const Name name("Rectangle");
    return name;
}

namespace {

void store(float& field, float value, bool& dirty) {
    if (field != value) {
        field = value;
        dirty = true;
    }
}

}  // namespace

void Rectangle::setLeft(float v) { store(m_left, v, m_dirty); }
void Rectangle::setRight(float v) { store(m_right, v, m_dirty); }
void Rectangle::setTop(float v) { store(m_top, v, m_dirty); }
void Rectangle::setBottom(float v) { store(m_bottom, v, m_dirty); }

void Rectangle::setWidth(float w) {
    if (!(w > 0.0f) || w == m_right - m_left) return;
    setLeft(-w / 2);
    setRight(w / 2);
}

void Rectangle::setHeight(float h) {
    if (!(h > 0.0f) || h == m_top - m_bottom) return;
    setTop(h / 2);
    setBottom(-h / 2);
}

void Rectangle::setRect(const Vec4& r) {
    if (r.x != m_left || r.y != m_bottom || r.z != m_right || r.w != m_top) {
        m_left = r.x;
        m_bottom = r.y;
        m_right = r.z;
        m_top = r.w;
        m_dirty = true;
    }
}

}  // namespace VRC
