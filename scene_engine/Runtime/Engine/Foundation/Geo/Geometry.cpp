#include <cmath>

#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"

#include "foundation/Math/Matrix4x4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Frustum.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Sphere.h"

namespace LustrinEngine {

AABB operator*(const AABB& box, const Matrix4x4f& m) {
    AABB out;
    if (box.isNull()) return out;
    for (int i = 0; i < 8; ++i) {
        const Vector3f corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                              (i & 4) ? box.max.z : box.min.z);
        out.expandBy(m.MultiplyPoint3(corner));
    }
    return out;
}

void AABB::expandBy(const Vector3f& p) {
    for (int a = 0; a < 3; ++a) {
        min[a] = std::fmin(min[a], p[a]);
        max[a] = std::fmax(max[a], p[a]);
    }
}

void AABB::expandBy(const AABB& other) {
    for (int a = 0; a < 3; ++a) {
        min[a] = std::fmin(min[a], other.min[a]);
        max[a] = std::fmax(max[a], other.max[a]);
    }
}

bool AABB::intersects(const AABB& other) const {
    if (isNull() || other.isNull()) return false;
    for (int a = 0; a < 3; ++a) {
        if (max[a] < other.min[a] || other.max[a] < min[a]) return false;
    }
    return true;
}

bool AABB::intersects(const Sphere& sphere) const {
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
        float c = sphere.center[a];
        if (c < min[a]) {
            sum += (min[a] - c) * (min[a] - c);
        } else if (c > max[a]) {
            sum += (c - max[a]) * (c - max[a]);
        }
    }
    return sum <= sphere.radius * sphere.radius;
}

float AABB::CalculateSqrDistance(const Vector3f& p, const AABB& box) {
    Vector3f offset = p - box.center();
    Vector3f extent = box.GetExtent();
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (offset[a] < -extent[a]) {
            float d = offset[a] + extent[a];
            sum += d * d;
        } else if (offset[a] > extent[a]) {
            float d = offset[a] - extent[a];
            sum += d * d;
        }
    }
    return sum;
}

float AbsDotProduct(const Vector3f& a, const Vector3f& b) {
    return std::fabs(a.x * b.x) + std::fabs(a.y * b.y) + std::fabs(a.z * b.z);
}

int Plane::getSide(const Vector3f& p) const {
    float dist = getDistance(p);
    if (dist < 0.0f) return 2;
    if (dist > 0.0f) return 1;
    return 0;
}

int Plane::getSide(const Vector3f& center, const Vector3f& halfSize) const {
    float s = getDistance(center);
    float r = AbsDotProduct(normal, halfSize);
    if (s < -r) return 2;
    if (s > r) return 1;
    return 3;
}

void Sphere::merge(const Sphere& other) {
    Vector3f d = other.center - center;
    float d2 = Dot(d, d);
    float dr = other.radius - radius;
    if (dr * dr >= d2) {
        // One holds the other: keep the larger.
        if (dr > 0.0f) *this = other;
        return;
    }
    float dist = std::sqrt(d2);
    float oldRadius = radius;
    center += d * ((dist + dr) / (2.0f * dist));
    radius = (dist + oldRadius + other.radius) * 0.5f;
}

const Plane& Frustum::getFrustumPlane(int index) {
    static const Plane kZero;
    if (index < 0 || index >= kPlaneCount) return kZero;
    if (m_dirty) updateFrustumPlane();
    return m_planes[index];
}

const Plane* Frustum::getFrustumPlanes() {
    if (m_dirty) updateFrustumPlane();
    return m_planes;
}

bool Frustum::isOutOfFrustum(const AABB& box) {
    if (box.isNull()) return true;
    if (m_dirty) updateFrustumPlane();
    Vector3f center = box.center();
    Vector3f half = (box.max - box.min) * 0.5f;
    for (const Plane& plane : m_planes) {
        if (plane.getSide(center, half) == 2) return true;
    }
    return false;
}

void Frustum::updateFrustumPlane() {
    Matrix4x4f clip = m_projection * m_view;
    auto row = [&clip](int r) {
        return Vector4f(clip.Get(r, 0), clip.Get(r, 1), clip.Get(r, 2), clip.Get(r, 3));
    };
    const Vector4f r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vector4f coeffs[kPlaneCount] = {r3 + r2, r3 - r2, r3 + r0, r3 - r0, r3 - r1, r3 + r1};
    for (int i = 0; i < kPlaneCount; ++i) {
        const Vector4f& c = coeffs[i];
        float len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        m_planes[i] = Plane(Vector3f(c.x / len, c.y / len, c.z / len), c.w / len);
    }
    m_dirty = false;
}

}  // namespace LustrinEngine
