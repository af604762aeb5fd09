// Built-in quad and rectangle shapes, the meshes they rebuild, and the least
// mesh pieces they stand on: attribute layouts, sub-meshes and their events.

#include <gtest/gtest.h>

#include <vector>

#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Geometry/BuiltinGeometry.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

class BuiltinGeometryTest : public EngineTest {
protected:
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(create<T>());
    }
    static std::vector<float> vertices(Mesh* m) { return m->getVertexData().items(); }
    static std::vector<unsigned short> indices(Mesh* m) { return m->getSubMesh(0)->getIndices16().items(); }
};

TEST_F(BuiltinGeometryTest, RectangleMeshHasTheCornersTexcoordsLayoutAndTwoTriangles) {
    SharePtr<Rectangle> r = make<Rectangle>();
    r->setRect(Vector4f(-1, -2, 3, 4));
    SharePtr<MeshRectangle> mesh = make<MeshRectangle>();
    mesh->setGeometry(r.get());
    mesh->updateMesh();
    const std::vector<float> expected = {-1, -2, 0, 0, 0, 3, -2, 0, 1, 0, -1, 4, 0, 0, 1, 3, 4, 0, 1, 1};
    EXPECT_EQ(vertices(mesh.get()), expected);
    EXPECT_EQ(indices(mesh.get()), (std::vector<unsigned short>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(mesh->getVertexStride(), 20u);
    const Vector& layout = mesh->getVertexAttribDesc();
    ASSERT_EQ(layout.size(), 2);
    EXPECT_EQ(layout.get(0).cast<VertexAttribDesc>()->getSemantic(), LTGVertexAttribType::POSITION);
    EXPECT_EQ(layout.get(1).cast<VertexAttribDesc>()->getSemantic(), LTGVertexAttribType::TEXCOORD0);
    EXPECT_EQ(layout.get(1).cast<VertexAttribDesc>()->getOffset(), 12);
    EXPECT_EQ(mesh->getSubMesh(0)->getIndicesCount(), 6);
    EXPECT_EQ(r->getRect(), Vector4f(-1, -2, 3, 4));
}

TEST_F(BuiltinGeometryTest, RectangleSizingRecentresOnlyForPositiveNewSizes) {
    SharePtr<Rectangle> r = make<Rectangle>();
    r->setRect(Vector4f(-1, -2, 3, 4));
    // Already 4 wide: the width rule leaves it where it is.
    r->setWidth(4);
    EXPECT_EQ(r->getRect(), Vector4f(-1, -2, 3, 4));
    r->setWidth(6);
    EXPECT_EQ(r->getRect(), Vector4f(-3, -2, 3, 4));
    r->setWidth(0);
    r->setHeight(-1);
    EXPECT_EQ(r->getRect(), Vector4f(-3, -2, 3, 4));
    r->setHeight(2);
    EXPECT_EQ(r->getRect(), Vector4f(-3, -1, 3, 1));
    EXPECT_EQ(r->getCenter(), Vector2f(0, 0));
}

TEST_F(BuiltinGeometryTest, QuadTakesExactlyFourPoints) {
    SharePtr<Quad> q = make<Quad>();
    const std::vector<Vector2f> four = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    q->setVertices({{5, 5}, {6, 6}, {7, 7}});
    q->setVertices({{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}});
    EXPECT_EQ(q->getVertices(), std::vector<Vector2f>(4, Vector2f(0, 0)));
    q->setVertices(four);
    EXPECT_EQ(q->getLeftTopVertex(), Vector2f(0, 1));
    EXPECT_EQ(q->getRightBottomVertex(), Vector2f(1, 0));
}

TEST_F(BuiltinGeometryTest, UnsetQuadGivesFourOriginVerticesWithTexcoords) {
    SharePtr<Quad> q = make<Quad>();
    SharePtr<MeshQuad> mesh = make<MeshQuad>();
    mesh->updateMesh();
    EXPECT_TRUE(vertices(mesh.get()).empty()) << "no geometry: nothing";
    mesh->setGeometry(q.get());
    mesh->updateMesh();
    EXPECT_EQ(vertices(mesh.get()), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}));
}

