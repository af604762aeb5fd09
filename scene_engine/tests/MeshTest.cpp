// Meshes on the CPU: the vertex layout and every writer and getter with its
// count and offset rules, bounds, triangle lists and primitive counts,
// normals and tangents, batched buffers, sub-mesh index lists; mesh
// sequences; image and texture atlases.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/2DModule/ImageAtlas.h"
#include "scene_engine/Runtime/Engine/3DModule/SeqMesh.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

using VT = LTGVertexAttribType;

class MeshTest : public EngineTest {
protected:
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(create<T>());
    }
    // A mesh with the given layout and `vertices` vertices whose floats count up from 0.
    SharePtr<Mesh> mesh(std::initializer_list<VT> layout, int vertices) {
        SharePtr<Mesh> m = make<Mesh>();
        std::vector<VT> l(layout);
        m->setVertexAttribDesc(Mesh::createVertexAttribLayout(l.data(), int(l.size())));
        PrimitiveVector<float> data;
        for (unsigned i = 0; i < vertices * m->getVertexStride() / 4; ++i) data.items().push_back(float(i));
        m->setVertexData(data);
        return m;
    }
    static SharePtr<SubMesh> sub(Mesh* m, LTGPrimitive p, std::vector<unsigned short> indices) {
        SharePtr<SubMesh> s(lustrin_create_object<SubMesh>());
        s->setIndices16(PrimitiveVector<unsigned short>(indices));
        s->setPrimitiveType(p);
        if (m) m->addSubMesh(s);
        return s;
    }
};

TEST_F(MeshTest, LayoutPacksBindingZeroInOrderAndLooksUpTheLastMatch) {
    SharePtr<Mesh> m = mesh({VT::POSITION, VT::NORMAL, VT::TEXCOORD0, VT::COLOR}, 0);
    const Vector& l = m->getVertexAttribDesc();
    const int want[] = {0, 12, 24, 32};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.get(i).cast<VertexAttribDesc>()->getOffset(), want[i]);
    EXPECT_EQ(m->getVertexStride(), 48u);

    // A duplicate semantic takes room; lookups use the later one.  A
    // binding-1 descriptor keeps its offset and adds nothing.
    std::vector<VT> dup = {VT::POSITION, VT::COLOR, VT::COLOR, VT::WEIGHT};
    Vector layout = Mesh::createVertexAttribLayout(dup.data(), 4);
    layout.get(3).cast<VertexAttribDesc>()->setBindingIndex(1);
    layout.get(3).cast<VertexAttribDesc>()->setOffset(8);
    m->setVertexAttribDesc(layout);
    EXPECT_EQ(m->getVertexStride(), 44u);
    EXPECT_EQ(m->getVertexAttribDescByType(VT::COLOR), layout.get(2).cast<VertexAttribDesc>());
    EXPECT_EQ(m->getVertexAttribDescByType(VT::COLOR)->getOffset(), 28);
    EXPECT_EQ(layout.get(3).cast<VertexAttribDesc>()->getOffset(), 8);

    SharePtr<Mesh> none = make<Mesh>();
    EXPECT_EQ(none->getVertexStride(), 0u);
    EXPECT_EQ(none->getVertexCount(), 0);
    none->setVertexArray(PrimitiveVector<Vector3f>({Vector3f(1, 2, 3)}));
    EXPECT_TRUE(none->getVertexData().items().empty());
}

