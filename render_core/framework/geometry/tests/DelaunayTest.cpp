#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>

#include "render_core/framework/geometry/Delaunay.h"
#include "render_core/testing/TriangulationCheck.h"

using namespace VRC;

namespace {

float area2(const Triangle& t) {
    const Vec2 a = t.m_p1->m_position, b = t.m_p2->m_position, c = t.m_p3->m_position;
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Every corner of every triangle is one of the object's vertices.
void expectPointsIntoVertexList(const Delaunay& d) {
    const Vertex* begin = d.getVertices().data();
    const Vertex* end = begin + d.getVertices().size();
    for (const Triangle& t : d.getTriangles()) {
        for (const Vertex* v : {t.m_p1, t.m_p2, t.m_p3}) {
            ASSERT_TRUE(v >= begin && v < end);
            EXPECT_EQ(v->m_index, v - begin);
        }
    }
    ASSERT_EQ(d.getEdges().size(), 3 * d.getTriangles().size());
}

}  // namespace

TEST(Delaunay, ThreePointsMakeOneTriangle) {
    Delaunay d;
    d.triangulate(std::vector<Vec2>{Vec2(0, 0), Vec2(4, 0), Vec2(1, 3)});
    ASSERT_EQ(d.getTriangles().size(), 1u);
    EXPECT_EQ(d.getEdges().size(), 3u);
    const Triangle& t = d.getTriangles()[0];
    std::set<int> idx = {t.m_p1->m_index, t.m_p2->m_index, t.m_p3->m_index};
    EXPECT_EQ(idx, (std::set<int>{0, 1, 2}));
    expectPointsIntoVertexList(d);
}

TEST(Delaunay, SquareMakesTwoTriangles) {
    Delaunay d;
    d.triangulate(std::vector<Vec2>{Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
    ASSERT_EQ(d.getTriangles().size(), 2u);
    EXPECT_EQ(d.getEdges().size(), 6u);
    float total = 0;
    for (const Triangle& t : d.getTriangles()) {
        EXPECT_GT(std::fabs(area2(t)), 0.0f);
        total += std::fabs(area2(t)) / 2;
    }
    EXPECT_FLOAT_EQ(total, 1.0f);
    expectPointsIntoVertexList(d);
}

TEST(Delaunay, DegenerateInputs) {
    Delaunay d;
    d.triangulate(std::vector<Vec2>{});
    EXPECT_TRUE(d.getTriangles().empty());
    EXPECT_TRUE(d.getEdges().empty());
    EXPECT_TRUE(d.getVertices().empty());

    d.triangulate(std::vector<Vec2>{Vec2(3, 3)});
    EXPECT_TRUE(d.getTriangles().empty());
    EXPECT_TRUE(d.getEdges().empty());
    ASSERT_EQ(d.getVertices().size(), 1u);
    EXPECT_EQ(d.getVertices()[0].m_index, 0);

    d.triangulate(std::vector<Vec2>{Vec2(0, 0), Vec2(1, 1)});
    EXPECT_TRUE(d.getTriangles().empty());

    // Collinear points: no triangle has area.
    d.triangulate(std::vector<Vec2>{Vec2(0, 0), Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)});
    for (const Triangle& t : d.getTriangles()) EXPECT_NE(area2(t), 0.0f);

    // All points equal.
    d.triangulate(std::vector<Vec2>{Vec2(1, 1), Vec2(1, 1), Vec2(1, 1)});
    EXPECT_TRUE(d.getTriangles().empty());
}

TEST(Delaunay, RepeatedPointsAddNoZeroAreaTriangles) {
    Delaunay d;
    d.triangulate(std::vector<Vec2>{Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 0)});
    EXPECT_EQ(d.getTriangles().size(), 2u);
    for (const Triangle& t : d.getTriangles()) {
        EXPECT_NE(area2(t), 0.0f);
        EXPECT_NE(t.m_p1->m_index, 4);
        EXPECT_NE(t.m_p2->m_index, 4);
        EXPECT_NE(t.m_p3->m_index, 4);
    }
    EXPECT_EQ(d.getVertices()[4].m_index, 4);
}

TEST(Delaunay, Vec3InputDropsZAndRetriangulationReplaces) {
    Delaunay d;
    d.triangulate(std::vector<Vec3>{Vec3(0, 0, 5), Vec3(2, 0, -1), Vec3(0, 2, 9)});
    ASSERT_EQ(d.getTriangles().size(), 1u);
    EXPECT_EQ(d.getVertices()[2].m_position, Vec2(0, 2));
    d.triangulate(std::vector<Vertex>{Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1), Vertex(0.5f, 0.5f)});
    EXPECT_EQ(d.getVertices().size(), 5u);
    EXPECT_EQ(d.getTriangles().size(), 4u);  // fan around the centre
    expectPointsIntoVertexList(d);
}

