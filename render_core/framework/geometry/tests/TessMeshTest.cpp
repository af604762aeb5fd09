#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "render_core/core/DataBuffer.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/fttext/FTFont.h"
#include "render_core/framework/fttext/tests/FontFixtures.h"
#include "render_core/framework/geometry/MeshRectangle.h"
#include "render_core/framework/geometry/MeshTriangulation.h"
#include "render_core/framework/geometry/Rectangle.h"
#include "render_core/framework/geometry/TessPackage.h"

using namespace VRC;
using namespace VRC::tess;

namespace {

using Contours = std::vector<std::vector<Vec2>>;

// Counter-clockwise unit square at (x0, y0) with side a.
std::vector<Vec2> squareCCW(float x0, float y0, float a) {
    return {Vec2(x0, y0), Vec2(x0 + a, y0), Vec2(x0 + a, y0 + a), Vec2(x0, y0 + a)};
}
std::vector<Vec2> reversed(std::vector<Vec2> v) { return std::vector<Vec2>(v.rbegin(), v.rend()); }

BoundingBox boundsOf(const Contours& contours) {
    BoundingBox b;
    for (const auto& c : contours)
        for (const Vec2& p : c) b.expandBy(Vec3(p));
    return b;
}

float signedArea(const Vec3& a, const Vec3& b, const Vec3& c) {
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

float triangleArea3D(const Vec3& a, const Vec3& b, const Vec3& c) {
    return 0.5f * (b - a).crossProduct(c - a).length();
}

template <class T>
std::vector<T> arrayOf(RenderObject& o, const char* name) {
    DataBuffer* d = o.getAttributeBuffer(name);
    if (!d) return {};
    const T* p = static_cast<const T*>(d->getData());
    return std::vector<T>(p, p + d->getArraySize());
}

std::vector<unsigned short> indicesOf(RenderObject& o) {
    const DataBuffer* d = o.getIndexDescription().m_data.get();
    if (!d) return {};
    const auto* p = static_cast<const unsigned short*>(d->getData());
    return std::vector<unsigned short>(p, p + d->getArraySize());
}

struct Extruded {
    TessMesh mesh;
    BoundingBox box;
    bool ok = false;
};

Extruded extrude(const Contours& contours, float depth, bool normals, bool tangents, int orientation,
                 bool centred = false, TessPackage::UVType uv = TessPackage::UV_PLANAR) {
    TessPackage package;
    Extruded e;
    e.box = boundsOf(contours);
    Vec3 centre;
    e.ok = package.triangulation(contours, e.box, depth, normals, tangents, uv, orientation, e.mesh,
                                 centred ? &centre : nullptr);
    return e;
}

}  // namespace

TEST(TessExtrude, SquareCountsWithAndWithoutNormals) {
    struct Case {
        bool normals, tangents;
        int wallPositions, wallTriangles;
    };
    for (Case c : {Case{false, false, 8, 8}, Case{true, false, 16, 8}, Case{false, true, 16, 8},
                   Case{true, true, 16, 8}}) {
        SCOPED_TRACE(testing::Message() << "normals " << c.normals << " tangents " << c.tangents);
        TessPackage package;
        Contours contours{squareCCW(0, 0, 1)};
        BoundingBox box = boundsOf(contours);
        SharePtr<RenderObject> object(new RenderObject());
        ASSERT_TRUE(package.triangulation(contours, box, 1.0f, c.normals, c.tangents,
                                          TessPackage::UV_PLANAR, 0, object.get(), nullptr));
        const auto positions = arrayOf<Vec3>(*object, "attPosition");
        const auto uvs = arrayOf<Vec2>(*object, "attUV");
        const auto indices = indicesOf(*object);
        // Caps: 2 positions per tessellated vertex (4) and 2 triangles per cap.
        EXPECT_EQ(positions.size(), static_cast<size_t>(c.wallPositions + 8));
        EXPECT_EQ(uvs.size(), positions.size());
        EXPECT_EQ(indices.size(), static_cast<size_t>(3 * (c.wallTriangles + 4)));
        const bool wantNormals = c.normals || c.tangents;
        EXPECT_EQ(arrayOf<Vec3>(*object, "attNormal").size(), wantNormals ? positions.size() : 0u);
        EXPECT_EQ(arrayOf<Vec3>(*object, "attTangent").size(), c.tangents ? positions.size() : 0u);
        EXPECT_EQ(arrayOf<Vec3>(*object, "attBigTangent").size(), c.tangents ? positions.size() : 0u);
        for (unsigned short i : indices) EXPECT_LT(i, positions.size());
        EXPECT_GT(package.allocatedBytes(), 0);
    }
}

TEST(TessExtrude, CapsCoverTheShapeWithOppositeWindingAndWallsCoverThePerimeter) {
    // A 4 x 2 rectangle with a 1 x 1 hole: cap area 7, perimeter 12 + 4.
    const std::vector<Vec2> outer = {Vec2(0, 0), Vec2(4, 0), Vec2(4, 2), Vec2(0, 2)};
    const Contours contours{reversed(outer), squareCCW(1.5f, 0.5f, 1)};
    const float depth = 0.5f;
    Extruded e = extrude(contours, depth, false, false, 0);
    ASSERT_TRUE(e.ok);
    const auto& P = e.mesh.positions;
    const auto& I = e.mesh.indices;
    EXPECT_EQ(e.mesh.wallPositionCount, 2 * 8);
    EXPECT_EQ(e.mesh.wallTriangleCount, 2 * 8);
    float front = 0, back = 0, walls = 0;
    for (size_t t = 0; t < I.size(); t += 3) {
        const Vec3 &a = P[I[t]], &b = P[I[t + 1]], &c = P[I[t + 2]];
        if (static_cast<int>(t / 3) < e.mesh.wallTriangleCount) {
            walls += triangleArea3D(a, b, c);
            continue;
        }
        ASSERT_EQ(a.z, b.z);
        ASSERT_EQ(a.z, c.z);
        const float s = signedArea(a, b, c);
        if (a.z == 0.0f) {
            EXPECT_LT(s, 0.0f);  // z = 0 cap clockwise
            front += -s;
        } else {
            EXPECT_EQ(a.z, depth);
            EXPECT_GT(s, 0.0f);  // z = depth cap counter-clockwise
            back += s;
        }
    }
    EXPECT_NEAR(front, 7.0f, 1e-4f);
    EXPECT_NEAR(back, 7.0f, 1e-4f);
    EXPECT_NEAR(walls, (12.0f + 4.0f) * depth, 1e-4f);
    // Planar atlas: back cap in [0, 0.4], walls at 0.4/0.6, front cap in [0.6, 1].
    for (size_t i = e.mesh.wallPositionCount; i < P.size(); ++i) {
        const float u = e.mesh.uvs[i].x;
        if (P[i].z == 0.0f) {
            EXPECT_GE(u, 0.6f - 1e-6f);
            EXPECT_LE(u, 1.0f + 1e-6f);
        } else {
            EXPECT_GE(u, 0.0f - 1e-6f);
            EXPECT_LE(u, 0.4f + 1e-6f);
        }
    }
}

// Wall faces point away from the filled region when the walk direction
// matches the fill convention the orientation names.
TEST(TessExtrude, OrientationSelectsWallWinding) {
    struct Case {
        const char* name;
        bool clockwise;
        int orientation;
        bool outward;
    };
    const Case cases[] = {
        {"clockwise, TrueType walk", true, 0, true},
        {"counter-clockwise, walked backwards", false, 1, true},
        {"counter-clockwise, forward walk", false, 0, false},
        {"clockwise, walked backwards", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vec2> sq = squareCCW(0, 0, 2);
        Extruded e = extrude({c.clockwise ? reversed(sq) : sq}, 1.0f, true, false, c.orientation);
        ASSERT_TRUE(e.ok);
        const Vec3 mid(1, 1, 0.5f);
        for (int i = 0; i < e.mesh.wallPositionCount; ++i) {
            const Vec3 n = e.mesh.normals[i];
            EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
            EXPECT_NEAR(n.z, 0.0f, 1e-6f);
            Vec3 radial = e.mesh.positions[i] - mid;
            radial.z = 0;
            EXPECT_EQ(n.dotProduct(radial) > 0, c.outward) << "vertex " << i;
        }
        // Cap normals face away from the solid either way.
        for (size_t i = e.mesh.wallPositionCount; i < e.mesh.positions.size(); ++i) {
            const float expectedZ = e.mesh.positions[i].z == 0.0f ? -1.0f : 1.0f;
            EXPECT_NEAR(e.mesh.normals[i].z, expectedZ, 1e-5f);
        }
    }
}

TEST(TessExtrude, TangentFrameIsUnitAndInTheCapPlane) {
    Extruded e = extrude({reversed(squareCCW(0, 0, 1))}, 1.0f, true, true, 0);
    ASSERT_TRUE(e.ok);
    for (size_t i = e.mesh.wallPositionCount; i < e.mesh.positions.size(); ++i) {
        const Vec3 &n = e.mesh.normals[i], &t = e.mesh.tangents[i], &b = e.mesh.bitangents[i];
        EXPECT_NEAR(t.length(), 1.0f, 1e-4f);
        EXPECT_NEAR(b.length(), 1.0f, 1e-4f);
        EXPECT_NEAR(t.dotProduct(n), 0.0f, 1e-4f);
        EXPECT_NEAR(b.dotProduct(n), 0.0f, 1e-4f);
        // On a cap, u follows x and v follows -y: the tangent lies along x.
        EXPECT_NEAR(std::fabs(t.x), 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(b.y), 1.0f, 1e-4f);
    }
}

TEST(TessExtrude, CentredBoundsAreSymmetric) {
    Contours contours{reversed(squareCCW(2, 3, 4))};
    TessPackage package;
    BoundingBox box = boundsOf(contours);
    TessMesh mesh;
    Vec3 centre(99, 99, 99);
    ASSERT_TRUE(package.triangulation(contours, box, 2.0f, false, false, TessPackage::UV_SPHERE, 0, mesh,
                                      &centre));
    EXPECT_EQ(centre, Vec3(4, 5, 1));
    EXPECT_EQ(box.m_min, -box.m_max);
    EXPECT_EQ(box.m_max, Vec3(2, 2, 1));
    BoundingBox actual;
    for (const Vec3& p : mesh.positions) actual.expandBy(p);
    EXPECT_EQ(actual.m_min, box.m_min);
    EXPECT_EQ(actual.m_max, box.m_max);
    for (const Vec2& uv : mesh.uvs) {  // spherical coordinates stay in [0, 1]
        EXPECT_GE(uv.x, 0.0f);
        EXPECT_LE(uv.x, 1.0f);
        EXPECT_GE(uv.y, 0.0f);
        EXPECT_LE(uv.y, 1.0f);
    }

    // Without a centre the mesh keeps its place and z runs 0 .. depth.
    box = boundsOf(contours);
    ASSERT_TRUE(package.triangulation(contours, box, 2.0f, false, false, TessPackage::UV_PLANAR, 0, mesh,
                                      nullptr));
    EXPECT_EQ(box.m_min, Vec3(2, 3, 0));
    EXPECT_EQ(box.m_max, Vec3(6, 7, 2));
}

TEST(TessExtrude, EmptyContoursGiveAnEmptyMesh) {
    TessPackage package;
    Contours none;
    BoundingBox box(Vec3(0, 0, 0), Vec3(0, 0, 0));
    SharePtr<RenderObject> object(new RenderObject());
    ASSERT_TRUE(package.triangulation(none, box, 1.0f, true, false, TessPackage::UV_PLANAR, 0,
                                      object.get(), nullptr));
    EXPECT_EQ(object->getAttributeBuffer("attPosition"), nullptr);
    EXPECT_FALSE(object->hasIndices());
}

TEST(TessExtrude, GlyphOCapsEqualTheRingArea) {
    FTFont font;
    ASSERT_TRUE(font.setFontFilePath(calv_test_fonts::kDejaVuSans, 0));
    Contours contours;
    BoundingBox box;
    float advance = 0;
    int orientation = 0;
    ASSERT_TRUE(font.generateOutline('O', 64, 6, 1.0f, contours, box, advance, orientation));
    ASSERT_EQ(contours.size(), 2u);
    float ring = 0;  // outer minus inner, by the shoelace formula
    for (const auto& c : contours) {
        float a = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            const Vec2 &p = c[i], &q = c[(i + 1) % c.size()];
            a += 0.5f * (p.x * q.y - q.x * p.y);
        }
        ring += a;
    }
    Extruded e = extrude(contours, 5.0f, true, false, orientation, true);
    ASSERT_TRUE(e.ok);
    float front = 0;
    const auto& P = e.mesh.positions;
    for (size_t t = 3 * e.mesh.wallTriangleCount; t < e.mesh.indices.size(); t += 3) {
        const Vec3 &a = P[e.mesh.indices[t]], &b = P[e.mesh.indices[t + 1]], &c = P[e.mesh.indices[t + 2]];
        if (a.z < 0) front += std::fabs(signedArea(a, b, c));
    }
    EXPECT_NEAR(front, std::fabs(ring), std::fabs(ring) * 1e-3f);
    // TrueType outer contours run clockwise, so the forward walk faces walls outward.
    EXPECT_EQ(orientation, 0);
}

TEST(TessExtrude, MoreThan16BitPositionsIsRefused) {
    std::vector<Vec2> circle;
    for (int i = 0; i < 40000; ++i) {
        const float a = 6.2831853f * i / 40000;
        circle.emplace_back(std::cos(a), std::sin(a));
    }
    TessPackage package;
    Contours contours{circle};
    BoundingBox box = boundsOf(contours);
    const BoundingBox before = box;
    SharePtr<RenderObject> object(new RenderObject());
    EXPECT_FALSE(package.triangulation(contours, box, 1.0f, false, false, TessPackage::UV_PLANAR, 0,
                                       object.get(), nullptr));
    EXPECT_EQ(object->getAttributeBuffer("attPosition"), nullptr);
    EXPECT_EQ(box.m_min, before.m_min);
    EXPECT_EQ(box.m_max, before.m_max);
}

TEST(TessExtrude, FailingAllocatorLeavesObjectUntouched) {
    std::vector<unsigned char> block(64);
    MemPool pool{block.data(), static_cast<int>(block.size()), 0};
    TessPackage package;
    package.allocator().memalloc = &TessPackage::poolAlloc;
    package.allocator().memfree = &TessPackage::poolFree;
    package.allocator().userData = &pool;
    Contours contours{squareCCW(0, 0, 1)};
    BoundingBox box = boundsOf(contours);
    SharePtr<RenderObject> object(new RenderObject());
    EXPECT_FALSE(package.triangulation(contours, box, 1.0f, false, false, TessPackage::UV_PLANAR, 0,
                                       object.get(), nullptr));
    EXPECT_EQ(object->getAttributeBuffer("attPosition"), nullptr);

    // A pool that is large enough works.
    std::vector<unsigned char> big(1 << 16);
    pool = MemPool{big.data(), static_cast<int>(big.size()), 0};
    EXPECT_TRUE(package.triangulation(contours, box, 1.0f, false, false, TessPackage::UV_PLANAR, 0,
                                      object.get(), nullptr));
    EXPECT_GT(pool.size, 0);
}

TEST(TessAllocators, PoolRoundsToEightAndRefusesWhenFull) {
    alignas(8) unsigned char block[32];
    MemPool pool{block, 32, 0};
    void* a = TessPackage::poolAlloc(&pool, 5);
    EXPECT_EQ(a, block);
    EXPECT_EQ(pool.size, 8);
    void* b = TessPackage::poolAlloc(&pool, 16);
    EXPECT_EQ(b, block + 8);
    EXPECT_EQ(TessPackage::poolAlloc(&pool, 8), nullptr);  // 24 + 8 is not below 32
    EXPECT_EQ(pool.size, 24);

    int counter = 0;
    void* p = TessPackage::stdAlloc(&counter, 40);
    ASSERT_NE(p, nullptr);
    TessPackage::stdFree(nullptr, p);
    EXPECT_EQ(counter, 40);
}

TEST(TessFlat, SquareWithHoleAppendsTriangles) {
    const Contours contours{squareCCW(0, 0, 3), reversed(squareCCW(1, 1, 1))};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        TessPackage package;
        std::vector<float> vertices = {7, 7};  // existing content stays, indices follow it
        std::vector<unsigned short> indices = {0, 0, 0};
        ASSERT_TRUE(package.triangulation(vertices, indices, contours, reverse));
        ASSERT_EQ(vertices.size(), 2u + 2 * 8);
        ASSERT_EQ(indices.size() % 3, 0u);
        EXPECT_EQ(indices.size(), 3u + 3 * 8);  // a ring of 8 vertices: 8 triangles
        float area = 0;
        for (size_t t = 3; t < indices.size(); t += 3) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_GE(indices[t + j], 1);
                EXPECT_LT(indices[t + j], 9);
            }
            auto v = [&](int j) { return Vec3(vertices[2 * indices[t + j]], vertices[2 * indices[t + j] + 1], 0); };
            area += std::fabs(signedArea(v(0), v(1), v(2)));
        }
        EXPECT_NEAR(area, 9.0f - 1.0f, 1e-5f);
    }
}