TEST_F(MeshTest, WritersFollowTheirCountAndOffsetRules) {
    EngineLogCapture log;
    struct Case {
        const char* what;
        int vertices;
        int offset;
        int normals;  // 0: positions are written instead
        int positions;
        int wantVertices;
        const char* message;
    } cases[] = {
        {"3 positions at offset 2 on 10 vertices", 10, 2, 0, 3, 5, nullptr},
        {"4 normals at 0 on 5 vertices", 5, 0, 4, 0, 5, "Set normals error!"},
        {"4 normals at 1 on 5 vertices", 5, 1, 4, 0, 5, nullptr},
        {"negative position offset", 5, -1, 0, 2, 5, "setVertexArray: Illegal offset!"},
        {"negative normal offset", 5, -1, 4, 0, 5, "Set normals error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        SharePtr<Mesh> m = mesh({VT::POSITION, VT::NORMAL}, c.vertices);
        const std::vector<float> before = m->getVertexData().items();
        if (c.normals) {
            std::vector<Vector3f> n(size_t(c.normals), Vector3f(7, 8, 9));
            m->setNormalArray(PrimitiveVector<Vector3f>(n), c.offset);
        } else {
            std::vector<Vector3f> p(size_t(c.positions), Vector3f(-1, -2, -3));
            m->setVertexArray(PrimitiveVector<Vector3f>(p), c.offset);
        }
        EXPECT_EQ(m->getVertexCount(), c.wantVertices);
        if (c.message) {
            EXPECT_EQ(log.count(c.message), 1);
            EXPECT_EQ(m->getVertexData().items(), before) << "nothing written";
            continue;
        }
        for (int v = 0; v < m->getVertexCount(); ++v) {
            const bool written = v >= c.offset;
            if (c.normals) {
                EXPECT_EQ(m->getNormal(v),
                          written ? Vector3f(7, 8, 9) : Vector3f(float(6 * v + 3), float(6 * v + 4), float(6 * v + 5)))
                    << v;
            } else {
                EXPECT_EQ(m->getVertex(v), written ? Vector3f(-1, -2, -3) : Vector3f(float(6 * v), float(6 * v + 1),
                                                                                     float(6 * v + 2)))
                    << v;
            }
        }
    }
}

TEST_F(MeshTest, GettersClampRangesAndLogIllegalIndices) {
    EngineLogCapture log;
    std::vector<VT> l = {VT::POSITION, VT::TEXCOORD5, VT::UNKOWN};
    Vector layout = Mesh::createVertexAttribLayout(l.data(), 3);
    layout.get(2).cast<VertexAttribDesc>()->setComponentCount(5);
    SharePtr<Mesh> m = make<Mesh>();
    m->setVertexAttribDesc(layout);
    EXPECT_EQ(m->getVertexStride(), 40u);
    PrimitiveVector<float> data;
    for (int i = 0; i < 50; ++i) data.items().push_back(float(i));
    m->setVertexData(data);
    ASSERT_EQ(m->getVertexCount(), 5);

    // Set index 5 logs and still answers TEXCOORD5.
    EXPECT_EQ(m->getUv(5, 0), Vector2f(3, 4));
    EXPECT_EQ(log.count("getVertex: Illegal uvIndex!"), 1);
    EXPECT_EQ(m->getVertex(5), Vector3f::zero);
    EXPECT_EQ(log.count("getVertex: Illegal index!"), 1);
    EXPECT_EQ(m->getNormal(0), Vector3f::zero);
    EXPECT_EQ(log.count("Can't find Normal Attribute!"), 1);

    EXPECT_EQ(m->getAttributeData(VT::POSITION, 2).items(),
              (std::vector<float>{20, 21, 22, 30, 31, 32, 40, 41, 42}));
    EXPECT_EQ(m->getAttributeData(VT::POSITION, -3, 1).items(), (std::vector<float>{0, 1, 2})) << "negative as 0";
    EXPECT_TRUE(m->getAttributeData(VT::POSITION, 5).items().empty());
    EXPECT_EQ(m->getVertexArray(-1, 2).size(), 2);
    EXPECT_EQ(m->getVertexArray(3, 10).size(), 2);

    // UNKOWN with 5 components is neither written nor read.
    m->setAttributeData(VT::UNKOWN, PrimitiveVector<float>(std::vector<float>(25, -1.0f)));
    EXPECT_EQ(m->getVertexData().items(), data.items());
    EXPECT_TRUE(m->getAttributeData(VT::UNKOWN).items().empty());

    // setAttributeData grows, never shrinks; a negative offset writes nothing.
    m->setAttributeData(VT::POSITION, PrimitiveVector<float>({9, 9, 9, 8, 8, 8}), 4);
    EXPECT_EQ(m->getVertexCount(), 6);
    EXPECT_EQ(m->getVertex(5), Vector3f(8, 8, 8));
    const std::vector<float> grown = m->getVertexData().items();
    m->setAttributeData(VT::POSITION, PrimitiveVector<float>({1, 1, 1}), -2);
    EXPECT_EQ(m->getVertexData().items(), grown);
    EXPECT_EQ(log.count("setAttributeData: Illegal offset!"), 1);
}

TEST_F(MeshTest, StrideIteratorsWriteInPlaceAndBoundsOnlyGrow) {
    SharePtr<Mesh> m = mesh({VT::POSITION, VT::COLOR}, 3);
    int v = 0;
    for (StrideIterator<Vector3f> it = m->getVertexBegin(); it != m->getVertexEnd(); ++it, ++v)
        *it = Vector3f(float(v), float(-v), 0);
    for (StrideIterator<Vector4f> it = m->getColorBegin(); it != m->getColorEnd(); ++it) *it = Vector4f(1, 0, 0, 1);
    EXPECT_EQ(m->getVertex(2), Vector3f(2, -2, 0));
    EXPECT_EQ(m->getColor(1), Vector4f(1, 0, 0, 1));
    EXPECT_TRUE(m->getNormalBegin().isNull());

    EXPECT_TRUE(m->getBoundingBox().isNull());
    m->recalculateBounds();
    EXPECT_EQ(m->getBoundingBox().min, Vector3f(0, -2, 0));
    EXPECT_EQ(m->getBoundingBox().max, Vector3f(2, 0, 0));
    m->setVertexArray(PrimitiveVector<Vector3f>({Vector3f(0.5f, 0, 0)}), 0, 0, true);
    EXPECT_EQ(m->getBoundingBox().max, Vector3f(2, 0, 0)) << "the earlier, larger box stays";
}

TEST_F(MeshTest, TrianglesFollowThePrimitiveAndCountsFollowTheTable) {
    EngineLogCapture log;
    SharePtr<SubMesh> fan = sub(nullptr, LTGPrimitive::TRIANGLE_FAN, {10, 11, 12, 13, 14});
    SharePtr<SubMesh> strip = sub(nullptr, LTGPrimitive::TRIANGLE_STRIP, {10, 11, 12, 13, 14});
    EXPECT_EQ(fan->getTriangles(2).items(), (std::vector<unsigned short>{10, 13, 14}));
    EXPECT_EQ(strip->getTriangles(2).items(), (std::vector<unsigned short>{12, 13, 14}));
    EXPECT_TRUE(strip->getTriangles(3).items().empty());
    EXPECT_EQ(log.count("Illegal index for triangle!"), 1);
    EXPECT_EQ(log.count("LE_SUBMESH_ERROR"), 1);
    SharePtr<SubMesh> lines = sub(nullptr, LTGPrimitive::LINES, {0, 1});
    EXPECT_TRUE(lines->getTriangles(0).items().empty());
    EXPECT_EQ(log.count("Unknown primitive type!"), 1);

    const struct {
        LTGPrimitive p;
        int want;
    } table[] = {{LTGPrimitive::POINTS, 7}, {LTGPrimitive::LINES, 3},          {LTGPrimitive::LINE_LOOP, 7},
                 {LTGPrimitive::LINE_STRIP, 6}, {LTGPrimitive::TRIANGLES, 2}, {LTGPrimitive::TRIANGLE_STRIP, 5},
                 {LTGPrimitive::TRIANGLE_FAN, 5}, {LTGPrimitive::UNKOWN, 0}};
    for (const auto& c : table) EXPECT_EQ(Mesh::CalculatePrimitiveCount(7, c.p), c.want) << int(c.p);

    SharePtr<Mesh> m = mesh({VT::POSITION, VT::NORMAL}, 4);
    sub(m.get(), LTGPrimitive::TRIANGLES, {0, 1, 2});
    sub(m.get(), LTGPrimitive::TRIANGLE_STRIP, {0, 1, 2, 3});
    EXPECT_EQ(m->GetPrimitiveCount(), 3);
    EXPECT_EQ(m->CalculateTriangleCount(), 2);
    EXPECT_TRUE(m->getTriangles().items().empty());
    log.clear();
    m->RecalculateNormals();
    EXPECT_EQ(log.count("No triangles in Mesh!"), 1);
}

TEST_F(MeshTest, NormalsAreAreaWeightedAndTangentsOrthogonalWithWOne) {
    // Two faces of a unit cube corner sharing vertex 0, plus a degenerate
    // triangle that only vertex 6 touches.
    SharePtr<Mesh> m = make<Mesh>();
    std::vector<VT> l = {VT::POSITION, VT::NORMAL, VT::TANGENT, VT::TEXCOORD0};
    m->setVertexAttribDesc(Mesh::createVertexAttribLayout(l.data(), 4));
    m->setVertexCount(7);
    m->setVertexArray(PrimitiveVector<Vector3f>({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                                 Vector3f(0, 0, 2), Vector3f(1, 0, 0), Vector3f(2, 0, 0),
                                                 Vector3f(3, 0, 0)}));
    m->setUvArray(0, PrimitiveVector<Vector2f>({Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(0, 1),
                                                Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0)}));
    // Face z=0 (area 0.5, normal +z), face y=0 (area 1, normal +y); the
    // degenerate one is collinear.
    sub(m.get(), LTGPrimitive::TRIANGLES, {0, 1, 2, 0, 3, 4, 4, 5, 6});
    m->RecalculateNormals();
    const float s = 1.0f / std::sqrt(1.0f + 4.0f);
    // Vertex 0 sums (0, 0, 1) and (0, 2, 0): the larger face weighs twice.
    const Vector3f want0(0, 2 * s, 1 * s);
    EXPECT_NEAR(m->getNormal(0).y, want0.y, 1e-5f);
    EXPECT_NEAR(m->getNormal(0).z, want0.z, 1e-5f);
    EXPECT_EQ(m->getNormal(2), Vector3f(0, 0, 1));
    EXPECT_EQ(m->getNormal(3), Vector3f(0, 1, 0));
    EXPECT_EQ(m->getNormal(4), Vector3f(0, 1, 0)) << "the degenerate triangle adds nothing";
    EXPECT_EQ(m->getNormal(6), Vector3f::zero) << "only degenerate triangles";

    m->reCalculateTangents();
    for (int v = 0; v < 7; ++v) {
        const Vector4f t = m->getTangent(v);
        EXPECT_EQ(t.w, 1.0f) << v;
        EXPECT_NEAR(Dot(Vector3f(t.x, t.y, t.z), m->getNormal(v)), 0.0f, 1e-5f) << v;
    }
    EXPECT_NEAR(m->getTangent(2).x, 1.0f, 1e-5f) << "u runs along +x on the z=0 face";

    // Without TEXCOORD0 nothing changes and nothing is logged.
    EngineLogCapture log;
    SharePtr<Mesh> bare = mesh({VT::POSITION, VT::NORMAL, VT::TANGENT}, 3);
    sub(bare.get(), LTGPrimitive::TRIANGLES, {0, 1, 2});
    const std::vector<float> before = bare->getVertexData().items();
    bare->reCalculateTangents();
    EXPECT_EQ(bare->getVertexData().items(), before);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MeshTest, BuffersBuildOneThirtyTwoBitSubMeshAndBatchesShiftIndices) {
    SharePtr<Mesh> m = make<Mesh>();
    std::vector<VT> l = {VT::POSITION};
    Vector layout = Mesh::createVertexAttribLayout(l.data(), 1);
    Vector parts, lists;
    parts.pushBack(Variant(PrimitiveVector<float>(std::vector<float>(12, 1.0f))));
    parts.pushBack(Variant(PrimitiveVector<float>(std::vector<float>(12, 2.0f))));
    lists.pushBack(Variant(PrimitiveVector<unsigned short>({0, 1, 2})));
    lists.pushBack(Variant(PrimitiveVector<unsigned short>({0, 2, 3})));
    m->createBatchedBuffer32(parts, layout, lists, LTGPrimitive::TRIANGLES);
    ASSERT_EQ(m->getSubMeshes().size(), 1);
    SubMesh* s = m->getSubMesh(0);
    EXPECT_EQ(s->getIndices32().items(), (std::vector<unsigned int>{0, 1, 2, 4, 6, 7}));
    EXPECT_TRUE(s->getIndices32Enable());
    EXPECT_EQ(s->getIndicesWidth(), 32);
    EXPECT_EQ(s->getMesh(), m.get());
    EXPECT_EQ(m->getVertexCount(), 8);
    EXPECT_TRUE(m->getBoundingBox().isNull()) << "bounds are not computed";
    EXPECT_EQ(m->getSubMesh(1), nullptr);
    EXPECT_EQ(m->getSubMesh(-1), nullptr);
}