TEST(Delaunay, RandomPointsSatisfyTheEmptyCircleProperty) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    std::vector<Vec2> pts;
    for (int i = 0; i < 60; ++i) pts.emplace_back(u(rng), u(rng));
    Delaunay d;
    d.triangulate(pts);
    expectPointsIntoVertexList(d);
    // A triangulation of n points with h on the hull has 2n - 2 - h triangles;
    // the area of all triangles is the hull's area.
    ASSERT_FALSE(d.getTriangles().empty());
    for (const Triangle& t : d.getTriangles()) {
        for (const Vertex& v : d.getVertices()) {
            if (&v == t.m_p1 || &v == t.m_p2 || &v == t.m_p3) continue;
            // No other point strictly inside (small margin for rounding).
            const Vec2 a = t.m_p1->m_position, b = t.m_p2->m_position, c = t.m_p3->m_position;
            const Vec2 p = v.m_position;
            double adx = a.x - p.x, ady = a.y - p.y, bdx = b.x - p.x, bdy = b.y - p.y, cdx = c.x - p.x,
                   cdy = c.y - p.y;
            double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                         (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                         (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
            double orient = (b.x - a.x) * double(c.y - a.y) - (b.y - a.y) * double(c.x - a.x);
            EXPECT_LE(orient > 0 ? det : -det, 1e-2) << "point " << v.m_index;
        }
    }
    // Triangle areas sum to the convex hull's area (no overlaps, no holes).
    std::vector<Vec2> sorted = pts;
    std::sort(sorted.begin(), sorted.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> hull(2 * sorted.size());
    size_t k = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
        hull[k++] = sorted[i];
    }
    for (size_t i = sorted.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], sorted[i - 1]) <= 0) --k;
        hull[k++] = sorted[i - 1];
    }
    hull.resize(k - 1);
    double hullArea = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Vec2& a = hull[i];
        const Vec2& b = hull[(i + 1) % hull.size()];
        hullArea += double(a.x) * b.y - double(b.x) * a.y;
    }
    hullArea = std::fabs(hullArea) / 2;
    double sum = 0;
    for (const Triangle& t : d.getTriangles()) sum += std::fabs(area2(t)) / 2;
    EXPECT_NEAR(sum, hullArea, hullArea * 1e-4);
    EXPECT_EQ(d.getTriangles().size(), 2 * pts.size() - 2 - hull.size());
}

namespace {

std::vector<calv_testing::TriPoint> asPoints(const std::vector<Vec2>& pts) {
    std::vector<calv_testing::TriPoint> out;
    for (const Vec2& p : pts) out.push_back({p.x, p.y});
    return out;
}

std::vector<std::array<int, 3>> asTriples(const Delaunay& d) {
    std::vector<std::array<int, 3>> out;
    for (const Triangle& t : d.getTriangles()) out.push_back({t.m_p1->m_index, t.m_p2->m_index, t.m_p3->m_index});
    return out;
}

}  // namespace

TEST(Delaunay, FiveThousandRandomPointsMakeADelaunayTriangulationOfTheHull) {
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<Vec2> pts;
    for (int i = 0; i < 5000; ++i) pts.emplace_back(u(rng), u(rng));
    Delaunay d;
    d.triangulate(pts);
    expectPointsIntoVertexList(d);
    calv_testing::expectTriangulation(asPoints(pts), asTriples(d), true);
    size_t hull = 0;
    calv_testing::hullArea(asPoints(pts), &hull);
    EXPECT_EQ(d.getTriangles().size(), 2 * pts.size() - 2 - hull);
}

// Grids (the pixel-loop mesh's interior) are full of co-circular points and
// collinear rows on the hull: any choice of diagonal is Delaunay, none may
// overlap another or leave a gap.
TEST(Delaunay, GridsAndCollinearHullsAreCoveredOnce) {
    struct Case {
        const char* what;
        int columns, rows;
        float dx, dy;
    } cases[] = {{"square pixels", 41, 33, 1.0f / 720, 1.0f / 1280},
                 {"unit grid", 20, 20, 1.0f, 1.0f},
                 {"one row and a point", 30, 1, 0.1f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vec2> pts;
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.columns; ++x) pts.emplace_back(static_cast<float>(x) * c.dx, static_cast<float>(y) * c.dy);
        if (c.rows == 1) pts.emplace_back(1.0f, 0.5f);
        Delaunay d;
        d.triangulate(pts);
        calv_testing::expectTriangulation(asPoints(pts), asTriples(d), true);
    }
}

TEST(Delaunay, PointsThatAreNotFiniteTakeNoPart) {
    const float nan = std::nanf("");
    Delaunay d;
    d.triangulate(std::vector<Vec2>{Vec2(0, 0), Vec2(nan, 1), Vec2(1, 0), Vec2(INFINITY, 0), Vec2(0, 1)});
    ASSERT_EQ(d.getTriangles().size(), 1u);
    const Triangle& t = d.getTriangles()[0];
    EXPECT_EQ((std::set<int>{t.m_p1->m_index, t.m_p2->m_index, t.m_p3->m_index}), (std::set<int>{0, 2, 4}));
}