TEST(TessFlat, SelfIntersectingContourGetsNewVertices) {
    // A bow tie: the crossing point is created by the tessellator.
    const Contours contours{{Vec2(0, 0), Vec2(2, 2), Vec2(2, 0), Vec2(0, 2)}};
    TessPackage package;
    std::vector<float> vertices;
    std::vector<unsigned short> indices;
    ASSERT_TRUE(package.triangulation(vertices, indices, contours, false));
    EXPECT_EQ(vertices.size(), 2u * 5);
    EXPECT_EQ(indices.size(), 3u * 2);
}

TEST(TessWinding, CheckCCWTable) {
    struct Case {
        Vec3 a, b, c;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1},
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, -1},
        {{1, 0, 0}, {0, 0, 0}, {2, 0, 0}, 2},   // P0 between the others
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, -2},  // P1 nearer than P2
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 0},
        {{0, 0, 5}, {1, 0, -5}, {0, 1, 9}, 1},  // z is ignored
    };
    for (const Case& c : cases) {
        std::vector<Vec3> positions{c.a, c.b, c.c};
        unsigned short tri[3] = {0, 1, 2};
        EXPECT_EQ(TessPackage::checkCCW(tri, positions), c.expected);
    }
}

TEST(TessWinding, UpdateCCWSwapsFirstAndThird) {
    std::vector<Vec3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    unsigned short tri[3] = {0, 1, 2};
    EXPECT_EQ(TessPackage::updateCCW(tri, positions, true), 1);
    EXPECT_EQ(tri[0], 0);  // already counter-clockwise
    EXPECT_EQ(TessPackage::updateCCW(tri, positions, false), 1);
    EXPECT_EQ(tri[0], 2);
    EXPECT_EQ(tri[2], 0);
    EXPECT_EQ(TessPackage::checkCCW(tri, positions), -1);
}