TEST_F(MeshTest, LoadEndDerivesTheActiveList) {
    SharePtr<SubMesh> s = make<SubMesh>();
    s->setIndices32(PrimitiveVector<unsigned int>({1, 2, 3, 4}));
    s->setIndices16(PrimitiveVector<unsigned short>({0, 1, 2}));
    s->setIndices32(PrimitiveVector<unsigned int>());
    s->onLoadEnd();
    EXPECT_EQ(s->getIndicesWidth(), 16);
    EXPECT_FALSE(s->getIndices32Enable());
    EXPECT_EQ(s->getIndicesCount(), 3);
    s->setIndices32(PrimitiveVector<unsigned int>({1, 2, 3, 4}));
    s->onLoadEnd();
    EXPECT_EQ(s->getIndicesWidth(), 32);
    EXPECT_EQ(s->getIndicesCount(), 4);
    EXPECT_EQ(s->getRenderMesh().indexType, LTGDataType::U32);
}

TEST_F(MeshTest, ScriptMethodsTakeTheirDefaults) {
    SharePtr<Mesh> m = mesh({VT::POSITION, VT::USER_DEFINE1}, 0);
    RTTI* record = Mesh::getRTTIStatic();
    Method* setVertices = record->getMethod(Name("setVertexArray"), true);
    ASSERT_NE(setVertices, nullptr);
    ASSERT_EQ(setVertices->getDefaultValues().size(), 3u);
    setVertices->call(m.get(), Variant(PrimitiveVector<Vector3f>({Vector3f(1, 2, 3), Vector3f(-1, 0, 0)})));
    EXPECT_EQ(m->getVertexCount(), 2);
    EXPECT_EQ(m->getBoundingBox().max, Vector3f(1, 2, 3)) << "calculateBounds defaults to true";

    Method* userDefine = record->getMethod(Name("getUserDefine"), true);
    ASSERT_NE(userDefine, nullptr);
    EXPECT_TRUE(userDefine->getDefaultValues().empty());
    m->setUserDefineArray(1, PrimitiveVector<Vector4f>({Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2)}));
    const PrimitiveVector<Vector4f> got =
        static_cast<PrimitiveVector<Vector4f>>(userDefine->call(m.get(), Variant(1), Variant(1), Variant(1)));
    EXPECT_EQ(got.items(), (std::vector<Vector4f>{Vector4f(2, 2, 2, 2)})) << "the range getter under another name";

    Method* getSub = record->getMethod(Name("getSubMesh"), true);
    ASSERT_NE(getSub, nullptr);
    EXPECT_TRUE(getSub->call(m.get(), Variant(3)).isNullptr() || getSub->call(m.get(), Variant(3)).isNil());
    for (const char* name : {"addSubMesh", "addMorpher", "setNormalArray", "setTangentArray", "setColorArray",
                             "setUvArray", "setUv3DArray", "setUserDefineArray", "setVertexCount", "getVertexArray",
                             "getNormalArray", "getTangentArray", "getColorArray", "getUvArray", "getUv3DArray",
                             "getUserDefineArray", "getVertexCount", "getVertex", "getNormal", "getColor",
                             "getTangent", "getUv", "getUv3D", "setAttributeData", "getAttributeData",
                             "reCalculateNormals", "reCalculateTangents"})
        EXPECT_NE(record->getMethod(Name(name), true), nullptr) << name;
}

