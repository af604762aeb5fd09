// Mesh, sequence and sprite renderers in a scene: world boxes, culling per
// camera, the systems that collect and update them, and the sprite's quad
// for every stretch mode with pivot, flip, mirror and colour.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/2DModule/Sprite2DRenderer.h"
#include "scene_engine/Runtime/Engine/3DModule/MeshRenderer.h"
#include "scene_engine/Runtime/Engine/3DModule/SeqMesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

using VT = LTGVertexAttribType;

class RendererTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
    }
    // A unit cube's eight corners as a POSITION mesh with one sub-mesh; bounds computed when asked.
    SharePtr<Mesh> cube(bool bounds = true, bool withSubMesh = true) {
        SharePtr<Mesh> m(create<Mesh>());
        std::vector<VT> l = {VT::POSITION};
        m->setVertexAttribDesc(Mesh::createVertexAttribLayout(l.data(), 1));
        PrimitiveVector<Vector3f> corners;
        for (int i = 0; i < 8; ++i)
            corners.items().push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        if (withSubMesh) {
            SharePtr<SubMesh> s(create<SubMesh>());
            s->setIndices16(PrimitiveVector<unsigned short>({0, 1, 2}));
            m->addSubMesh(s);
        }
        m->setVertexArray(corners, 0, 0, bounds);
        return m;
    }
};

TEST_F(RendererTest, WorldBoxOfARotatedCubeCoversItsTurnedCorners) {
    Entity* e = node("cube");
    e->getTransform()->setLocalEulerAngles(Vector3f(0, 45, 0));
    MeshRenderer* r = addComp<MeshRenderer>(e);
    SharePtr<Mesh> m = cube();
    r->setMesh(m.get());
    const AABB& box = r->getBoundingBox();
    const float half = std::sqrt(2.0f) * 0.5f;
    EXPECT_NEAR(box.max.x, half, 1e-5f);
    EXPECT_NEAR(box.max.z, half, 1e-5f);
    EXPECT_NEAR(box.max.y, 0.5f, 1e-5f);
    ASSERT_EQ(r->getBoundingBoxes().size(), 1u);
    EXPECT_NEAR(r->getBoundingBoxes()[0].min.x, -half, 1e-5f);
    EXPECT_FALSE(r->isCastShadow());
    EXPECT_TRUE(r->getUseFrustumCulling());
}

