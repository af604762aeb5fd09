#pragma once
// View frustum of a view and a projection matrix.  The six planes are derived
// lazily (Gribb-Hartmann) with normals pointing inwards.

#include "render_core/core/Mat4.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "render_core/framework/spatial/Plane.h"

namespace VRC {

class Frustum {
public:
    enum FrustumPlane {
        FRUSTUM_PLANE_NEAR = 0,
        FRUSTUM_PLANE_FAR = 1,
        FRUSTUM_PLANE_LEFT = 2,
        FRUSTUM_PLANE_RIGHT = 3,
        FRUSTUM_PLANE_TOP = 4,
        FRUSTUM_PLANE_BOTTOM = 5,
    };

    Frustum();

    void setViewMatrix(const Mat4& view);
    void setProjectionMatrix(const Mat4& projection);
    const Mat4& getViewMatrix() const { return m_view; }
    const Mat4& getProjectionMatrix() const { return m_projection; }

    void updateFrustumPlane();
    const Plane& getFrustumPlane(FrustumPlane i);
    // True for a null box or one lying wholly outside one of the planes.
    bool isOutOfFrustum(const BoundingBox& box);

private:
    Mat4 m_view;
    Mat4 m_projection;
    Plane m_planes[6];
    bool m_dirty = true;
};

}  // namespace VRC
