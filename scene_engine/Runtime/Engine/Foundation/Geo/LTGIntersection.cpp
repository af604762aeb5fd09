#include "scene_engine/Runtime/Engine/Foundation/Geo/LTGIntersection.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {

constexpr float kEpsilon = 1e-6f;

// Whether the plane leaves the box entirely on its negative side.
bool planeRejects(const Plane& plane, const Vector3f& center, const Vector3f& extent) {
    return plane.getDistance(center) + AbsDotProduct(plane.normal, extent) < 0.0f;
}

}  // namespace

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t) {
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < kEpsilon) return false;
    const float inv = 1.0f / det;
    const Vector3f s = ray.origin - a;
    const float u = inv * Dot(s, p);
    if (u < 0.0f || u > 1.0f) return false;
    const Vector3f q = Cross(s, e1);
    const float v = inv * Dot(ray.direction, q);
    if (v < 0.0f || u + v > 1.0f) return false;
    const float hit = inv * Dot(e2, q);
    if (hit < 0.0f) return false;
    if (t) *t = hit;
    return true;
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere) {
    const Vector3f l = sphere.center - ray.origin;
    const float tca = Dot(l, ray.direction);
    const float d2 = Dot(l, l);
    const float r2 = sphere.radius * sphere.radius;
    return (tca >= 0.0f || d2 <= r2) && d2 - tca * tca <= r2;
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* t0, float* t1) {
    if (!t0 || !t1) return false;
    if (!IntersectRaySphere(ray, sphere)) return false;
    // Roots of |origin + t dir - center|^2 = r^2, for any direction length.
    const Vector3f l = sphere.center - ray.origin;
    const float a = Dot(ray.direction, ray.direction);
    const float tca = Dot(l, ray.direction);
    const float c = Dot(l, l) - sphere.radius * sphere.radius;
    if (a <= 0.0f) {
        *t0 = *t1 = 0.0f;
        return true;
    }
    const float disc = std::sqrt(std::fmax(tca * tca - a * c, 0.0f));
    *t0 = (tca - disc) / a;
    *t1 = (tca + disc) / a;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tminOut, float* tmaxOut) {
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    const Vector3f d = box.center() - ray.origin;
    const Vector3f e = box.GetExtent();
    for (int a = 0; a < 3; ++a) {
        const float inv = 1.0f / ray.direction[a];
        const float t1 = inv * (d[a] + e[a]);
        const float t2 = inv * (d[a] - e[a]);
        if (t1 < t2) {
            tmin = std::fmax(tmin, t1);
            tmax = std::fmin(tmax, t2);
        } else {
            tmin = std::fmax(tmin, t2);
            tmax = std::fmin(tmax, t1);
        }
        if (tmin > tmax || tmax < 0.0f) return false;
    }
    if (tminOut) *tminOut = tmin;
    if (tmaxOut) *tmaxOut = tmax;
    return true;
}

bool IntersectSphereSphere(const Sphere& a, const Sphere& b) {
    const float r = a.radius + b.radius;
    return SqrMagnitude(a.center - b.center) < r * r;
}

bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b) {
    const float r = a.radius + b.radius;
    return SqrMagnitude(a.center - b.center) <= r * r;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b) {
    const Vector3f d = b.center() - a.center();
    const Vector3f ea = a.GetExtent(), eb = b.GetExtent();
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(d[i]) < ea[i] + eb[i])) return false;
    }
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b) {
    const Vector3f d = b.center() - a.center();
    const Vector3f ea = a.GetExtent(), eb = b.GetExtent();
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(d[i]) <= ea[i] + eb[i])) return false;
    }
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere) {
    return AABB::CalculateSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere) {
    return AABB::CalculateSqrDistance(sphere.center, box) <= sphere.radius * sphere.radius;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask) {
    const Vector3f center = box.center();
    const Vector3f extent = box.GetExtent();
    for (int k = 0; k <= 30; ++k) {
        const uint32_t bit = 1u << k;
        if (bit > mask) break;
        if ((mask & bit) && planeRejects(planes[k], center, extent)) return false;
    }
    return true;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count) {
    const Vector3f center = box.center();
    const Vector3f extent = box.GetExtent();
    for (int k = 0; k < count; ++k) {
        if (planeRejects(planes[k], center, extent)) return false;
    }
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane* planes) {
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box) {
    uint32_t mask = 0;
    if (count == 6) {
        mask = 63;
    } else {
        for (int k = 0; k < count && k <= 30; ++k) mask |= 1u << k;
    }
    return IntersectAABBFrustum(box, planes, mask);
}

