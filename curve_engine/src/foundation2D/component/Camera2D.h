#pragma once
// An orthographic camera on an entity; it looks from its entity's transform.
// Created zero-filled: until a zoom, near or far setter runs, the projection
// stays all zeros.

#include <cstdint>

#include "curve_engine/src/foundation2D/Component2D.h"
#include "curve_engine/src/foundation2D/CurveListener.h"
#include "render_core/core/Mat4.h"

namespace CurveEngine {

class Camera2D : public Component2D, public CurveListener {
    CURVE_CLASS_NAMES("Camera2D", "Component2D")

public:
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    void onNotify() override { m_dirty |= 1; }

    void setZoomX(float v);
    void setZoomY(float v);
    void setNear(float v);
    void setFar(float v);
    float getZoomX() const { return m_zoomX; }
    float getZoomY() const { return m_zoomY; }
    float getNear() const { return m_near; }
    float getFar() const { return m_far; }

    const VRC::Mat4& getViewMatrix();
    const VRC::Mat4& getProjectionMatrix();

private:
    float m_zoomX = 0.0f;
    float m_zoomY = 0.0f;
    float m_near = 0.0f;
    float m_far = 1000.0f;
    VRC::Mat4 m_viewMatrix = VRC::Mat4::ZERO;
    VRC::Mat4 m_projectionMatrix = VRC::Mat4::ZERO;
    uint8_t m_dirty = 0;
};

}  // namespace CurveEngine
