#pragma once
// Where an entity's visible content is: untransformed (the content box the
// transform's anchor refers to), in the parent's space with all descendants
// (the local box) and in the world (cached).  Enabled, it draws the world box
// as an outline; it starts disabled and green.

#include <cstdint>

#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "render_core/framework/geometry/Box2D.h"

namespace CurveEngine {

class Camera2D;

class BoundingBox2D : public SpriteRenderer {
    CURVE_CLASS_NAMES("BoundingBox2D", "SpriteRenderer")

public:
    BoundingBox2D() { m_enabled = false; }
    ~BoundingBox2D() override;

    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    void onRender(const RenderContext2D& context) override;
    void onNotify() override { m_dirty |= 2; }
    void onUpdate(const FrameContext2D& context) override;
    virtual const VRC::Box2D& getWorldBox2d() const;

    const VRC::Box2D& getOriginalBox2D() const;
    const VRC::Box2D& getLocalBox2D() const;
    const VRC::Box2D& getLocalBox2DWithScale() const;
    void setLocalBox2D(const VRC::Box2D& box);
    void setColor(const VRC::Color& color) { m_outlineColor = color; }
    const VRC::Color& getOutlineColor() const { return m_outlineColor; }
    float width() const;
    float height() const;
    bool isOutOfFrustum(Camera2D* camera) const;
    void displayRectangle();

private:
    // The entity's and its descendants' box before this entity's matrix.
    VRC::Box2D mergedBox() const;

    mutable VRC::Box2D m_originalBox;
    mutable VRC::Box2D m_localBox;
    mutable VRC::Box2D m_worldBox;
    mutable VRC::Box2D m_localBoxWithScale;
    mutable uint8_t m_dirty = 0;
    VRC::Color m_outlineColor{0.0f, 1.0f, 0.0f, 1.0f};
    VRC::SharePtr<Pass2D> m_pass;
    bool m_customBox = false;
};

}  // namespace CurveEngine
