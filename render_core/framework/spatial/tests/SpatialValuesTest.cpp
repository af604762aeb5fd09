#include <gtest/gtest.h>

#include <cmath>

#include "render_core/core/Mat4.h"
#include "render_core/core/Math.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "render_core/framework/spatial/Frustum.h"
#include "render_core/framework/spatial/Plane.h"
#include "render_core/framework/spatial/Ray.h"
#include "render_core/framework/spatial/Sphere.h"
#include "render_core/framework/spatial/Spline.h"

using namespace VRC;

namespace {

void expectVec3Near(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

BoundingBox box(Vec3 a, Vec3 b) { return BoundingBox(a, b); }

}  // namespace

TEST(SpatialBoundingBox, EmptyExpandAndReset) {
    BoundingBox b;
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(b.m_min, Vec3(Math::FLOAT_MAX));
    b.expandBy(Vec3(1, 2, 3));
    EXPECT_FALSE(b.isNull());
    EXPECT_EQ(b.m_min, Vec3(1, 2, 3));
    EXPECT_EQ(b.m_max, Vec3(1, 2, 3));
    b.expandBy(Vec3(-1, 5, 3));
    EXPECT_EQ(b.m_min, Vec3(-1, 2, 3));
    EXPECT_EQ(b.m_max, Vec3(1, 5, 3));
    EXPECT_EQ(b.center(), Vec3(0, 3.5f, 3));
    b.expandBy(box(Vec3(0, 0, 0), Vec3(0, 0, 10)));
    EXPECT_EQ(b.m_min, Vec3(-1, 0, 0));
    EXPECT_EQ(b.m_max, Vec3(1, 5, 10));
    b.dirty();
    EXPECT_TRUE(b.isNull());
}

TEST(SpatialBoundingBox, BoxIntersection) {
    struct Case {
        BoundingBox a, b;
        bool hit;
    };
    const Case cases[] = {
        {box({0, 0, 0}, {1, 1, 1}), box({0.5f, 0.5f, 0.5f}, {2, 2, 2}), true},
        {box({0, 0, 0}, {1, 1, 1}), box({1, 0, 0}, {2, 1, 1}), true},  // shared face
        {box({0, 0, 0}, {1, 1, 1}), box({1.01f, 0, 0}, {2, 1, 1}), false},
        {box({0, 0, 0}, {1, 1, 1}), box({0, 0, -3}, {1, 1, -2}), false},
        {box({0, 0, 0}, {1, 1, 1}), BoundingBox(), false},
        {BoundingBox(), box({0, 0, 0}, {1, 1, 1}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.intersects(c.b), c.hit);
}

TEST(SpatialBoundingBox, SphereIntersection) {
    BoundingBox b = box({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(b.intersects(Sphere(0.1f, Vec3(0.5f, 0.5f, 0.5f))));
    EXPECT_TRUE(b.intersects(Sphere(1.0f, Vec3(2, 0.5f, 0.5f))));  // touching
    EXPECT_FALSE(b.intersects(Sphere(0.99f, Vec3(2, 0.5f, 0.5f))));
    EXPECT_FALSE(b.intersects(Sphere(1.7f, Vec3(2, 2, 2))));  // corner distance sqrt(3)
    EXPECT_TRUE(b.intersects(Sphere(1.8f, Vec3(2, 2, 2))));
}

TEST(SpatialBoundingBox, TransformEnclosesCorners) {
    BoundingBox b = box({-1, -1, -1}, {1, 1, 1});
    Mat4 r = Mat4::transform(Vec3(10, 0, 0), Vec3(1, 1, 1), Quat(Math::QUARTER_PI, Vec3::UNIT_Z));
    BoundingBox t = b * r;
    const float s2 = std::sqrt(2.0f);
    expectVec3Near(t.m_min, Vec3(10 - s2, -s2, -1));
    expectVec3Near(t.m_max, Vec3(10 + s2, s2, 1));
    BoundingBox moved = Mat4::translation(Vec3(0, 5, 0)) * b;
    EXPECT_EQ(moved.m_min, Vec3(-1, 4, -1));
}

TEST(SpatialPlane, Sides) {
    Plane p(Vec3(0, 1, 0), -2);  // y = 2
    EXPECT_EQ(p.getDistance(Vec3(0, 5, 0)), 3.0f);
    EXPECT_EQ(p.getSide(Vec3(0, 5, 0)), Plane::POSITIVE_SIDE);
    EXPECT_EQ(p.getSide(Vec3(0, 1, 0)), Plane::NEGATIVE_SIDE);
    EXPECT_EQ(p.getSide(Vec3(7, 2, 7)), Plane::NO_SIDE);
    EXPECT_EQ(p.getSide(Vec3(0, 0, 0), Vec3(1, 1, 1)), Plane::NEGATIVE_SIDE);
    EXPECT_EQ(p.getSide(Vec3(0, 1.5f, 0), Vec3(1, 1, 1)), Plane::BOTH_SIDE);
    EXPECT_EQ(p.getSide(Vec3(0, 4, 0), Vec3(1, 1, 1)), Plane::POSITIVE_SIDE);
    EXPECT_EQ(AbsDotProduct(Vec3(1, -2, 3), Vec3(-1, 1, 1)), 6.0f);
}

TEST(SpatialFrustum, PlanesPointInwardAndAreNormalised) {
    Frustum f;
    f.setProjectionMatrix(Mat4::perspective(90, 1, 1, 100));
    f.setViewMatrix(Mat4::lookAt(Vec3(0, 0, 0), Vec3(0, 0, -1), Vec3::UNIT_Y));
    const Vec3 inside(0, 0, -10);
    for (int i = 0; i < 6; ++i) {
        const Plane& p = f.getFrustumPlane(static_cast<Frustum::FrustumPlane>(i));
        EXPECT_NEAR(p.m_normal.length(), 1.0f, 1e-5f);
        EXPECT_GT(p.getDistance(inside), 0.0f) << "plane " << i;
    }
    // Near plane at z = -1 facing -Z, far plane at z = -100 facing +Z.
    EXPECT_NEAR(f.getFrustumPlane(Frustum::FRUSTUM_PLANE_NEAR).getDistance(Vec3(0, 0, -1)), 0.0f, 1e-4f);
    EXPECT_NEAR(f.getFrustumPlane(Frustum::FRUSTUM_PLANE_FAR).getDistance(Vec3(0, 0, -100)), 0.0f, 1e-3f);
    expectVec3Near(f.getFrustumPlane(Frustum::FRUSTUM_PLANE_LEFT).m_normal,
                   Vec3(std::sqrt(0.5f), 0, -std::sqrt(0.5f)));
}

TEST(SpatialFrustum, Culling) {
    Frustum f;
    f.setProjectionMatrix(Mat4::perspective(90, 1, 1, 100));
    f.setViewMatrix(Mat4::lookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3::UNIT_Y));
    struct Case {
        BoundingBox b;
        bool out;
    };
    const Case cases[] = {
        {box({-1, -1, -1}, {1, 1, 1}), false},          // in front of the camera
        {box({-1, -1, 11}, {1, 1, 12}), true},          // behind the camera
        {box({-1, -1, -200}, {1, 1, -150}), true},      // beyond far
        {box({50, -1, -1}, {60, 1, 1}), true},          // right of the view
        {box({-1, -1, 5}, {1, 1, 15}), false},          // straddles the near plane
        {box({-100, -1, -1}, {100, 1, 1}), false},      // straddles left and right
        {BoundingBox(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(f.isOutOfFrustum(c.b), c.out);

    // Moving the camera marks the planes dirty.
    BoundingBox b = box({-1, -1, -1}, {1, 1, 1});
    f.setViewMatrix(Mat4::lookAt(Vec3(0, 0, 10), Vec3(0, 0, 20), Vec3::UNIT_Y));
    EXPECT_TRUE(f.isOutOfFrustum(b));
}

TEST(SpatialRay, PlaneCrossing) {
    Plane p(Vec3(0, 1, 0), 0);
    Vec3 hit;
    EXPECT_TRUE(Ray(Vec3(0, 1, 0), Vec3(2, -1, 0)).isIntersectWith(p, &hit));
    expectVec3Near(hit, Vec3(1, 0, 0));
    // Same side: missed although the line would cross.
    EXPECT_FALSE(Ray(Vec3(0, 1, 0), Vec3(0, 2, 0)).isIntersectWith(p));
    // One end exactly on the plane.
    EXPECT_TRUE(Ray(Vec3(0, 1, 0), Vec3(0, 0, 0)).isIntersectWith(p, &hit));
    expectVec3Near(hit, Vec3(0, 0, 0));
    // Lying in the plane.
    EXPECT_FALSE(Ray(Vec3(0, 0, 0), Vec3(1, 0, 0)).isIntersectWith(p));
    Ray r(Vec3(0, 0, 0), Vec3(0, 0, 4));
    EXPECT_EQ(r.getDirection(), Vec3(0, 0, 1));
    r.setEnd(Vec3(3, 0, 0));
    EXPECT_EQ(r.getDirection(), Vec3(1, 0, 0));
    EXPECT_TRUE(r.isOneSided());
}

TEST(SpatialRay, BoxOverlap) {
    BoundingBox b = box({0, 0, 0}, {1, 1, 1});
    struct Case {
        Vec3 s, e;
        bool hit;
    };
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, true},   // wholly inside
        {{-2, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, false},      // stops short
        {{-1, -1, 0.5f}, {2, 2, 0.5f}, true},             // diagonal
        {{-1, 0.5f, 0.5f}, {0.5f, 3, 0.5f}, false},       // passes by a corner region
        {{1, 2, 0}, {1, -1, 0}, true},                     // grazes an edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ray(c.s, c.e).isIntersectWith(b), c.hit) << c.s.x << "," << c.s.y << " -> " << c.e.x << "," << c.e.y;
    }
    EXPECT_FALSE(Ray(Vec3(-1, -1, -1), Vec3(2, 2, 2)).isIntersectWith(BoundingBox()));
}

TEST(SpatialRay, TriangleHits) {
    // Triangle in z = 0 whose normal (e1 x e2) points to +Z.
    const Vec3 c0(0, 0, 0), c1(1, 0, 0), c2(0, 1, 0);
    Vec3 hit, normal;
    // From above, ending below: hit.
    EXPECT_TRUE(Ray(Vec3(0.2f, 0.2f, 1), Vec3(0.2f, 0.2f, -1)).isIntersectWith(c0, c1, c2, &hit, &normal));
    expectVec3Near(hit, Vec3(0.2f, 0.2f, 0));
    expectVec3Near(normal, Vec3(0, 0, 1));
    // Outside the triangle.
    EXPECT_FALSE(Ray(Vec3(0.8f, 0.8f, 1), Vec3(0.8f, 0.8f, -1)).isIntersectWith(c0, c1, c2));
    // The end lies in front of the triangle (one-sided): missed.
    EXPECT_FALSE(Ray(Vec3(0.2f, 0.2f, -1), Vec3(0.2f, 0.2f, 1)).isIntersectWith(c0, c1, c2));
    // Parallel to the triangle.
    EXPECT_FALSE(Ray(Vec3(-1, 0.2f, -1), Vec3(2, 0.2f, -1)).isIntersectWith(c0, c1, c2));
    // The test is on the whole line: a triangle behind the start is hit when the
    // end lies behind the triangle.
    EXPECT_TRUE(Ray(Vec3(0.2f, 0.2f, -1), Vec3(0.2f, 0.2f, -3)).isIntersectWith(c0, c1, c2, &hit));
    expectVec3Near(hit, Vec3(0.2f, 0.2f, 0));
}

TEST(SpatialRay, SegmentProximity) {
    Ray r(Vec3(0, 0, 0), Vec3(2, 0, 0));
    Vec3 hit;
    EXPECT_TRUE(r.isIntersectWith(Vec3(1, -1, 0.1f), Vec3(1, 1, 0.1f), &hit, 0.02f));
    expectVec3Near(hit, Vec3(1, 0, 0.1f));
    EXPECT_FALSE(r.isIntersectWith(Vec3(1, -1, 0.5f), Vec3(1, 1, 0.5f), &hit, 0.02f));
    // Closest approach beyond the end of a segment.
    EXPECT_FALSE(r.isIntersectWith(Vec3(3, -1, 0), Vec3(3, 1, 0), &hit, 10.0f));
    // Parallel segments: answered by their true distance instead of dividing by 0.
    EXPECT_TRUE(r.isIntersectWith(Vec3(0.5f, 0.1f, 0), Vec3(1.5f, 0.1f, 0), &hit, 0.02f));
    EXPECT_NEAR(hit.y, 0.1f, 1e-6f);
    EXPECT_FALSE(r.isIntersectWith(Vec3(0.5f, 1, 0), Vec3(1.5f, 1, 0), &hit, 0.5f));
    EXPECT_FALSE(r.isIntersectWith(Vec3(5, 0, 0), Vec3(6, 0, 0), &hit, 0.5f));  // collinear, apart
    // A zero-length segment is a point.
    EXPECT_TRUE(r.isIntersectWith(Vec3(1, 0.1f, 0), Vec3(1, 0.1f, 0), &hit, 0.02f));
}

TEST(SpatialSpline, TangentsOpenAndClosed) {
    Spline s;
    s.addPoint(Vec3(0, 0, 0));
    EXPECT_TRUE(s.getTangents().empty());
    s.addPoint(Vec3(2, 0, 0));
    s.addPoint(Vec3(2, 2, 0));
    ASSERT_EQ(s.getTangents().size(), 3u);
    EXPECT_EQ(s.getTangents()[0], Vec3(1, 0, 0));
    EXPECT_EQ(s.getTangents()[1], Vec3(1, 1, 0));
    EXPECT_EQ(s.getTangents()[2], Vec3(0, 1, 0));

    Spline c;  // A, B, A is closed
    c.addPoint(Vec3(0, 0, 0));
    c.addPoint(Vec3(1, 1, 0));
    c.addPoint(Vec3(0, 0, 0));
    EXPECT_EQ(c.getTangents()[0], Vec3(0, 0, 0));
    EXPECT_EQ(c.getTangents()[2], c.getTangents()[0]);
    c.updatePoint(2, Vec3(0, 0, 4));  // opens it
    EXPECT_EQ(c.getTangents()[2], Vec3(-0.5f, -0.5f, 2));
    c.clear();
    EXPECT_EQ(c.getNumPoints(), 0u);
    EXPECT_TRUE(c.getTangents().empty());
}

TEST(SpatialSpline, Interpolation) {
    Spline s;
    s.addPoint(Vec3(0, 0, 0));
    s.addPoint(Vec3(4, 2, 0));  // open: both tangents (2, 1, 0), a straight line
    expectVec3Near(s.interpolate(0.5f), Vec3(2, 1, 0));
    EXPECT_EQ(s.interpolate(1.0f), Vec3(4, 2, 0));
    EXPECT_EQ(s.interpolate(0.0f), Vec3(0, 0, 0));

    // Hermite formula against a hand evaluation.
    Spline h;
    h.addPoint(Vec3(0, 0, 0));
    h.addPoint(Vec3(1, 2, 0));
    h.addPoint(Vec3(3, 0, 1));
    const Vec3 p0(1, 2, 0), p1(3, 0, 1), t0 = h.getTangents()[1], t1 = h.getTangents()[2];
    const float t = 0.3f;
    Vec3 want = p0 * (2 * t * t * t - 3 * t * t + 1) + p1 * (-2 * t * t * t + 3 * t * t) +
                t0 * (t * t * t - 2 * t * t + t) + t1 * (t * t * t - t * t);
    expectVec3Near(h.interpolate(1, t), want);
    expectVec3Near(h.interpolate(0.5f + 0.5f * t), want);
    EXPECT_EQ(h.interpolate(2, 0.5f), Vec3(3, 0, 1));  // last point: nothing to blend to
}

TEST(SpatialSpline, MisuseIsReportedNotUndefined) {
    Spline empty;
    EXPECT_EQ(empty.interpolate(0.5f), Vec3::ZERO);
    EXPECT_EQ(empty.getPoint(3), Vec3::ZERO);
    empty.updatePoint(0, Vec3(1, 1, 1));
    EXPECT_EQ(empty.getNumPoints(), 0u);

    Spline s;
    s.addPoint(Vec3(0, 0, 0));
    s.addPoint(Vec3(1, 0, 0));
    EXPECT_EQ(s.interpolate(2.0f), Vec3(1, 0, 0));   // clamped to the end
    EXPECT_EQ(s.interpolate(-1.0f), Vec3(0, 0, 0));  // clamped to the start
    EXPECT_EQ(s.interpolate(NAN), Vec3(0, 0, 0));
    EXPECT_EQ(s.interpolate(size_t(7), 0.5f), Vec3(1, 0, 0));
    Spline single;
    single.addPoint(Vec3(5, 5, 5));
    EXPECT_EQ(single.interpolate(0.7f), Vec3(5, 5, 5));
}
