#pragma once
// Intersection tests between rays, segments, planes, spheres, boxes,
// triangles and frustum planes.  No test normalises a direction.

#include <cstdint>

#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Sphere.h"

namespace LustrinEngine {

// Two-sided; hits on edges, vertices or at the origin count.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                          float* t = nullptr);
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere);
// Stores the entry and exit parameters along the ray; false when either pointer is missing.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* t0, float* t1);
// Slab test; each result pointer may be null.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tmin = nullptr, float* tmax = nullptr);
bool IntersectSphereSphere(const Sphere& a, const Sphere& b);
bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b);
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere);
// Bit k of mask selects planes[k]; the caller provides every selected plane.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask);
bool IntersectAABBFrustumFull(const AABB& box, const Plane* planes);
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);
// How far the point lies outside the nearest plane it is behind; 0 inside.
float PointDistanceToFrustum(const Vector3f& point, const Plane* planes, int count);
// enter receives the ray parameter; true only when it is positive.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* enter);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* result);
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c);

}  // namespace LustrinEngine
