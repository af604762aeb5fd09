#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"

using VQE::FacePointOperation;
using VRC::Vec2;
using VRC::Vec3;

namespace {

void expectNear(const Vec2& a, const Vec2& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

bool sameList(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A 180-point list with distinct, spread points so that every recipe index
// reads something recognisable.
std::vector<Vec2> layout180() {
    std::vector<Vec2> p;
    for (int i = 0; i < 180; ++i) p.emplace_back(10.0f + 3.0f * static_cast<float>(i % 17), 5.0f + 2.5f * static_cast<float>(i / 17 + i % 5));
    return p;
}

}  // namespace

TEST(FacePointOperation, LocalFrameHelpers) {
    const Vec2 o(2, 3);
    const Vec2 p(5, 7);
    const Vec2 d = p - o;
    expectNear(FacePointOperation::pointAsAxis(o, p, 1, 0), p);
    expectNear(FacePointOperation::pointAsAxis(o, p, 0, 1), o + Vec2(-d.y, d.x));
    expectNear(FacePointOperation::pointByScale(o, p, -0.4f), o - d * 0.4f);
    expectNear(FacePointOperation::midPoint(o, p), Vec2(3.5f, 5));
    const Vec3 m = FacePointOperation::pointAsAxis(Vec3(2, 3, 9), Vec3(5, 7, 4), 0.5f, 0.25f);
    expectNear(Vec2(m.x, m.y), FacePointOperation::pointAsAxis(o, p, 0.5f, 0.25f));
    EXPECT_EQ(m.z, 0.0f);
}

TEST(FacePointOperation, AngularPlacementUsesTheFixedDegreeFactor) {
    const Vec3 a(1, 1, 0);
    const Vec3 b(4, 5, 0);
    struct Case {
        int deg;
        float r;
        bool flip;
        float k;
        bool second;
    };
    const Case cases[] = {{0, 1, false, 0, false}, {30, 0.8f, false, 0.5f, false}, {45, 1.2f, true, 1.0f, false},
                          {60, 0.7f, false, 0.5f, true}, {-20, 1.0f, true, 0.0f, true}};
    for (const Case& c : cases) {
        const float m = c.second ? 1.1f - 0.25f * c.k : 1.2f - 0.5f * c.k;
        const float phi = static_cast<float>(c.deg) * 0.01745f;
        const float sy = std::sin(phi) * c.r * m * (c.flip ? -1.0f : 1.0f);
        const Vec3 want = FacePointOperation::pointAsAxis(a, b, std::cos(phi) * c.r * m, sy);
        const Vec3 got = c.second ? FacePointOperation::interPoint2(a, b, c.r, c.deg, c.flip, c.k)
                                  : FacePointOperation::interPoint(a, b, c.r, c.deg, c.flip, c.k);
        EXPECT_NEAR(got.x, want.x, 1e-5f) << c.deg;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << c.deg;
    }
    const Vec3 zero = FacePointOperation::interPoint(a, b, 1, 0, false, 0);
    const Vec3 axis = FacePointOperation::pointAsAxis(a, b, 1.2f, 0);
    EXPECT_FLOAT_EQ(zero.x, axis.x);
    EXPECT_FLOAT_EQ(zero.y, axis.y);
}

TEST(FacePointOperation, CentroidAndSubArray) {
    const std::vector<Vec2> pts = {Vec2(0, 0), Vec2(4, 0), Vec2(4, 2), Vec2(0, 2)};
    expectNear(FacePointOperation::centroid(pts), Vec2(2, 1));
    const Vec3 c = FacePointOperation::centroid(std::vector<Vec3>{Vec3(0, 0, 1), Vec3(2, 4, 2)});
    EXPECT_FLOAT_EQ(c.x, 1);
    EXPECT_FLOAT_EQ(c.y, 2);
    EXPECT_FLOAT_EQ(c.z, 3);  // z is summed, not averaged

    std::vector<Vec2> many(180);
    for (size_t i = 0; i < many.size(); ++i) many[i] = Vec2(static_cast<float>(i), 0);
    const std::vector<Vec2> sub = FacePointOperation::getSubArray(many, {5, 200, 179, 180, -1, 2});
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[0].x, 5);
    EXPECT_EQ(sub[1].x, 179);
    EXPECT_EQ(sub[2].x, 2);
    EXPECT_TRUE(FacePointOperation::getSubArray({}, {0, 1}).empty());
    EXPECT_TRUE(FacePointOperation::getSubArray(many, {}).empty());
}

TEST(FacePointOperation, CatmullRomReturnsTheInputWhenItCannotResample) {
    const std::vector<Vec2> two = {Vec2(0, 0), Vec2(1, 1)};
    const std::vector<Vec2> three = {Vec2(0, 0), Vec2(1, 2), Vec2(3, 0)};
    struct Case {
        std::vector<Vec2> pts;
        std::vector<int> counts;
    };
    const Case cases[] = {{two, {3}}, {three, {0, 4}}, {three, {4, -1}}, {three, {4}}, {{}, {}}};
    for (int type : {0, 1, 2})
        for (const Case& c : cases)
            EXPECT_TRUE(sameList(FacePointOperation::catmullromInterpolate(c.pts, c.counts, type, false), c.pts));
}

TEST(FacePointOperation, CatmullRomIntoAKeptListEqualsTheReturnedCurve) {
    const std::vector<Vec2> five = {Vec2(0, 0), Vec2(1, 2), Vec2(3, 3), Vec2(5, 1), Vec2(6, -1)};
    const std::vector<Vec2> three = {Vec2(0, 0), Vec2(1, 2), Vec2(3, 0)};
    struct Case {
        std::vector<Vec2> pts;
        std::vector<int> counts;
    };
    // Long, short, then input returned as it is: each into the list the last one filled.
    const Case cases[] = {{five, {4, 4, 4, 4}}, {three, {1, 2}}, {three, {0, 2}}, {five, {2, 3, 1, 2}}};
    std::vector<Vec2> kept(40, Vec2(7, 7));
    for (int type : {0, 1, 2}) {
        for (const Case& c : cases) {
            FacePointOperation::catmullromInterpolate(c.pts, c.counts, type, false, kept);
            EXPECT_TRUE(sameList(kept, FacePointOperation::catmullromInterpolate(c.pts, c.counts, type, false)));
        }
    }
    // Into its own control points.
    std::vector<Vec2> own = five;
    FacePointOperation::catmullromInterpolate(own, {2, 2, 2, 2}, 2, false, own);
    EXPECT_TRUE(sameList(own, FacePointOperation::catmullromInterpolate(five, {2, 2, 2, 2}, 2, false)));
}

TEST(FacePointOperation, CatmullRomKeepsEveryInputAtTheStartOfItsSegment) {
    const std::vector<Vec2> three = {Vec2(0, 0), Vec2(1, 2), Vec2(3, 0)};
    const std::vector<Vec2> five = {Vec2(0, 0), Vec2(1, 2), Vec2(3, 3), Vec2(5, 1), Vec2(6, -1)};
    for (int type : {0, 1, 2, 7}) {
        for (bool closed : {false, true}) {
            const std::vector<Vec2> r = FacePointOperation::catmullromInterpolate(three, {4, 4}, type, closed);
            ASSERT_EQ(r.size(), 9u);
            expectNear(r[0], three[0]);
            expectNear(r[4], three[1]);
            expectNear(r[8], three[2]);
            const std::vector<Vec2> s = FacePointOperation::catmullromInterpolate(five, {1, 2, 2, 1}, type, closed);
            ASSERT_EQ(s.size(), 7u);
            const size_t at[5] = {0, 1, 3, 5, 6};
            for (int i = 0; i < 5; ++i) expectNear(s[at[i]], five[static_cast<size_t>(i)], 1e-4f);
        }
    }
    // Uniform knots on evenly spaced collinear points sample the line evenly.
    const std::vector<Vec2> line = {Vec2(0, 0), Vec2(1, 0), Vec2(2, 0), Vec2(3, 0)};
    const std::vector<Vec2> r = FacePointOperation::catmullromInterpolate(line, {2, 2, 2}, 1, false);
    ASSERT_EQ(r.size(), 7u);
    for (size_t i = 0; i < r.size(); ++i) expectNear(r[i], Vec2(0.5f * static_cast<float>(i), 0));
}

TEST(FacePointOperation, CatmullRomOfCoincidingPointsStaysFinite) {
    const std::vector<Vec2> same = {Vec2(1, 1), Vec2(1, 1), Vec2(1, 1), Vec2(2, 2)};
    for (int type : {0, 2}) {
        for (bool closed : {false, true}) {
            for (const Vec2& p : FacePointOperation::catmullromInterpolate(same, {3, 3, 3}, type, closed)) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            }
        }
    }
}