// ---------------------------------------------------------------- sequences

Vector frame(std::initializer_list<double> numbers) {
    Vector v;
    for (double d : numbers) v.pushBack(Variant(d));
    return v;
}

class SeqMeshTest : public MeshTest {
protected:
    SharePtr<Mesh> seqMesh() {
        SharePtr<Mesh> m = mesh({VT::POSITION, VT::TEXCOORD0, VT::COLOR, VT::NORMAL}, 0);
        sub(m.get(), LTGPrimitive::TRIANGLES, {});
        return m;
    }
};

TEST_F(SeqMeshTest, WritesTheCurrentFrameIntoFixedSlotsByTheReadMask) {
    SharePtr<Mesh> m = seqMesh();
    SharePtr<SeqMesh> seq = make<SeqMesh>();
    // Frames of 2, 1 and 3 vertices; one uv frame serves every index.
    seq->m_vertexDataList.pushBack(Variant(frame({1, 1, 1, 2, 2, 2})));
    seq->m_vertexDataList.pushBack(Variant(frame({5, 5, 5})));
    seq->m_vertexDataList.pushBack(Variant(frame({7, 7, 7, 8, 8, 8, 9, 9, 9})));
    seq->m_uvDataList.pushBack(Variant(frame({0.5, 0.25, 0.75, 1, 0, 0})));
    seq->m_colorDataList.pushBack(Variant(frame({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1})));
    seq->m_normalDataList.pushBack(Variant(frame({0, 0, 1, 0, 0, 1, 0, 0, 1})));
    seq->m_indexDataList.pushBack(Variant(frame({0, 1, 0})));
    seq->m_indexDataList.pushBack(Variant(frame({0, 0, 0})));
    seq->m_indexDataList.pushBack(Variant(frame({0, 1, 2})));
    m->setSeqMesh(seq.get());
    EXPECT_EQ(m->getSeqMesh(), seq.get());

    seq->m_currentIndex = 2;
    seq->updateMesh(m.get());
    EXPECT_EQ(m->getVertexCount(), 3) << "capacity of the largest frame";
    EXPECT_EQ(m->getVertex(2), Vector3f(9, 9, 9));
    EXPECT_EQ(m->getUv(0, 1), Vector2f(0.75f, 1));
    EXPECT_EQ(m->getColor(0), Vector4f(0, 0, 0, 0)) << "colours are off in the default mask 27";
    EXPECT_EQ(m->getNormal(2), Vector3f(0, 0, 1));
    EXPECT_EQ(m->getSubMesh(0)->getIndices16().items(), (std::vector<unsigned short>{0, 1, 2}));

    seq->m_currentIndex = 1;
    seq->updateMesh(m.get());
    EXPECT_EQ(m->getVertex(0), Vector3f(5, 5, 5));
    EXPECT_EQ(m->getVertex(1), Vector3f(8, 8, 8)) << "vertices past the frame stay";

    // Outside the frames (a negative index too): no vertices written, triangles stay.
    for (int outside : {-1, 3}) {
        seq->m_currentIndex = outside;
        seq->updateMesh(m.get());
        EXPECT_EQ(m->getVertex(0), Vector3f(5, 5, 5)) << outside;
        EXPECT_EQ(m->getSubMesh(0)->getIndices16().items(), (std::vector<unsigned short>{0, 0, 0})) << outside;
    }

    AABB box;
    seq->expandBounds(box);
    EXPECT_EQ(box.min, Vector3f(1, 1, 1));
    EXPECT_EQ(box.max, Vector3f(9, 9, 9));
}

