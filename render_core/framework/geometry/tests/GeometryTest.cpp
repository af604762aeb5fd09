#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "render_core/core/Mat4.h"
#include "render_core/core/Math.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/geometry/Box2D.h"
#include "render_core/framework/geometry/Curve2D.h"
#include "render_core/framework/geometry/Polygon.h"
#include "render_core/framework/geometry/Rectangle.h"
#include "render_core/framework/geometry/Triangle.h"

using namespace VRC;

TEST(Geometry2D, NearlyEqualFloats) {
    struct Case {
        float a, b;
        bool equal;
    };
    const Case cases[] = {{1.0f, 1.0000001f, true}, {0.0f, 1e-39f, true}, {1.0f, 1.001f, false},
                          {0.0f, 1e-30f, false},    {-2.0f, -2.0f, true},  {1e6f, 1e6f + 0.25f, true}};
    for (const Case& c : cases) EXPECT_EQ(Vertex::nearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(Vertex(1, 2).almostEqual(Vertex(1.0000001f, 2)));
    EXPECT_FALSE(Vertex(1, 2).almostEqual(static_cast<Vertex*>(nullptr)));
}

TEST(Geometry2D, ClassTypesIdentifyTheClass) {
    Vertex v;
    EXPECT_EQ(v.getClassType().getName(), "Geometry");
    EXPECT_EQ(v.getBaseClassType().getName(), "Referenced");
    Polygon p;
    Rectangle r;
    Box2D b;
    EXPECT_EQ(p.getClassType().getID(), Polygon::classTypeStatic().getID());
    EXPECT_EQ(p.getBaseClassType().getName(), "Loop");
    EXPECT_NE(r.getClassType().getID(), Polygon::classTypeStatic().getID());
    EXPECT_EQ(r.getClassType().getName(), "Rectangle");
    EXPECT_EQ(r.getBaseClassType().getName(), "Polygon");
    const Geometry& g = b;
    EXPECT_EQ(g.getClassType().getID(), Name("box2d").getID());
    EXPECT_EQ(g.getBaseClassType().getName(), "Geometry");
    EXPECT_TRUE(p.serialize());
    EXPECT_TRUE(p.deSerialize());
}

TEST(Geometry2D, VertexCopySemantics) {
    Vertex a(3, 4);
    a.m_auxiliary = Vec2(1, 1);
    a.m_index = 7;
    Vertex copy(a);
    EXPECT_EQ(copy.m_position, Vec2(3, 4));
    EXPECT_EQ(copy.m_auxiliary, Vec2(0, 0));
    EXPECT_EQ(copy.m_index, -1);
    Vertex assigned(0, 0);
    assigned.m_index = 2;
    assigned = a;
    EXPECT_EQ(assigned.m_position, Vec2(3, 4));
    EXPECT_EQ(assigned.m_auxiliary, Vec2(1, 1));
    EXPECT_EQ(assigned.m_index, 2);
    // Growing a container keeps the indices.
    std::vector<Vertex> list;
    for (int i = 0; i < 20; ++i) {
        list.emplace_back(float(i), 0.0f);
        list.back().m_index = i;
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(list[i].m_index, i);
    list.erase(list.begin());  // shifting moves whole vertices
    for (int i = 0; i < 19; ++i) EXPECT_EQ(list[i].m_index, i + 1);
}

TEST(Geometry2D, EdgeAndTriangle) {
    Vertex a(0, 0), b(1, 0), c(0, 1), d(1, 1);
    EXPECT_TRUE(Edge(&a, &b).almostEqual(Edge(&b, &a)));
    Vertex a2(0, 0);
    EXPECT_TRUE(Edge(&a2, &b).almostEqual(Edge(&a, &b)));  // by position
    EXPECT_FALSE(Edge(&a, &b).almostEqual(Edge(&a, &c)));
    EXPECT_TRUE(Edge().almostEqual(Edge::ORIGIN));

    Triangle t(&a, &b, &c);
    EXPECT_EQ(t.m_e2.m_first, &b);
    EXPECT_EQ(t.m_e3.m_second, &a);
    EXPECT_TRUE(t.containsVertex(Vertex(1, 0)));
    EXPECT_FALSE(t.containsVertex(Vertex(0.5f, 0.5f)));
    EXPECT_TRUE(t.circumCircleContains(Vertex(0.5f, 0.5f)));
    EXPECT_TRUE(t.circumCircleContains(d));  // on the circle counts as inside
    EXPECT_FALSE(t.circumCircleContains(Vertex(1.2f, 1.2f)));
    // Collinear corners have no circumcircle: no division by zero, nothing inside.
    Vertex e(2, 0);
    EXPECT_FALSE(Triangle(&a, &b, &e).circumCircleContains(Vertex(1, 0.01f)));

    t.setBad(true);
    Triangle copy(t);
    EXPECT_TRUE(copy.isBad());
    EXPECT_EQ(copy.m_e1.m_first, &a);
    Triangle assigned;
    assigned = t;
    EXPECT_EQ(assigned.m_p3, &c);
    EXPECT_EQ(assigned.m_e2.m_second, &c);
    EXPECT_TRUE(assigned.isBad());
    EXPECT_EQ(Triangle::ORIGIN.m_e1.m_first, nullptr);
}

TEST(Geometry2D, PolygonEditing) {
    Polygon p;
    p.insertVertex(Vertex(0, 0));
    p.insertVertex(Vertex(2, 0));
    p.insertVertex(Vertex(1, 5), 1);
    ASSERT_EQ(p.getVertexCount(), 3u);
    EXPECT_EQ(p.getVertex(1).m_position, Vec2(1, 5));
    p.setVertex(Vertex(1, 1), 1);
    EXPECT_EQ(p.getVertex(1).m_position, Vec2(1, 1));
    p.deleteVertex(0);
    EXPECT_EQ(p.getVertex(0).m_position, Vec2(1, 1));
    // Bad indices are refused, not undefined.
    p.deleteVertex(9);
    p.setVertex(Vertex(7, 7), 9);
    p.insertVertex(Vertex(7, 7), 9);
    EXPECT_EQ(p.getVertexCount(), 2u);
    EXPECT_EQ(static_cast<const Polygon&>(p).getVertex(9).m_position, Vec2(0, 0));
    EXPECT_EQ(p.getVertex(9).m_position, Vec2(0, 0));

    p.setDirty();
    p.setIndexDirty();
    Polygon copy(p);
    EXPECT_EQ(copy.getVertexCount(), 2u);
    EXPECT_FALSE(copy.isDirty());
    EXPECT_FALSE(copy.isIndexDirty());
    p.reset();
    EXPECT_EQ(p.getVertexCount(), 0u);
}

TEST(Geometry2D, RemoveDuplicates) {
    struct Case {
        std::vector<Vec2> in, out;
    };
    const Vec2 A(0, 0), B(1, 0), C(1, 1);
    const Case cases[] = {
        {{A, A, B, A}, {A, B}},
        {{A, B, C}, {A, B, C}},
        {{A, B, B, B, C, A}, {A, B, C}},
        {{A}, {A}},
        {{A, A, A}, {A}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Polygon p;
        for (const Vec2& v : c.in) p.insertVertex(Vertex(v));
        p.removeDuplicates();
        ASSERT_EQ(p.getVertexCount(), c.out.size());
        for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(p.getVertex(i).m_position, c.out[i]);
    }
}

TEST(Geometry2D, PolygonEqualityIsCyclic) {
    auto make = [](std::initializer_list<Vec2> pts) {
        Polygon p;
        for (const Vec2& v : pts) p.insertVertex(Vertex(v));
        return p;
    };
    const Vec2 A(0, 0), B(1, 0), C(1, 1);
    EXPECT_TRUE(make({A, B, C}) == make({B, C, A}));
    EXPECT_TRUE(make({A, B, C}) == make({C, A, B}));
    EXPECT_FALSE(make({A, B, C}) == make({A, C, B}));  // other direction
    EXPECT_FALSE(make({A, B, C}) == make({A, B}));
    EXPECT_FALSE(make({A, B, C}) == make({A, B, Vec2(5, 5)}));
    EXPECT_FALSE(make({}) == make({}));
}

TEST(Geometry2D, PointInPolygon) {
    Polygon square;
    for (Vec2 v : {Vec2(0, 0), Vec2(2, 0), Vec2(2, 2), Vec2(0, 2)}) square.insertVertex(Vertex(v));
    EXPECT_TRUE(square.isPointInside(Vertex(2, 2)));  // a vertex
    EXPECT_TRUE(square.isPointInside(Vertex(1, 1)));
    EXPECT_TRUE(square.isPointInside(Vertex(0.1f, 1.9f)));
    EXPECT_FALSE(square.isPointInside(Vertex(3, 1)));
    EXPECT_FALSE(square.isPointInside(Vertex(-0.5f, -0.5f)));
    EXPECT_FALSE(Polygon().isPointInside(Vertex(0, 0)));
}

TEST(Geometry2D, Rectangle) {
    Rectangle r(4, 2, Vec2(1, 1));
    EXPECT_EQ(r.getLeft(), -1);
    EXPECT_EQ(r.getRight(), 3);
    EXPECT_EQ(r.getTop(), 2);
    EXPECT_EQ(r.getBottom(), 0);
    EXPECT_TRUE(r.isDirty());
    EXPECT_EQ(r.getCenter(), Vec2(1, 1));
    r.clearDirty();
    r.setWidth(4);  // same width: nothing
    EXPECT_FALSE(r.isDirty());
    EXPECT_EQ(r.getLeft(), -1);
    r.setWidth(-3);
    EXPECT_FALSE(r.isDirty());
    r.setWidth(6);
    EXPECT_EQ(r.getLeft(), -3);
    EXPECT_EQ(r.getRight(), 3);
    EXPECT_TRUE(r.isDirty());
    r.clearDirty();
    r.setHeight(4);
    EXPECT_EQ(r.getTop(), 2);
    EXPECT_EQ(r.getBottom(), -2);
    r.clearDirty();
    r.setTop(2);
    EXPECT_FALSE(r.isDirty());
    r.setRect(Vec4(-3, -2, 3, 2));
    EXPECT_FALSE(r.isDirty());
    r.setRect(Vec4(0, 0, 1, 1));
    EXPECT_TRUE(r.isDirty());
    EXPECT_EQ(r.getRect(), Vec4(0, 0, 1, 1));
    EXPECT_FALSE(Rectangle(0, 0, Vec2(0, 0)).isDirty());
    SharePtr<Rectangle> created(Rectangle::create(2, 2, Vec2(0, 0)));
    EXPECT_EQ(created->getRight(), 1);
    EXPECT_EQ(created->getRefCount(), 1);
}

TEST(Geometry2D, Box2DValidityAndMerging) {
    Box2D b;
    EXPECT_FALSE(b.isValid());
    EXPECT_EQ(b.m_min, Vec2(FLT_MAX, FLT_MAX));
    b.merge(Vec2(1, 1));
    EXPECT_EQ(b.m_min, Vec2(1, 1));
    EXPECT_EQ(b.m_max, Vec2(1, 1));
    EXPECT_FALSE(b.isValid());  // no area
    b.merge(Vec2(3, 2));
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.getCenter(), Vec2(2, 1.5f));
    const std::vector<Vec2> corners = b.getCorners();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], Vec2(1, 2));
    EXPECT_EQ(corners[1], Vec2(1, 1));
    EXPECT_EQ(corners[2], Vec2(3, 1));
    EXPECT_EQ(corners[3], Vec2(3, 2));
    Vec2 pts[2] = {Vec2(-1, 0), Vec2(0, 5)};
    b.merge(pts, 2);
    EXPECT_EQ(b.m_min, Vec2(-1, 0));
    EXPECT_EQ(b.m_max, Vec2(3, 5));
    Box2D other(Vec2(10, 10), Vec2(11, 11));
    b.merge(other);
    EXPECT_EQ(b.m_max, Vec2(11, 11));
    b.merge(Box2D());  // merging an empty box changes nothing
    EXPECT_EQ(b.m_min, Vec2(-1, 0));
    b.reset();
    EXPECT_FALSE(b.isValid());
}

