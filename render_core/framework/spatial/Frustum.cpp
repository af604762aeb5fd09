#include "render_core/framework/spatial/Frustum.h"

namespace VRC {

Frustum::Frustum() : m_view(Mat4::IDENTITY), m_projection(Mat4::IDENTITY) {}

void Frustum::setViewMatrix(const Mat4& view) {
    m_view = view;
    m_dirty = true;
}

void Frustum::setProjectionMatrix(const Mat4& projection) {
    m_projection = projection;
    m_dirty = true;
}

void Frustum::updateFrustumPlane() {
    if (!m_dirty) return;
    Mat4 m = m_projection * m_view;
    auto row = [&m](int r) { return Vec4(m.get(r, 0), m.get(r, 1), m.get(r, 2), m.get(r, 3)); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vec4 p[6] = {r3 + r2, r3 - r2, r3 + r0, r3 - r0, r3 - r1, r3 + r1};
    for (int i = 0; i < 6; ++i) {
        Vec3 n(p[i].x, p[i].y, p[i].z);
        float len = n.normalize();
        // A zero normal (degenerate matrix) keeps d as it is rather than dividing by 0.
        m_planes[i] = Plane(n, len > 0.0f ? p[i].w / len : p[i].w);
    }
    m_dirty = false;
}

const Plane& Frustum::getFrustumPlane(FrustumPlane i) {
    updateFrustumPlane();
    return m_planes[static_cast<int>(i) % 6];
}

bool Frustum::isOutOfFrustum(const BoundingBox& box) {
    if (box.isNull()) return true;
    updateFrustumPlane();
    const Vec3 centre = box.center();
    const Vec3 half = (box.m_max - box.m_min) * 0.5f;
    for (const Plane& plane : m_planes) {
        if (plane.getSide(centre, half) == Plane::NEGATIVE_SIDE) return true;
    }
    return false;
}

}  // namespace VRC