TEST_F(SeqMeshTest, MaskZeroOnlySizesAndBadFramesAreSkipped) {
    EngineLogCapture log;
    SharePtr<Mesh> m = seqMesh();
    (void)m->getSubMesh(0)->getRenderMesh();
    SharePtr<SeqMesh> seq = make<SeqMesh>();
    seq->m_vertexDataList.pushBack(Variant(frame({1, 2, 3, 4, 5, 6})));
    seq->m_readMask = 0;
    m->getSubMesh(0)->setRenderMeshDirty(false);
    seq->updateMesh(m.get());
    EXPECT_EQ(m->getVertexCount(), 2);
    EXPECT_EQ(m->getVertex(0), Vector3f::zero);

    seq->m_readMask = SeqMesh::kPositions | SeqMesh::kIndices;
    seq->m_indexDataList.pushBack(Variant(frame({0, 1, 2})));  // 2 is past the 2 vertices
    seq->m_vertexDataList.pushBack(Variant(Variant("not numbers")));
    seq->updateMesh(m.get());
    EXPECT_EQ(m->getVertex(1), Vector3f(4, 5, 6));
    EXPECT_TRUE(m->getSubMesh(0)->getIndices16().items().empty());
    EXPECT_EQ(log.count("SeqMesh: triangle index past"), 1);
}