TEST(TessHelpers, SphereUVAndQuadBezier) {
    Vec2 uv;
    TessPackage::computeSphereUV(Vec3(0, 2, 0), Vec3::ZERO, uv);  // straight up
    EXPECT_NEAR(uv.y, 0.0f, 1e-6f);
    TessPackage::computeSphereUV(Vec3(3, 0, 0), Vec3::ZERO, uv);
    EXPECT_NEAR(uv.x, 0.5f, 1e-6f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-6f);
    TessPackage::computeSphereUV(Vec3(1, 0, 1), Vec3(1, 0, 0), uv);
    EXPECT_NEAR(uv.x, 0.75f, 1e-6f);

    point p[3] = {{0, 0}, {1, 2}, {2, 0}};
    const point m = TessPackage::PointOnQuadBeizer(p, 0.5f);
    EXPECT_FLOAT_EQ(m.x, 1.0f);
    EXPECT_FLOAT_EQ(m.y, 1.0f);
    const point e = TessPackage::PointOnQuadBeizer(p, 1.0f);
    EXPECT_FLOAT_EQ(e.x, 2.0f);
}

TEST(MeshRectangleTest, CoordinatesByTextureOrientation) {
    struct Case {
        int orientation;
        std::vector<Vec2> uvs;
    };
    const std::vector<Case> cases = {
        {0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {1, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
        {3, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {4, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {5, {}},
    };
    for (const Case& c : cases) {
        SharePtr<MeshRectangle> mesh(new MeshRectangle());
        Rectangle* rect = Rectangle::create(4, 2, Vec2(1, 1));
        rect->setTextureOrientation(c.orientation);
        mesh->setGeometry(rect);
        std::vector<Vec2> uvs;
        mesh->calculateUV(uvs);
        EXPECT_EQ(uvs, c.uvs) << "orientation " << c.orientation;
    }
}

TEST(MeshRectangleTest, UpdateBuildsQuadOrOutline) {
    SharePtr<MeshRectangle> mesh(new MeshRectangle());
    SharePtr<Rectangle> rect(Rectangle::create(4, 2, Vec2(1, 1)));
    mesh->setGeometry(rect.get());
    rect->clearDirty();
    mesh->updateMesh();
    EXPECT_EQ(mesh->getAttributeBuffer("attPosition"), nullptr);  // clean: nothing built

    rect->setDirty(true);
    mesh->updateMesh();
    const auto positions = arrayOf<Vec2>(*mesh, "attPosition");
    const std::vector<Vec2> expected = {{-1, 0}, {3, 0}, {3, 2}, {-1, 2}};
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(arrayOf<Vec2>(*mesh, "attUV").size(), 4u);
    EXPECT_EQ(indicesOf(*mesh), (std::vector<unsigned short>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(rect->isDirty());  // the owner clears it

    mesh->setBeginMode(BM_LINE_LOOP);
    mesh->updateMesh();
    EXPECT_EQ(indicesOf(*mesh), (std::vector<unsigned short>{0, 1, 2, 3}));
}

TEST(MeshTriangulationTest, DrawsDelaunayEdgesOfAPolygon) {
    SharePtr<MeshTriangulation> mesh(new MeshTriangulation());
    SharePtr<Polygon> polygon(new Polygon());
    for (Vec2 p : {Vec2(0, 0), Vec2(2, 0), Vec2(2, 2), Vec2(0, 2), Vec2(1, 0.8f)}) polygon->insertVertex(Vertex(p));
    polygon->setIndexDirty();
    polygon->setDirty();
    mesh->setGeometry(polygon.get());
    mesh->updateMesh();
    EXPECT_FALSE(polygon->isDirty());
    EXPECT_FALSE(polygon->isIndexDirty());
    EXPECT_EQ(mesh->getBeginMode(), BM_LINES);
    EXPECT_EQ(arrayOf<Vec2>(*mesh, "attPosition").size(), 5u);
    const auto indices = indicesOf(*mesh);
    // Four triangles around the inner point, every edge listed per triangle.
    EXPECT_EQ(indices.size(), 4u * 3 * 2);
    for (unsigned short i : indices) EXPECT_LT(i, 5);
    EXPECT_EQ(indices, mesh->getIndexList());
}

TEST(MeshTriangulationTest, RectangleGeometryLeavesMeshUnchanged) {
    SharePtr<MeshTriangulation> mesh(new MeshTriangulation());
    SharePtr<Rectangle> rect(Rectangle::create(4, 2, Vec2(0, 0)));
    rect->setDirty(true);
    rect->setIndexDirty();
    mesh->setGeometry(rect.get());
    mesh->updateMesh();
    EXPECT_EQ(mesh->getAttributeBuffer("attPosition"), nullptr);
    EXPECT_TRUE(rect->isDirty());
    EXPECT_TRUE(rect->isIndexDirty());
    EXPECT_TRUE(mesh->getIndexList().empty());

    std::vector<Vec2> sample;
    std::vector<unsigned short> sampleIndices;
    mesh->calculateVertex(sample);
    mesh->calculateIndex(sampleIndices);
    EXPECT_EQ(sample.size(), 4u);
    EXPECT_EQ(sampleIndices.size(), 8u);
}
