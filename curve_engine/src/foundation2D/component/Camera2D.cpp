#include "curve_engine/src/foundation2D/component/Camera2D.h"

#include "curve_engine/src/foundation2D/Transform2D.h"

namespace CurveEngine {

void Camera2D::onNotifyAttachedToEntity() {
    if (Transform2D* t = getTransform()) t->addListener(this);
}

void Camera2D::onNotifyDetachedToEntity() {
    if (Transform2D* t = getTransform()) t->removeListener(this);
}

void Camera2D::setZoomX(float v) {
    if (v == m_zoomX) return;
    m_zoomX = v;
    m_dirty |= 2;
}

void Camera2D::setZoomY(float v) {
    if (v == m_zoomY) return;
    m_zoomY = v;
    m_dirty |= 2;
}

void Camera2D::setNear(float v) {
    if (v == m_near) return;
    m_near = v;
    m_dirty |= 2;
}

void Camera2D::setFar(float v) {
    if (v == m_far) return;
    m_far = v;
    m_dirty |= 2;
}

const VRC::Mat4& Camera2D::getViewMatrix() {
    if (m_dirty & 1) {
        Transform2D* t = getTransform();
        m_viewMatrix = t ? t->getWorldMatrix() : VRC::Mat4::IDENTITY;
        m_viewMatrix.inverse();
        m_dirty &= static_cast<uint8_t>(~1u);
    }
    return m_viewMatrix;
}

const VRC::Mat4& Camera2D::getProjectionMatrix() {
    if (m_dirty & 2) {
        m_projectionMatrix = VRC::Mat4::ortho(-m_zoomX / 2, m_zoomX / 2, -m_zoomY / 2, m_zoomY / 2, m_near, m_far);
        m_dirty &= static_cast<uint8_t>(~2u);
    }
    return m_projectionMatrix;
}

}  // namespace CurveEngine