// ---------------------------------------------------------------- atlases

TEST_F(MeshTest, ImageAtlasesCountFramesAndReloadOnlyWhenAsked) {
    SharePtr<ImageAtlas> atlas = make<ImageAtlas>();
    EXPECT_EQ(atlas->getFrameCount(), 1);
    atlas->addFrame(make<ImageFrame>().get());
    EXPECT_EQ(atlas->getFrameCount(), 1);
    atlas->addFrame(make<ImageFrame>().get());
    atlas->addFrame(make<ImageFrame>().get());
    EXPECT_EQ(atlas->getFrameCount(), 3);

    // No asset manager: the load fails and is not retried until asked.
    atlas->setUri("image/missing.png");
    EXPECT_TRUE(atlas->needsLoad());
    EXPECT_EQ(atlas->getOrLoadTexture(nullptr), nullptr);
    EXPECT_FALSE(atlas->needsLoad());
    atlas->releaseTexture();
    EXPECT_TRUE(atlas->needsLoad());
    (void)atlas->getOrLoadTexture(nullptr);
    atlas->clearTexture();
    EXPECT_TRUE(atlas->needsLoad());
    EXPECT_FALSE(atlas->getAsyncLoadHandle(nullptr));

    SharePtr<ImageCubeAtlas> cube = make<ImageCubeAtlas>();
    EXPECT_EQ(cube->getType(), 1);
    Vector five;
    for (int i = 0; i < 5; ++i) five.pushBack(Variant("face.png"));
    cube->setUris(five);
    EXPECT_EQ(cube->getOrLoadTexture(nullptr), nullptr);
    EXPECT_TRUE(cube->needsLoad()) << "asked again next time";
    SharePtr<Texture2D> t = make<Texture2D>();
    cube->setTexture(t.get());
    cube->releaseTexture();
    EXPECT_EQ(cube->getTexture(), nullptr);
}

