#pragma once
// A component that turns its entity's transform into a view matrix and its
// own settings into a projection, with cached matrices and frustum planes.
//
// Design rules: setters mark the caches they make stale; the matrices are
// rebuilt on the next read.  A detached camera has the identity view.  Frame
// thread only.

#include <cstdint>

#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/framework/spatial/Frustum.h"
#include "second_engine/Component.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

// A rectangle in viewer fractions, origin at the bottom left.
struct VisualArea {
    float left = 0.0f;
    float right = 1.0f;
    float bottom = 0.0f;
    float top = 1.0f;
};

class Camera : public Component, public TransformListener {
    QUOR_CLASS_NAMES("Camera", "Component")

public:
    enum CameraType : int32_t {
        CAMERA_PERSPECTIVE = 0,
        CAMERA_ORTHO = 1,
    };
    enum DirtyFlags : uint8_t {
        DIRTY_VIEW = 1,
        DIRTY_PROJECTION = 2,
        DIRTY_PLANES = 4,
    };

    Component* clone() override;
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    void onTransformChanged() override;

    void setCameraType(CameraType type);
    CameraType getCameraType() const { return m_cameraType; }
    void setViewport(const VisualArea& viewport);
    const VisualArea& getViewport() const { return m_viewport; }
    void setFovy(float fovy);
    float getFovy() const { return m_fovy; }
    void setOrthoScale(float scale);
    float getOrthoScale() const { return m_orthoScale; }
    void setAspectRatio(float aspect);
    float getAspectRatio() const { return m_aspectRatio; }
    void setZNear(float zNear);
    float getZNear() const { return m_zNear; }
    void setZFar(float zFar);
    float getZFar() const { return m_zFar; }
    // Used as the projection until a projection setting changes.
    void setProjectionMatrix(const VRC::Mat4& projection);
    // The intrinsic projection (perspective cameras with mode 1 or 2).
    void setProjectionMode(int mode);
    int getProjectionMode() const { return m_projectionMode; }
    void setPiImageSize(const VRC::Vec2& size);
    VRC::Vec2 getPiImageSize() const { return VRC::Vec2(m_piImageSize[0], m_piImageSize[1]); }

    const VRC::Mat4& getProjectionMatrix() const;
    const VRC::Mat4& getViewMatrix() const;
    float getViewportRatio() const;
    const VRC::Plane& getFrustumPlane(VRC::Frustum::FrustumPlane plane) const;
    bool isOutOfFrustum(const VRC::BoundingBox& box) const;
    // The 8 view-space corners: near plane (-1,-1), (1,-1), (1,1), (-1,1), then far.
    void getFrustumCorners(VRC::Vec3* corners) const;

    VRC::Vec3 convertScreenCoordsToWorldCoords(const VRC::Vec2& p, float z) const;
    VRC::Vec3 convertScreenCoordsToViewCoords(const VRC::Vec2& p, float z) const;
    VRC::Vec3 convertWorldCoordsToScreenCoordsWithZDepth(const VRC::Vec3& world) const;
    VRC::Vec2 convertWorldCoordsToScreenCoords(const VRC::Vec3& world) const;

    uint8_t getDirtyFlags() const { return m_dirtyFlags; }

    CameraType m_cameraType = CAMERA_PERSPECTIVE;
    VisualArea m_viewport;
    float m_fovy = 60.0f;
    float m_aspectRatio = 1.0f;
    float m_orthoScale = 15.0f;
    float m_zNear = 1.0f;
    float m_zFar = 100.0f;
    float m_piImageSize[2] = {720.0f, 1280.0f};
    int32_t m_projectionMode = 0;

private:
    void refreshPlanes() const;

    mutable VRC::Frustum m_frustum;
    mutable uint8_t m_dirtyFlags = DIRTY_VIEW | DIRTY_PROJECTION | DIRTY_PLANES;
};

}  // namespace QuorEngine
