#include "second_engine/Camera.h"

#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

namespace {
constexpr uint8_t kProjectionAndPlanes = Camera::DIRTY_PROJECTION | Camera::DIRTY_PLANES;
constexpr uint8_t kAll = Camera::DIRTY_VIEW | kProjectionAndPlanes;
}  // namespace

Component* Camera::clone() {
    auto* copy = QuorRegistry::create<Camera>();
    if (!copy) return nullptr;
    copy->m_name = m_name;
    copy->m_cameraType = m_cameraType;
    copy->m_viewport = m_viewport;
    copy->m_fovy = m_fovy;
    copy->m_aspectRatio = m_aspectRatio;
    copy->m_orthoScale = m_orthoScale;
    copy->m_zNear = m_zNear;
    return copy;
}

void Camera::onNotifyAttachedToEntity() {
    if (m_entity) m_entity->getTransform().addTransformChangedListener(this);
}

void Camera::onNotifyDetachedToEntity() {
    if (m_entity) m_entity->getTransform().removeTransformChangedListener(this);
    m_dirtyFlags |= DIRTY_VIEW | DIRTY_PLANES;
}

void Camera::onTransformChanged() { m_dirtyFlags |= DIRTY_VIEW | DIRTY_PLANES; }

void Camera::setCameraType(CameraType type) {
    if (type == m_cameraType) return;
    m_cameraType = type;
    m_dirtyFlags |= kAll;
}

void Camera::setViewport(const VisualArea& viewport) {
    m_viewport = viewport;
    m_dirtyFlags |= kProjectionAndPlanes;
}

void Camera::setFovy(float fovy) {
    if (fovy == m_fovy) return;
    m_fovy = fovy;
    if (m_cameraType == CAMERA_PERSPECTIVE) m_dirtyFlags |= kProjectionAndPlanes;
}

void Camera::setOrthoScale(float scale) {
    if (scale == m_orthoScale) return;
    m_orthoScale = scale;
    if (m_cameraType == CAMERA_ORTHO) m_dirtyFlags |= kProjectionAndPlanes;
}

void Camera::setAspectRatio(float aspect) {
    if (aspect == m_aspectRatio) return;
    m_aspectRatio = aspect;
    m_dirtyFlags |= kProjectionAndPlanes;
}

void Camera::setZNear(float zNear) {
    if (zNear == m_zNear) return;
    m_zNear = zNear;
    m_dirtyFlags |= kProjectionAndPlanes;
}

void Camera::setZFar(float zFar) {
    if (zFar == m_zFar) return;
    m_zFar = zFar;
    m_dirtyFlags |= kProjectionAndPlanes;
}

void Camera::setProjectionMatrix(const VRC::Mat4& projection) {
    m_frustum.setProjectionMatrix(projection);
    m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_PROJECTION);
    m_dirtyFlags |= DIRTY_PLANES;
}

void Camera::setProjectionMode(int mode) {
    if (mode == m_projectionMode) return;
    m_projectionMode = mode;
    m_dirtyFlags |= kProjectionAndPlanes;
}

void Camera::setPiImageSize(const VRC::Vec2& size) {
    if (size.x == m_piImageSize[0] && size.y == m_piImageSize[1]) return;
    m_piImageSize[0] = size.x;
    m_piImageSize[1] = size.y;
    m_dirtyFlags |= kProjectionAndPlanes;
}

