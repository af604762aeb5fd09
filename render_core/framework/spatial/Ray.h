#pragma once
// A ray between two points, with plane, box, triangle and segment tests.
// The direction is kept normalised; the ray is one-sided (triangles facing
// its end point are not hit).

#include "render_core/core/Vec3.h"

namespace VRC {

class BoundingBox;
class Plane;

class Ray {
public:
    Ray(const Vec3& start, const Vec3& end);

    void setStart(const Vec3& start);
    void setEnd(const Vec3& end);
    const Vec3& getStart() const { return m_start; }
    const Vec3& getEnd() const { return m_end; }
    const Vec3& getDirection() const { return m_direction; }
    bool isOneSided() const { return m_oneSided; }

    // Segment-plane test: false when both ends lie strictly on one side or the
    // segment is parallel to the plane.  `hit` receives the crossing point.
    bool isIntersectWith(const Plane& plane, Vec3* hit = nullptr) const;
    // Segment-box overlap (separating axes); a null box is never hit.
    bool isIntersectWith(const BoundingBox& box) const;
    // Test of the line through start and end against the triangle c0, c1, c2
    // (the hit may lie before start); `normal` receives the unit face normal.
    bool isIntersectWith(const Vec3& c0, const Vec3& c1, const Vec3& c2, Vec3* hit = nullptr,
                         Vec3* normal = nullptr) const;
    // True when the segments start-end and p0-p1 come within
    // sqrt(maxSquaredDistance) of each other at their closest points; `hit`
    // receives the closest point on p0-p1.
    bool isIntersectWith(const Vec3& p0, const Vec3& p1, Vec3* hit, float maxSquaredDistance) const;

private:
    void updateDirection();

    Vec3 m_start;
    Vec3 m_end;
    Vec3 m_direction;
    bool m_oneSided = true;
};

}  // namespace VRC