TEST_F(MeshTest, TextureAtlasFramesCopyInsertAndConvertToUnitRectangles) {
    SharePtr<TextureFrame> f = make<TextureFrame>();
    f->setPixelRect(Rect(10, 20, 30, 40));
    EXPECT_EQ(f->getRect(), Vector4f(10, 20, 40, 60));

    SharePtr<TextureAtlas> atlas = make<TextureAtlas>();
    EXPECT_EQ(atlas->getFrameCount(), 1);
    EXPECT_EQ(atlas->getUnitFrameSize(0), Vector4f(0, 0, 1, 1));
    for (int i = 0; i < 3; ++i) atlas->addFrame(0, f.get());
    SharePtr<TextureFrame> g = make<TextureFrame>();
    g->setRect(Vector4f(128, 128, 256, 256));
    atlas->addFrame(7, g.get());
    ASSERT_EQ(atlas->getFrameCount(), 4);
    EXPECT_NE(atlas->getFrame(3), g.get()) << "a copy is stored";
    EXPECT_EQ(atlas->getFrame(3)->getRect(), g->getRect());
    EXPECT_EQ(atlas->getFrame(4), nullptr);
    EXPECT_EQ(atlas->getFrameSize(3), Vector2f(128, 128));

    SharePtr<Texture2D> t = make<Texture2D>();
    t->setWidth(512);
    t->setHeight(256);
    atlas->setTexture(t.get());
    EXPECT_EQ(atlas->getUnitFrameSize(3), Vector4f(0.25f, 0.5f, 0.5f, 1.0f));
    atlas->setAtlasSize(Vector2f(256, 256));
    EXPECT_EQ(atlas->getUnitFrameSize(3), Vector4f(0.5f, 0.5f, 1.0f, 1.0f));
}

}  // namespace
}  // namespace calv_testing
