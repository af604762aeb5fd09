#pragma once
// The animation overlay of an entity: an extra translation, scale and
// rotation (about a centre given as fractions of the bounding box) that the
// entity's transform composes into its local matrix, and an alpha factor the
// sprite renderers multiply in.  The entity's own transform is untouched.

#include "curve_engine/src/foundation2D/Component2D.h"
#include "curve_engine/src/foundation2D/CurveListener.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace CurveEngine {

class Transform2D;

class AnimTransform2D : public Component2D, public CurveListener {
    CURVE_CLASS_NAMES("AnimTransform2D", "Component2D")

public:
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    void onNotify() override { m_dirty = true; }

    void setPosition(const VRC::Vec2& v);
    void setScale(const VRC::Vec2& v);
    void setRotationCenter(const VRC::Vec2& v);
    void setRotation(float degrees);
    void setDirty();
    const VRC::Mat4& getLocalMatrix(Transform2D* transform);

    VRC::Vec2 m_position{0.0f, 0.0f};
    VRC::Vec2 m_scale{1.0f, 1.0f};
    float m_rotation = 0.0f;  // radians
    VRC::Vec2 m_rotationCenter{0.5f, 0.5f};
    float m_alpha = 1.0f;

private:
    VRC::Mat4 m_localMatrix = VRC::Mat4::IDENTITY;
    bool m_dirty = true;
};

}  // namespace CurveEngine