TEST(Geometry2D, Box2DRelations) {
    auto box = [](float x0, float y0, float x1, float y1) { return Box2D(Vec2(x0, y0), Vec2(x1, y1)); };
    struct Case {
        Box2D a, b;
        bool intersects, contains;
    };
    const Case cases[] = {
        {box(0, 0, 2, 2), box(1, 1, 3, 3), true, false},
        {box(0, 0, 2, 2), box(2, 0, 3, 2), true, false},   // shared edge
        {box(0, 0, 2, 2), box(2.5f, 0, 3, 2), false, false},
        {box(0, 0, 2, 2), box(0, 0, 2, 2), true, false},    // itself: not strictly inside
        {box(0, 0, 4, 4), box(1, 1, 2, 2), true, true},
        {box(1, 1, 2, 2), box(0, 0, 4, 4), true, false},
        {box(0, 0, 4, 4), Box2D(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.a.contain(c.b), c.contains);
    }
    EXPECT_TRUE(box(0, 0, 1, 1).containPoint(Vec2(1, 0)));
    EXPECT_FALSE(box(0, 0, 1, 1).containPoint(Vec2(1.1f, 0)));
    EXPECT_FALSE(Box2D(Vec2(0, 0), Vec2(0, 0)).containPoint(Vec2(0, 0)));

    Box2D t = box(0, 0, 2, 1) * Mat4::transform(Vec3(5, 0, 0), Vec3(1, 1, 1), Quat(Math::HALF_PI, Vec3::UNIT_Z));
    EXPECT_NEAR(t.m_min.x, 4, 1e-5f);
    EXPECT_NEAR(t.m_max.x, 5, 1e-5f);
    EXPECT_NEAR(t.m_min.y, 0, 1e-5f);
    EXPECT_NEAR(t.m_max.y, 2, 1e-5f);
    Box2D invalid;
    Box2D same = invalid * Mat4::translation(Vec3(1, 1, 0));
    EXPECT_EQ(same.m_min, invalid.m_min);
}

TEST(Geometry2D, Curves) {
    SharePtr<Line2D> line(Line2D::create(Vec2(0, 0), Vec2(2, 4)));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->getSlope(), 2.0f);
    EXPECT_EQ(line->formula(2), 4.0f);
    EXPECT_EQ(line->getCurveKind(), Curve2D::LINE);
    SharePtr<Line2D> line2(Line2D::create(Vec2(1, 1), 0.5f));
    EXPECT_EQ(line2->formula(3), 2.0f);
    // A vertical line has no slope: refused instead of an infinite slope.
    EXPECT_EQ(Line2D::create(Vec2(1, 0), Vec2(1, 5)), nullptr);

    Parabola2D par(1, -2, 3);
    EXPECT_EQ(par.formula(2), 3.0f);
    EXPECT_EQ(par.getCurveKind(), Curve2D::PARABOLA);
    EXPECT_EQ(Parabola2D().formula(5), 0.0f);
    Curve2D plain;
    EXPECT_EQ(plain.formula(1.5f), 1.5f);
    Ray2D ray(Vec2(0, 0), Vec2(1, 0));
    EXPECT_EQ(ray.formula(3), 0.0f);
    EXPECT_EQ(ray.getCurveKind(), Curve2D::PLAIN);
}