const VRC::Mat4& Camera::getProjectionMatrix() const {
    if (m_dirtyFlags & DIRTY_PROJECTION) {
        const float width = m_viewport.right - m_viewport.left;
        const float height = m_viewport.top - m_viewport.bottom;
        VRC::Mat4 projection;
        if (m_cameraType == CAMERA_ORTHO) {
            // The horizontal half extent is divided by the viewport's height
            // fraction and the vertical one by its width fraction.
            const float h = m_orthoScale * 0.5f;
            projection = VRC::Mat4::ortho(-(m_aspectRatio * h) / height, (m_aspectRatio * h) / height,
                                          -h / width, h / width, m_zNear, m_zFar);
        } else if (m_projectionMode == 1 || m_projectionMode == 2) {
            projection = VRC::Mat4::project(3000.0, 3000.0, 0.0, m_piImageSize[0], 0.0,
                                            m_piImageSize[1], m_zNear, m_zFar);
        } else {
            projection = VRC::Mat4::perspective(m_fovy, m_aspectRatio * (width / height), m_zNear,
                                                m_zFar);
        }
        m_frustum.setProjectionMatrix(projection);
        m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_PROJECTION);
    }
    return m_frustum.getProjectionMatrix();
}

const VRC::Mat4& Camera::getViewMatrix() const {
    if (m_dirtyFlags & DIRTY_VIEW) {
        VRC::Mat4 view = VRC::Mat4::IDENTITY;
        if (m_entity) {
            view = m_entity->getTransform().getWorldMatrix();
            view.inverse();
        }
        m_frustum.setViewMatrix(view);
        m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_VIEW);
    }
    return m_frustum.getViewMatrix();
}

float Camera::getViewportRatio() const {
    return (m_viewport.right - m_viewport.left) / (m_viewport.top - m_viewport.bottom);
}

void Camera::refreshPlanes() const {
    if (!(m_dirtyFlags & DIRTY_PLANES)) return;
    getViewMatrix();
    getProjectionMatrix();
    m_frustum.updateFrustumPlane();
    m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_PLANES);
}

const VRC::Plane& Camera::getFrustumPlane(VRC::Frustum::FrustumPlane plane) const {
    refreshPlanes();
    return m_frustum.getFrustumPlane(plane);
}

bool Camera::isOutOfFrustum(const VRC::BoundingBox& box) const {
    refreshPlanes();
    return m_frustum.isOutOfFrustum(box);
}

void Camera::getFrustumCorners(VRC::Vec3* corners) const {
    if (!corners) return;
    // Refreshed first: a stored projection from before a setting changed
    // would give the old volume.
    VRC::Mat4 inverse = getProjectionMatrix();
    inverse.inverse();
    const float xy[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        corners[i] = inverse * VRC::Vec3(xy[i][0], xy[i][1], -1.0f);
        corners[i + 4] = inverse * VRC::Vec3(xy[i][0], xy[i][1], 1.0f);
    }
}

VRC::Vec3 Camera::convertScreenCoordsToWorldCoords(const VRC::Vec2& p, float z) const {
    VRC::Mat4 inverse = getProjectionMatrix();
    inverse.inverse();
    const VRC::Mat4 world = m_entity ? m_entity->getTransform().getWorldMatrix() : VRC::Mat4::IDENTITY;
    return (world * inverse) * VRC::Vec3(2.0f * p.x - 1.0f, 2.0f * p.y - 1.0f, z);
}

VRC::Vec3 Camera::convertScreenCoordsToViewCoords(const VRC::Vec2& p, float z) const {
    VRC::Mat4 inverse = getProjectionMatrix();
    inverse.inverse();
    return inverse * VRC::Vec3(2.0f * p.x - 1.0f, 2.0f * p.y - 1.0f, z);
}

VRC::Vec3 Camera::convertWorldCoordsToScreenCoordsWithZDepth(const VRC::Vec3& world) const {
    const VRC::Vec3 q = (getProjectionMatrix() * getViewMatrix()) * world;
    return VRC::Vec3(q.x * 0.5f + 0.5f, q.y * 0.5f + 0.5f, q.z);
}

VRC::Vec2 Camera::convertWorldCoordsToScreenCoords(const VRC::Vec3& world) const {
    const VRC::Vec3 s = convertWorldCoordsToScreenCoordsWithZDepth(world);
    return VRC::Vec2(s.x, s.y);
}

}  // namespace QuorEngine