float PointDistanceToFrustum(const Vector3f& point, const Plane* planes, int count) {
    bool outside = false;
    float nearest = -FLT_MAX;
    for (int k = 0; k < count; ++k) {
        const float dist = planes[k].getDistance(point);
        if (dist < 0.0f) {
            outside = true;
            nearest = std::fmax(nearest, dist);
        }
    }
    return outside ? -nearest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* enter) {
    LE_ASSERT_RETURN(enter != NULL, false);
    const float dn = Dot(ray.direction, plane.normal);
    if (std::fabs(dn) < kEpsilon) return false;
    const float t = (-Dot(ray.origin, plane.normal) - plane.d) / dn;
    *enter = t;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* result) {
    if (!result) return false;
    const Vector3f ab = p1 - p0;
    const float dn = Dot(ab, plane.normal);
    if (std::fabs(dn) < kEpsilon) return false;
    const float t = (-Dot(p0, plane.normal) - plane.d) / dn;
    if (t < 0.0f || t > 1.0f) return false;
    *result = p0 + ab * t;
    return true;
}

namespace {

// Squared distance from a point to the triangle base + s e0 + t e1, by the
// seven regions of the (s, t) plane.
float sqrDistancePointTriangle(const Vector3f& point, const Vector3f& base, const Vector3f& e0, const Vector3f& e1) {
    const Vector3f diff = base - point;
    const float a00 = Dot(e0, e0), a01 = Dot(e0, e1), a11 = Dot(e1, e1);
    const float b0 = Dot(diff, e0), b1 = Dot(diff, e1), c = Dot(diff, diff);
    const float det = std::fabs(a00 * a11 - a01 * a01);
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;
    auto general = [&](float ss, float tt) {
        return ss * (a00 * ss + a01 * tt + 2.0f * b0) + tt * (a01 * ss + a11 * tt + 2.0f * b1) + c;
    };
    // Closest point on the edge s = 0 (t in [0, 1]).
    auto edgeT = [&]() {
        if (b1 >= 0.0f) return c;
        if (-b1 >= a11) return a11 + 2.0f * b1 + c;
        return b1 * (-b1 / a11) + c;
    };
    // Closest point on the edge t = 0 (s in [0, 1]).
    auto edgeS = [&]() {
        if (b0 >= 0.0f) return c;
        if (-b0 >= a00) return a00 + 2.0f * b0 + c;
        return b0 * (-b0 / a00) + c;
    };
    if (s + t <= det) {
        if (s < 0.0f) {
            if (t < 0.0f) return b0 < 0.0f ? edgeS() : edgeT();  // region 4
            return edgeT();                                     // region 3
        }
        if (t < 0.0f) return edgeS();  // region 5
        if (det == 0.0f) return FLT_MAX;  // region 0 of a degenerate triangle
        const float inv = 1.0f / det;
        return general(s * inv, t * inv);
    }
    const float denom = a00 - 2.0f * a01 + a11;
    if (s < 0.0f) {  // region 2
        const float tmp0 = a01 + b0, tmp1 = a11 + b1;
        if (tmp1 > tmp0) {
            const float numer = tmp1 - tmp0;
            if (numer >= denom) return a00 + 2.0f * b0 + c;
            s = numer / denom;
            return general(s, 1.0f - s);
        }
        if (tmp1 <= 0.0f) return a11 + 2.0f * b1 + c;
        if (b1 >= 0.0f) return c;
        return b1 * (-b1 / a11) + c;
    }
    if (t < 0.0f) {  // region 6
        const float tmp0 = a01 + b1, tmp1 = a00 + b0;
        if (tmp1 > tmp0) {
            const float numer = tmp1 - tmp0;
            if (numer >= denom) return a11 + 2.0f * b1 + c;
            t = numer / denom;
            return general(1.0f - t, t);
        }
        if (tmp1 <= 0.0f) return a00 + 2.0f * b0 + c;
        if (b0 >= 0.0f) return c;
        return b0 * (-b0 / a00) + c;
    }
    // region 1
    const float numer = a11 + b1 - a01 - b0;
    if (numer <= 0.0f) return a11 + 2.0f * b1 + c;
    if (numer >= denom) return a00 + 2.0f * b0 + c;
    s = numer / denom;
    return general(s, 1.0f - s);
}

}  // namespace

bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    const float r2 = sphere.radius * sphere.radius;
    if (SqrMagnitude(a - sphere.center) <= r2 || SqrMagnitude(b - sphere.center) <= r2 ||
        SqrMagnitude(c - sphere.center) <= r2) {
        return true;
    }
    return r2 >= std::fabs(sqrDistancePointTriangle(sphere.center, a, b - a, c - a));
}

}  // namespace LustrinEngine
