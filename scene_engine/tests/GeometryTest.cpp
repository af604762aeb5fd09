#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Frustum.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/LTGIntersection.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Spline.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

void ExpectVec(const Vector3f& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

AABB Box(float lo, float hi) { return AABB({lo, lo, lo}, {hi, hi, hi}); }

// Planes: x >= 0 (distance x), y <= 10, and z >= -3.
void ThreePlanes(Plane* p) {
    p[0] = Plane({1, 0, 0}, 0);
    p[1] = Plane({0, -1, 0}, 10);
    p[2] = Plane({0, 0, 1}, 3);
}

struct BoolCase {
    const char* name;
    std::function<bool()> test;
    bool expected;
};

TEST(GeometryTest, BooleanTestsFollowTheirRules) {
    const Ray alongZ({0, 0, -5}, {0, 0, 1});
    const Vector3f A(-1, -1, 0), B(1, -1, 0), C(0, 1, 0);
    Plane planes[6];
    for (auto& p : planes) p = Plane({0, 0, 1}, 100);  // far behind the test boxes: never rejects
    const BoolCase cases[] = {
        {"empty box is null", [] { return AABB().isNull(); }, true},
        {"touching boxes intersect", [] { return Box(0, 1).intersects(Box(1, 2)); }, true},
        {"touching boxes exclusive", [] { return IntersectAABBAABB(Box(0, 1), Box(1, 2)); }, false},
        {"touching boxes inclusive", [] { return IntersectAABBAABBInclusive(Box(0, 1), Box(1, 2)); }, true},
        {"empty box intersects nothing", [] { return AABB().intersects(Box(-1, 1)); }, false},
        {"ray from behind hits", [&] { return IntersectRayTriangle(alongZ, A, B, C); }, true},
        {"triangle behind the origin missed",
         [&] { return IntersectRayTriangle(Ray({0, 0, 5}, {0, 0, 1}), A, B, C); }, false},
        {"parallel ray misses", [&] { return IntersectRayTriangle(Ray({0, 0, -5}, {1, 0, 0}), A, B, C); }, false},
        {"ray through sphere", [] { return IntersectRaySphere(Ray({0, 0, -5}, {0, 0, 1}), Sphere({}, 1)); }, true},
        {"sphere behind the ray",
         [] { return IntersectRaySphere(Ray({0, 0, 5}, {0, 0, 1}), Sphere({}, 1)); }, false},
        {"origin inside the sphere",
         [] { return IntersectRaySphere(Ray({0, 0, 0.5f}, {0, 0, 1}), Sphere({}, 1)); }, true},
        {"ray through box", [] { return IntersectRayAABB(Ray({-5, 0.5f, 0.5f}, {1, 0, 0}), Box(0, 1)); }, true},
        {"ray beside box", [] { return IntersectRayAABB(Ray({-5, 3, 0.5f}, {1, 0, 0}), Box(0, 1)); }, false},
        {"box behind ray", [] { return IntersectRayAABB(Ray({5, 0.5f, 0.5f}, {1, 0, 0}), Box(0, 1)); }, false},
        {"touching spheres exclusive", [] { return IntersectSphereSphere(Sphere({}, 1), Sphere({2, 0, 0}, 1)); }, false},
        {"touching spheres inclusive",
         [] { return IntersectSphereSphereInclusive(Sphere({}, 1), Sphere({2, 0, 0}, 1)); }, true},
        {"sphere touching box exclusive", [] { return IntersectAABBSphere(Box(0, 1), Sphere({2, 0.5f, 0.5f}, 1)); }, false},
        {"sphere touching box inclusive",
         [] { return IntersectAABBSphereInclusive(Box(0, 1), Sphere({2, 0.5f, 0.5f}, 1)); }, true},
        {"box member sphere test", [] { return Box(0, 1).intersects(Sphere({2, 0.5f, 0.5f}, 1)); }, true},
        {"sphere near a triangle's face",
         [&] { return IntersectSphereTriangle(Sphere({0, 0, 0.5f}, 0.6f), A, B, C); }, true},
        {"sphere above a triangle's face",
         [&] { return IntersectSphereTriangle(Sphere({0, 0, 0.7f}, 0.6f), A, B, C); }, false},
        {"sphere beside an edge", [&] { return IntersectSphereTriangle(Sphere({0, -1.5f, 0}, 0.6f), A, B, C); }, true},
        {"sphere holding a vertex", [&] { return IntersectSphereTriangle(Sphere({1, -1, 0.1f}, 0.2f), A, B, C); }, true},
        {"mask 0 accepts", [&] { return IntersectAABBFrustum(Box(0, 1), planes, 0); }, true},
        {"six planes accept", [&] { return TestPlanesAABB(planes, 6, Box(0, 1)); }, true},
        {"no planes accept", [&] { return IntersectAABBPlaneBounds(Box(0, 1), planes, 0); }, true},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(c.test(), c.expected) << c.name;
}

TEST(GeometryTest, BoxExpandsFromEmptyToThePoint) {
    AABB box;
    box.expandBy(Vector3f(1, 2, 3));
    EXPECT_FALSE(box.isNull());
    ExpectVec(box.min, 1, 2, 3, 0);
    ExpectVec(box.max, 1, 2, 3, 0);
    box.expandBy(AABB({-1, 0, 0}, {0, 5, 3}));
    ExpectVec(box.min, -1, 0, 0, 0);
    ExpectVec(box.max, 1, 5, 3, 0);
    ExpectVec(box.GetExtent(), 1, 2.5f, 1.5f);
    box.dirty();
    EXPECT_TRUE(box.isNull());
    EXPECT_FLOAT_EQ(AABB::CalculateSqrDistance({3, 0.5f, -1}, Box(0, 1)), 4 + 1);
}

TEST(GeometryTest, RayResultsAreStored) {
    float t = -1;
    ASSERT_TRUE(IntersectRayTriangle(Ray({0, 0, -5}, {0, 0, 1}), {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, &t));
    EXPECT_FLOAT_EQ(t, 5);

    float enter = 0;
    EXPECT_TRUE(IntersectRayPlane(Ray({}, {1, 0, 0}), Plane({1, 0, 0}, -3), &enter));
    EXPECT_FLOAT_EQ(enter, 3);
    EXPECT_FALSE(IntersectRayPlane(Ray({}, {1, 0, 0}), Plane({1, 0, 0}, 3), &enter));
    EXPECT_FLOAT_EQ(enter, -3);
    enter = 42;
    EXPECT_FALSE(IntersectRayPlane(Ray({}, {0, 1, 0}), Plane({1, 0, 0}, 3), &enter));
    EXPECT_EQ(enter, 42);  // parallel: untouched
    {
        EngineLogCapture log;
        EXPECT_FALSE(IntersectRayPlane(Ray({}, {1, 0, 0}), Plane({1, 0, 0}, -3), nullptr));
        EXPECT_EQ(log.count("LEAssert_Return failed:enter != NULL"), 1);
    }

    Vector3f hit;
    ASSERT_TRUE(IntersectSegmentPlane({0, 0, 0}, {0, 0, 2}, Plane({0, 0, 1}, -1), &hit));
    ExpectVec(hit, 0, 0, 1);
    EXPECT_FALSE(IntersectSegmentPlane({0, 0, 0}, {0, 0, 0.5f}, Plane({0, 0, 1}, -1), &hit));
    EXPECT_FALSE(IntersectSegmentPlane({0, 0, 0}, {0, 0, 2}, Plane({0, 0, 1}, -1), nullptr));

    float tmin = 0, tmax = 0;
    ASSERT_TRUE(IntersectRayAABB(Ray({-5, 0.5f, 0.5f}, {1, 0, 0}), Box(0, 1), &tmin, &tmax));
    EXPECT_FLOAT_EQ(tmin, 5);
    EXPECT_FLOAT_EQ(tmax, 6);

    float t0 = 0, t1 = 0;
    EXPECT_FALSE(IntersectRaySphere(Ray({0, 0, -5}, {0, 0, 1}), Sphere({}, 1), &t0, nullptr));
    ASSERT_TRUE(IntersectRaySphere(Ray({0, 0, -5}, {0, 0, 2}), Sphere({}, 1), &t0, &t1));
    EXPECT_FLOAT_EQ(t0, 2);  // direction of length 2: parameters in its units
    EXPECT_FLOAT_EQ(t1, 3);
    ExpectVec(Ray({1, 1, 1}, {0, 0, 2}).getPoint(1.5f), 1, 1, 4);
}

TEST(GeometryTest, PointDistanceAndPlaneMasks) {
    Plane p[3];
    ThreePlanes(p);
    EXPECT_FLOAT_EQ(PointDistanceToFrustum({1, 1, 1}, p, 3), 0);
    // 2 outside x >= 0 and 5 outside z >= -3: the nearer one counts.
    EXPECT_FLOAT_EQ(PointDistanceToFrustum({-2, 1, -8}, p, 3), 2);
    EXPECT_FLOAT_EQ(PointDistanceToFrustum({-2, 1, -8}, p, 0), 0);

    const AABB leftOfX = AABB({-3, 0, 0}, {-1, 1, 1});
    EXPECT_FALSE(IntersectAABBPlaneBounds(leftOfX, p, 3));
    EXPECT_TRUE(IntersectAABBFrustum(leftOfX, p, 0b110));  // plane 0 not selected
    EXPECT_FALSE(IntersectAABBFrustum(leftOfX, p, 0b001));
    EXPECT_FALSE(TestPlanesAABB(p, 3, leftOfX));
    EXPECT_TRUE(TestPlanesAABB(p, 3, Box(0, 1)));

    Plane six[6];
    for (auto& q : six) q = Plane({0, 0, 1}, 100);
    six[5] = Plane({1, 0, 0}, 0);  // only the last plane rejects: mask 63 reaches it
    EXPECT_FALSE(TestPlanesAABB(six, 6, leftOfX));
    EXPECT_FALSE(IntersectAABBFrustumFull(leftOfX, six));

    EXPECT_EQ(Plane({0, 0, 1}, 0).getSide(Vector3f(0, 0, -1)), 2);
    EXPECT_EQ(Plane({0, 0, 1}, 0).getSide(Vector3f(0, 0, 1)), 1);
    EXPECT_EQ(Plane({0, 0, 1}, 0).getSide(Vector3f(5, 5, 0)), 0);
    EXPECT_EQ(Plane({0, 0, 1}, 0).getSide({0, 0, 0.5f}, {1, 1, 1}), 3);
    EXPECT_FLOAT_EQ(AbsDotProduct({-1, 2, -3}, {1, -1, 1}), 6);
}

TEST(GeometryTest, FrustumFromPerspectiveCamera) {
    Frustum frustum;
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 0.1f, 100);
    frustum.setProjectionMatrix(projection);
    auto point = [](float x, float y, float z) { return AABB({x, y, z}, {x, y, z}); };
    EXPECT_FALSE(frustum.isOutOfFrustum(point(0, 0, -5)));
    EXPECT_TRUE(frustum.isOutOfFrustum(point(0, 0, 5)));
    EXPECT_TRUE(frustum.isOutOfFrustum(point(100, 0, -5)));
    EXPECT_TRUE(frustum.isOutOfFrustum(AABB()));
    const Plane& nearPlane = frustum.getFrustumPlane(Frustum::kNear);
    EXPECT_NEAR(Magnitude(nearPlane.normal), 1, 1e-5f);
    EXPECT_NEAR(nearPlane.getDistance(Vector3f(0, 0, -0.1f)), 0, 1e-4f);

    // Moving the camera back 10 units brings (0, 0, 5) into view: the planes follow the matrix.
    Matrix4x4f view;
    view.SetTranslate({0, 0, -10});
    frustum.setViewMatrix(view);
    EXPECT_FALSE(frustum.isOutOfFrustum(point(0, 0, 5)));
}

TEST(GeometryTest, SphereMerge) {
    Sphere s;
    s.merge(Sphere({4, 0, 0}, 1));
    EXPECT_FLOAT_EQ(s.radius, 3);
    ExpectVec(s.center, 2, 0, 0);

    Sphere big({0, 0, 0}, 5);
    big.merge(Sphere({1, 0, 0}, 1));  // inside: unchanged
    EXPECT_FLOAT_EQ(big.radius, 5);
    Sphere small({1, 0, 0}, 1);
    small.merge(Sphere({0, 0, 0}, 5));  // holds this one: becomes it
    EXPECT_FLOAT_EQ(small.radius, 5);
    ExpectVec(small.center, 0, 0, 0);
}

TEST(GeometryTest, CatmullSplineThroughLine) {
    CatmullSpline spline;
    EXPECT_EQ(spline.interpolate(0.5f), Vector3f::zero);
    for (float x : {0.f, 1.f, 2.f}) spline.addPoint({x, 0, 0});
    ExpectVec(spline.interpolate(0.5f), 1, 0, 0);
    ExpectVec(spline.interpolate(1.0f), 2, 0, 0);
    ExpectVec(spline.interpolate(7.0f), 2, 0, 0);     // held at the end
    ExpectVec(spline.interpolate(40, 0.5f), 2, 0, 0);  // segment past the end reads the last point
    EXPECT_EQ(spline.getPoint(3), Vector3f::zero);
    spline.updatePoint(-1, {9, 9, 9});
    ExpectVec(spline.getPoint(0), 0, 0, 0);
}

TEST(GeometryTest, HermiteSplineTangentsAndPoints) {
    Spline spline;
    EXPECT_EQ(spline.interpolate(0.3f), Vector3f::zero);
    for (float x : {0.f, 1.f, 2.f}) spline.addPoint({x, 0, 0});
    ExpectVec(spline.getTangent(0), 0.5f, 0, 0);
    ExpectVec(spline.getTangent(1), 1, 0, 0);
    ExpectVec(spline.getTangent(2), 0.5f, 0, 0);
    ExpectVec(spline.interpolate(0, 0.5f), 0.4375f, 0, 0);
    ExpectVec(spline.interpolate(1.0f), 2, 0, 0);
    ExpectVec(spline.interpolate(3.0f), 2, 0, 0);
    ExpectVec(spline.interpolate(9, 0.5f), 2, 0, 0);

    // Closed curve: the first and last tangents join across the seam.
    Spline loop;
    for (Vector3f p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 0)}) loop.addPoint(p);
    ExpectVec(loop.getTangent(0), 0, -0.5f, 0);  // (p1 - p[n-2]) / 2
    ExpectVec(loop.getTangent(3), 0, -0.5f, 0);

    loop.updatePoint(1, {2, 0, 0});
    ExpectVec(loop.getTangent(0), 0.5f, -0.5f, 0);
    ExpectVec(loop.getTangent(2), -1, 0, 0);
    loop.clear();
    EXPECT_EQ(loop.getPointCount(), 0);
    EXPECT_EQ(loop.interpolate(0.5f), Vector3f::zero);
}

}  // namespace
}  // namespace calv_testing