TEST(FacePointOperation, ControlPointsOfOpenAndClosedLists) {
    const std::vector<Vec2> pts = {Vec2(0, 0), Vec2(1, 0), Vec2(2, 1), Vec2(4, 1)};
    float x[4];
    float y[4];
    float t[4];
    FacePointOperation::getControlPoints(pts, 0, false, x, y, t);
    EXPECT_EQ(x[0], -1);  // reflection of the second point through the first
    EXPECT_EQ(x[1], 0);
    EXPECT_EQ(x[3], 2);
    EXPECT_EQ(t[3], 3);
    FacePointOperation::getControlPoints(pts, 2, false, x, y, t);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[3], 6);
    EXPECT_EQ(y[3], 1);
    FacePointOperation::getControlPoints(pts, 0, true, x, y, t);
    EXPECT_EQ(x[0], 4);  // wraps to the last point
    FacePointOperation::getControlPoints(pts, 2, true, x, y, t);
    EXPECT_EQ(x[3], 0);  // wraps to the first point
}

TEST(FacePointOperation, RecipesOnThe180PointLayout) {
    const std::vector<Vec2> P = layout180();
    const std::vector<Vec2> F = FacePointOperation::calcForeheadPoints(Vec2(0, 10), Vec2(10, 10), Vec2(0, 20), Vec2(10, 20));
    ASSERT_EQ(F.size(), 11u);
    // o = (0, 15), p = (10, 15): negative sy goes to image up (smaller y).
    expectNear(F[5], Vec2(5, 15 - 0.85f * 10));
    expectNear(F[0], Vec2(11.6f, 15 - 0.3825f * 10));
    expectNear(F[10], Vec2(-1.6f, 15 - 0.3825f * 10));

    const std::vector<Vec2> anchors = FacePointOperation::addAnchorPoints(P, F);
    ASSERT_EQ(anchors.size(), 13u);
    expectNear(anchors[0], FacePointOperation::midPoint(P[57], P[33]));
    const Vec2 t = FacePointOperation::midPoint(P[96], P[109]);
    const Vec2 u = FacePointOperation::midPoint(t, F[5]);
    expectNear(anchors[12], FacePointOperation::midPoint(FacePointOperation::midPoint(u, F[2]), P[106]));

    const std::vector<Vec2> border = FacePointOperation::addBorderPoints(P, F);
    ASSERT_EQ(border.size(), 28u);
    const Vec2 c = FacePointOperation::midPoint(P[33], P[36]);
    expectNear(border[16], P[32] + (P[32] - c) * 0.4f);
    expectNear(border[27], F[10] + (F[10] - P[33]) * 0.4f);

    const std::vector<Vec2> fill = FacePointOperation::addFacePoints(P);
    ASSERT_EQ(fill.size(), 61u);
    expectNear(fill[16], P[176]);
    expectNear(fill[36], P[177]);
    expectNear(fill[8], FacePointOperation::pointByScale(P[42], P[3], 0.2f));
    expectNear(fill[40], FacePointOperation::midPoint(P[39], P[123]));
    expectNear(fill[47], FacePointOperation::pointByScale(P[9], P[176], 0.66667f), 1e-4f);
    expectNear(fill[60], FacePointOperation::pointByScale(P[22], P[177], 0.33333f), 1e-4f);
    // The cheek curve ends at the midpoint of the nose top and the nose side.
    expectNear(fill[7], FacePointOperation::midPoint(P[33], P[42]), 1e-4f);
}
