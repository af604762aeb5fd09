#pragma once
// View frustum of a camera: six planes from the rows of projection x view,
// normalised, recomputed only after a matrix changed.

#include "foundation/Math/Matrix4x4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"

namespace LustrinEngine {

class Frustum {
public:
    enum FrustumPlane { kNear = 0, kFar = 1, kLeft = 2, kRight = 3, kTop = 4, kBottom = 5, kPlaneCount = 6 };

    void setViewMatrix(const Matrix4x4f& m) {
        m_view = m;
        m_dirty = true;
    }
    void setProjectionMatrix(const Matrix4x4f& m) {
        m_projection = m;
        m_dirty = true;
    }
    const Matrix4x4f& getViewMatrix() const { return m_view; }
    const Matrix4x4f& getProjectionMatrix() const { return m_projection; }

    // Index 0..5 (FrustumPlane); anything else answers the zero plane.
    const Plane& getFrustumPlane(int index);
    // All six planes, up to date.
    const Plane* getFrustumPlanes();
    // An empty box is out.
    bool isOutOfFrustum(const AABB& box);

private:
    void updateFrustumPlane();

    Matrix4x4f m_view;
    Matrix4x4f m_projection;
    Plane m_planes[kPlaneCount];
    bool m_dirty = true;
};

}  // namespace LustrinEngine