TEST(Geometry2D, Emissions) {
    SharePtr<Line2DEmission> line(Line2DEmission::create(Vec2(1, 1), Vec2(3, 4), 2));
    EXPECT_EQ(line->getDirection(), Vec2(3, 4));  // as given
    EXPECT_EQ(line->formulaXY(1), Vec2(7, 9));
    line->setDirection(Vec2(3, 4));
    EXPECT_NEAR(line->getDirection().x, 0.6f, 1e-6f);
    EXPECT_NEAR(line->formulaY(1), 1 + 2 * 0.8f, 1e-6f);
    EXPECT_EQ(line->formula(3), 0.0f);
    EXPECT_EQ(line->getCurveKind(), Curve2D::LINE_EMISSION);

    Parabola2DEmission def;
    EXPECT_EQ(def.getCurveKind(), Curve2D::PARABOLA_EMISSION);
    EXPECT_EQ(def.formulaY(1), -4.0f);  // 1 - 5
    EXPECT_EQ(def.formulaX(1), 0.0f);
    SharePtr<Parabola2DEmission> p(Parabola2DEmission::create(Vec2(0, 0), Vec2(0, 2), 10, -10));
    EXPECT_EQ(p->getDirection(), Vec2(0, 1));
    EXPECT_EQ(p->formulaY(2), 0.0f);  // 20 - 20
    Emission2D& e = *p;
    EXPECT_EQ(e.formulaXY(1), Vec2(0, 5));
}