TEST_F(BuiltinGeometryTest, LineLoopOutlinesAndTheSubMeshIsMadeOnce) {
    SharePtr<Quad> q = make<Quad>();
    SharePtr<MeshQuad> mesh = make<MeshQuad>();
    mesh->setGeometry(q.get());
    mesh->updateMesh();
    ASSERT_EQ(mesh->getSubMeshes().size(), 1);
    SubMesh* first = mesh->getSubMesh(0);
    EXPECT_EQ(first->getMesh(), mesh.get());
    EXPECT_EQ(first->getPrimitiveType(), LTGPrimitive::TRIANGLES);
    first->setPrimitiveType(LTGPrimitive::LINE_LOOP);
    mesh->updateMesh();
    EXPECT_EQ(mesh->getSubMeshes().size(), 1);
    EXPECT_EQ(mesh->getSubMesh(0), first);
    EXPECT_EQ(indices(mesh.get()), (std::vector<unsigned short>{0, 1, 3, 2}));
    EXPECT_EQ(first->getRenderMesh().primitive, LTGPrimitive::LINE_LOOP);
    EXPECT_EQ(first->getRenderMesh().indexCount, 4);
}

TEST_F(BuiltinGeometryTest, ComponentCountsFollowTheDeviceTable) {
    SharePtr<VertexAttribDesc> d = make<VertexAttribDesc>();
    struct Case {
        int semantic;
        unsigned int count;
    };
    d->setComponentCount(3);
    for (const Case& c : std::vector<Case>{{0, 3}, {2, 4}, {6, 2}, {14, 3}, {25, 3}, {30, 0}, {100, 4}, {103, 4},
                                           {104, 3}, {105, 0}}) {
        d->setSemantic(LTGVertexAttribType(c.semantic));
        EXPECT_EQ(d->getComponentCount(), c.count) << c.semantic;
    }
    // A new descriptor has no semantic and no components.
    EXPECT_EQ(make<VertexAttribDesc>()->getComponentCount(), 0u);
    // Per-instance attributes keep their offset and do not widen the stride.
    SharePtr<Mesh> mesh = make<Mesh>();
    Vector layout;
    for (int semantic : {0, 3, 1}) {
        VertexAttribDesc* a = create<VertexAttribDesc>();
        a->setSemantic(LTGVertexAttribType(semantic));
        if (semantic == 3) {
            a->setBindingIndex(1);
            a->setOffset(40);
        }
        layout.pushBack(Variant(static_cast<Object*>(a)));
    }
    mesh->setVertexAttribDesc(layout);
    EXPECT_EQ(mesh->getVertexStride(), 24u);
    EXPECT_EQ(layout.get(1).cast<VertexAttribDesc>()->getOffset(), 40);
    EXPECT_EQ(layout.get(2).cast<VertexAttribDesc>()->getOffset(), 12);
}

int g_events[2];
void countEvent(void*, void*, int id) { ++g_events[id == LTG_OBJECT_CREATED ? 0 : 1]; }

TEST_F(BuiltinGeometryTest, MeshAndSubMeshRaiseChangeAndRemovalEvents) {
    g_events[0] = g_events[1] = 0;
    SharePtr<Mesh> mesh = make<Mesh>();
    mesh->addListener(LTG_OBJECT_CREATED, &countEvent, nullptr);
    SharePtr<SubMesh> sub = make<SubMesh>();
    sub->addListener(&countEvent, nullptr);
    mesh->addSubMesh(sub);
    EXPECT_EQ(g_events[0], 2) << "the mesh's list changed and the sub-mesh points back to it";
    sub->setIndices16(PrimitiveVector<unsigned short>{0, 1, 2});
    EXPECT_EQ(g_events[0], 3) << "the sub-mesh's description is dirty";
    const GeometryDesc& desc = sub->getRenderMesh();
    EXPECT_EQ(desc.indexBuffer, nullptr) << "no device yet";
    EXPECT_EQ(desc.indexCount, 3);
    EXPECT_EQ(desc.indexType, LTGDataType::U16);
    EXPECT_TRUE(sub->isRenderMeshDirty()) << "rebuilt once a device holds the data";
    mesh->setSubMeshes(Vector());
    EXPECT_EQ(g_events[0], 4) << "the list changed again";
    sub = nullptr;
    EXPECT_EQ(g_events[1], 1) << "the sub-mesh's removal";
}

}  // namespace
}  // namespace calv_testing