TEST_F(RendererTest, MeshRendererSystemCullsAgainstTheCameraFrustum) {
    Entity* camEntity = node("cam");
    camEntity->getTransform()->setLocalPosition(Vector3f(0, 0, 5));
    Camera* camera = addComp<Camera>(camEntity);
    MeshRendererSystem* system = m_scene->getSystem<MeshRendererSystem>();
    ASSERT_NE(system, nullptr) << "scenes make the system by name";
    m_scene->onUpdate(0.0);  // started: later components reach the systems at once

    struct Case {
        const char* what;
        Vector3f position;
        bool culling;
        bool bounds;
        bool subMesh;
        bool drawn;
    } cases[] = {
        {"in view", Vector3f(0, 0, 0), true, true, true, true},
        {"out of view", Vector3f(100, 0, 0), true, true, true, false},
        {"out of view, culling off", Vector3f(100, 0, 0), false, true, true, true},
        {"no sub-meshes", Vector3f(0, 0, 0), true, true, false, false},
        {"bounds never computed", Vector3f(100, 0, 0), true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entity* e = node(c.what);
        e->getTransform()->setLocalPosition(c.position);
        MeshRenderer* r = addComp<MeshRenderer>(e);
        SharePtr<Mesh> m = cube(c.bounds, c.subMesh);
        r->setMesh(m.get());
        r->setUseFrustumCulling(c.culling);
        EXPECT_TRUE(system->hasRenderer(r));
        EXPECT_EQ(system->onPreCommit(camera, r), c.drawn);
        if (!c.bounds) EXPECT_TRUE(r->getBoundingBox().isNull()) << "no infinities transformed";
        e->removeComponent(r);
        EXPECT_FALSE(system->hasRenderer(r));
    }
}

Vector numbers(std::initializer_list<double> values) {
    Vector v;
    for (double d : values) v.pushBack(Variant(d));
    return v;
}

TEST_F(RendererTest, SequenceRendererBoxCoversEveryFrameAndTheSystemPlaysIt) {
    Entity* e = node("seq");
    SeqMeshRenderer* r = addComp<SeqMeshRenderer>(e);
    EXPECT_FALSE(r->isCastShadow());
    SharePtr<Mesh> m(create<Mesh>());
    std::vector<VT> l = {VT::POSITION, VT::TEXCOORD0, VT::COLOR, VT::NORMAL};
    m->setVertexAttribDesc(Mesh::createVertexAttribLayout(l.data(), 4));
    SharePtr<SeqMesh> seq(create<SeqMesh>());
    seq->m_readMask = SeqMesh::kPositions;
    seq->m_vertexDataList.pushBack(Variant(numbers({0, 0, 0})));
    seq->m_vertexDataList.pushBack(Variant(numbers({10, 1, 2})));
    m->setSeqMesh(seq.get());
    r->setMesh(m.get());
    const AABB box = r->getBoundingBox();
    EXPECT_EQ(box.min, Vector3f(0, 0, 0));
    EXPECT_EQ(box.max, Vector3f(10, 1, 2));

    seq->m_currentIndex = 1;
    r->setEnable(false);
    m_scene->onUpdate(0.016);
    EXPECT_EQ(m->getVertex(0), Vector3f(10, 1, 2)) << "disabled renderers are played too";
    EXPECT_EQ(r->getBoundingBox().max, box.max) << "the box does not follow the frame";
}

TEST_F(RendererTest, ARemovalADisabledSystemMissedLeavesNoDanglingRenderer) {
    m_scene->onUpdate(0.0);
    SeqMeshRendererSystem* system = m_scene->getSystem<SeqMeshRendererSystem>();
    ASSERT_NE(system, nullptr);
    Entity* e = node("seq");
    SeqMeshRenderer* r = addComp<SeqMeshRenderer>(e);
    ASSERT_TRUE(system->hasRenderer(r));
    system->setEnabledFlag(false);
    m_scene->removeEntity(e);
    EXPECT_TRUE(system->hasRenderer(r)) << "the disabled system missed the removal";
    system->setEnabledFlag(true);
    m_scene->onUpdate(0.016);  // the held renderer is still a live object
    EXPECT_EQ(r->getMesh(), nullptr);
}

// ---------------------------------------------------------------- sprites

class SpriteTest : public RendererTest {
protected:
    void TearDown() override {
        m_texture = nullptr;  // before the engine and its pools go
        RendererTest::TearDown();
    }
    Sprite2DRenderer* sprite(int w, int h) {
        Sprite2DRenderer* s = addComp<Sprite2DRenderer>(node("sprite"));
        m_texture = create<Texture2D>();
        m_texture->setWidth(w);
        m_texture->setHeight(h);
        s->setBaseTexture(m_texture.get());
        return s;
    }
    // (x, y, u, v) of the four corners.
    static std::vector<Vector4f> corners(Sprite2DRenderer* s) {
        std::vector<Vector4f> out;
        Mesh* m = s->getMesh();
        for (int i = 0; i < 4; ++i) {
            const Vector3f p = m->getVertex(i);
            const Vector2f t = m->getUv(0, i);
            out.push_back(Vector4f(p.x, p.y, t.x, t.y));
        }
        return out;
    }
    SharePtr<Texture2D> m_texture;
};

TEST_F(SpriteTest, StretchModesShapeTheQuadAndTheWindow) {
    struct Case {
        LTGStretchMode mode;
        Vector4f lowerLeft;   // x, y, u, v of corner 0
        Vector4f upperRight;  // corner 2
    } cases[] = {
        {LTGStretchMode::fit, {-1, -0.5f, 0, 0}, {1, 0.5f, 1, 1}},
        {LTGStretchMode::fill, {-2, -1, 0, 0}, {2, 1, 1, 1}},
        {LTGStretchMode::stretch, {-1, -1, 0, 0}, {1, 1, 1, 1}},
        {LTGStretchMode::fit_height, {-2, -1, 0, 0}, {2, 1, 1, 1}},
        {LTGStretchMode::fit_width, {-1, -0.5f, 0, 0}, {1, 0.5f, 1, 1}},
        {LTGStretchMode::fill_cut, {-1, -1, 0.25f, 0}, {1, 1, 0.75f, 1}},
        {LTGStretchMode::texture_size, {-2, -1, 0, 0}, {2, 1, 1, 1}},
        {LTGStretchMode(9), {-1, -1, 0, 0}, {1, 1, 1, 1}},  // outside the table: stretch
    };
    Sprite2DRenderer* s = sprite(200, 100);
    EXPECT_EQ(s->getAspect(), 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        s->setStretchMode(c.mode);
        m_scene->onUpdate(0.016);
        ASSERT_NE(s->getMesh(), nullptr);
        const std::vector<Vector4f> q = corners(s);
        EXPECT_EQ(q[0], c.lowerLeft);
        EXPECT_EQ(q[2], c.upperRight);
        EXPECT_EQ(s->getBoundingBox().max, Vector3f(c.upperRight.x, c.upperRight.y, 0));
    }
    EXPECT_EQ(s->getMesh()->getSubMesh(0)->getIndices16().items(), (std::vector<unsigned short>{0, 1, 3, 1, 2, 3}));
    EXPECT_EQ(s->getMesh()->getVertexStride(), 36u);
    EXPECT_TRUE(s->getMesh()->getClearAfterUpload());
}

TEST_F(SpriteTest, PivotFlipMirrorAndColour) {
    Sprite2DRenderer* s = sprite(100, 100);
    s->setStretchMode(LTGStretchMode::stretch);
    s->setPivot(Vector2f(1, 0));
    s->setFlip(true);
    s->setMirror(true);
    m_scene->onUpdate(0.016);
    const std::vector<Vector4f> q = corners(s);
    // Corners (uR, vT), (uL, vT), (uL, vB), (uR, vB): turned by 180 degrees.
    EXPECT_EQ(q[0], Vector4f(0, -1, 1, 1));
    EXPECT_EQ(q[1], Vector4f(2, -1, 0, 1));
    EXPECT_EQ(q[2], Vector4f(2, 1, 0, 0));
    EXPECT_EQ(q[3], Vector4f(0, 1, 1, 0));
    const AABB box = s->getBoundingBox();

    // A colour change rewrites the vertices and keeps the box.
    s->setColor(Vector4f(1, 0, 0, 0.5f));
    m_scene->onUpdate(0.016);
    EXPECT_EQ(s->getMesh()->getColor(3), Vector4f(1, 0, 0, 0.5f));
    EXPECT_EQ(s->getBoundingBox().min, box.min);
    EXPECT_EQ(s->getBoundingBox().max, box.max);

    // A disabled sprite is not updated.
    s->setEnable(false);
    s->setColor(Vector4f(0, 1, 0, 1));
    m_scene->onUpdate(0.016);
    EXPECT_EQ(s->getMesh()->getColor(0), Vector4f(1, 0, 0, 0.5f));
}

TEST_F(SpriteTest, AnOutlineSubMeshGetsLineLoopIndices) {
    Sprite2DRenderer* s = sprite(100, 100);
    SharePtr<Mesh> m(create<Mesh>());
    SharePtr<SubMesh> outline(create<SubMesh>());
    outline->setPrimitiveType(LTGPrimitive::LINE_LOOP);
    m->addSubMesh(outline);
    s->setMesh(m.get());
    m_scene->onUpdate(0.016);
    EXPECT_EQ(s->getMesh(), m.get()) << "the given mesh is rewritten";
    EXPECT_EQ(outline->getIndices16().items(), (std::vector<unsigned short>{0, 1, 2, 3}));
    EXPECT_EQ(m->getVertexCount(), 4);
}

TEST_F(SpriteTest, FrameSizeFollowsTheRotationAndAZeroHeightGivesAspectOne) {
    Sprite2DRenderer* s = sprite(1024, 1024);
    s->setBaseTexture(m_texture.get(), Vector4f(0.5f, 0.25f, 0, 0), LTGRotateType::ROTATE_90);
    EXPECT_EQ(s->getTextureSize(), Vector2f(256, 512));
    EXPECT_EQ(s->getAspect(), 0.5f);
    SharePtr<Texture2D> flat(create<Texture2D>());
    flat->setWidth(64);
    flat->setHeight(0);
    s->setBaseTexture(flat.get());
    EXPECT_EQ(s->getAspect(), 1.0f);
    EXPECT_EQ(s->getBaseTexture(), flat.get());

    EngineLogCapture log;
    s->buildGeometryMesh(PrimitiveVector<Vector2f>({Vector2f(0, 0)}), PrimitiveVector<Vector2f>());
    EXPECT_EQ(log.count("LEAssert_Return failed:posArray.size() == uvArray.size()"), 1);
    s->setTexFromKey(Name("no such texture"));
    EXPECT_EQ(s->getBaseTexture(), flat.get());
}

TEST_F(SpriteTest, TextureSizeModeScalesToThePixelsOfAnOrthographicTarget) {
    Sprite2DRenderer* s = sprite(640, 360);
    s->setStretchMode(LTGStretchMode::texture_size);
    Camera* camera = addComp<Camera>(node("cam"));
    camera->setCameraType(LTGCameraType::ORTHO);
    camera->setOrthoScale(1.0f);
    SharePtr<RenderTexture> target(create<RenderTexture>());
    target->setWidth(1280);
    target->setHeight(720);
    camera->setRenderTexture(target.get());
    const Matrix4x4f world = s->getWorldMatrix(camera);
    // p = 360 pixels per unit, s = 0.5: the quad's 2 units span 360 pixels.
    EXPECT_NEAR(world.MultiplyVector3(Vector3f(0, 2, 0)).y * 360.0f, 360.0f, 1e-3f);
    EXPECT_NEAR(world.MultiplyVector3(Vector3f(1, 0, 0)).x, 0.5f, 1e-6f);

    // A target of height 0 keeps the last scale.
    target->setHeight(0);
    EXPECT_NEAR(s->getWorldMatrix(camera).MultiplyVector3(Vector3f(1, 0, 0)).x, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace calv_testing
