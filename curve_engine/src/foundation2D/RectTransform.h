#pragma once
// Places an entity as a rectangle inside its parent rectangle by anchors,
// margins and a pivot.  Its hierarchy is separate from Transform2D's; the
// sprite renderer uses it in place of the entity's Transform2D when present.

#include <cstdint>
#include <vector>

#include "curve_engine/src/foundation2D/Component2D.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/framework/geometry/Rectangle.h"

namespace CurveEngine {

class CurveListener;

class RectTransform : public Component2D {
    CURVE_CLASS_NAMES("RectTransform", "Component2D")

public:
    void setAnchorMin(const VRC::Vec2& v);
    void setAnchorMax(const VRC::Vec2& v);
    void setAnchor(const VRC::Vec2& v) {
        setAnchorMin(v);
        setAnchorMax(v);
    }
    const VRC::Vec2& getAnchorMin() const { return m_anchorMin; }
    const VRC::Vec2& getAnchorMax() const { return m_anchorMax; }
    bool isAnchorPolymeric() const { return m_anchorMin == m_anchorMax; }
    void setPivot(const VRC::Vec2& v);
    const VRC::Vec2& getPivot() const { return m_pivot; }
    void setWidth(float w);
    void setHeight(float h);
    float getWidth();
    float getHeight();
    // Margins when the anchors differ.  A change moves the rectangle, so the
    // local matrix goes stale and the children follow.
    void setRect(float left, float right, float top, float bottom);
    VRC::Vec4 getRect() const { return m_rect.getRect(); }
    void setPosition(const VRC::Vec3& v);
    void setScale(const VRC::Vec3& v);
    void setRotation(const VRC::Vec3& v);
    const VRC::Vec3& getPosition() const { return m_position; }
    const VRC::Vec3& getScale() const { return m_scale; }
    const VRC::Vec3& getRotation() const { return m_rotation; }
    const VRC::Vec2& getAnchoredPosition() const { return m_anchoredPosition; }

    bool addTransform(RectTransform* child);
    bool removeTransform(RectTransform* child);
    int findTransform(RectTransform* child) const;
    void setParentTransform(RectTransform* parent) { m_parent = parent; }
    RectTransform* getParentTransform() const { return m_parent; }

    void addTransformChangedListener(CurveListener* listener);
    void removeTransformChangedListener(CurveListener* listener);

    // (left, bottom, right, top) of the rectangle about its pivot.
    VRC::Vec4 updateAutoRect();
    VRC::Mat4 getLocalMatrix();
    VRC::Mat4 getWorldMatrix();
    void onTransformChanged();

private:
    void changed();
    VRC::Vec2 parentSize();

    VRC::Vec2 m_anchorMin{0.5f, 0.5f};
    VRC::Vec2 m_anchorMax{0.5f, 0.5f};
    VRC::Vec2 m_anchoredPosition;
    VRC::Vec2 m_pivot{0.5f, 0.5f};
    float m_width = 0.0f;
    float m_height = 0.0f;
    VRC::Rectangle m_rect;
    VRC::Vec3 m_position{0.0f, 0.0f, 0.0f};
    VRC::Vec3 m_scale{1.0f, 1.0f, 1.0f};
    VRC::Vec3 m_rotation{0.0f, 0.0f, 0.0f};
    RectTransform* m_parent = nullptr;
    std::vector<RectTransform*> m_children;
    std::vector<CurveListener*> m_listeners;
    uint8_t m_dirty = 3;
    VRC::Mat4 m_localMatrix = VRC::Mat4::IDENTITY;
    VRC::Mat4 m_worldMatrix = VRC::Mat4::IDENTITY;
};

}  // namespace CurveEngine
