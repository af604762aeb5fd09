// Render objects on a real GLES3 engine instance: the queue sorter's order,
// the listener table, sort keys, matrices and per-camera targets, device
// entities created, refreshed and destroyed through the counting device,
// and a pass with the default (whole-target) viewport drawing a full quad.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Geometry/BuiltinGeometry.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/XShader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RenderObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RenderQueueSorter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Renderer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/tests/CountingInstance.h"

namespace calv_testing {
namespace {

const char* kVertex = "attribute vec3 aPos;\nvoid main() { gl_Position = vec4(aPos.xy, 0.0, 1.0); }\n";
const char* kFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n";

class GlRenderObject : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_instance = std::make_unique<CountingInstance>(false);
        m_quorer = m_instance->quorer;
    }
    void TearDown() override {
        m_instance->shutDown();
        m_instance.reset();
        GlTest::TearDown();
    }
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(lustrin_create_object<T>());
    }
    // A material of one pass with a solid-colour program; the pass gets a
    // render state whose viewport is left at its default.
    SharePtr<Material> material(bool withRenderState = true, int passes = 1) {
        m_shader = make<XShader>();
        for (int i = 0; i < passes; ++i) m_shader->addPass(pass(withRenderState).get());
        SharePtr<Material> m = make<Material>();
        m->setXShader(m_shader.get());
        return m;
    }
    SharePtr<Pass> pass(bool withRenderState) {
        SharePtr<Pass> p = make<Pass>();
        SharePtr<Shader> v = make<Shader>();
        v->setType(LTGShaderType::VERTEX);
        v->setSource(kVertex);
        SharePtr<Shader> f = make<Shader>();
        f->setType(LTGShaderType::FRAGMENT);
        f->setSource(kFragment);
        Map shaders;
        shaders.set(Variant(std::string("gles2")),
                    Variant(Vector{Variant(static_cast<Object*>(v.get())), Variant(static_cast<Object*>(f.get()))}));
        p->m_shaders = shaders;
        Map semantics;
        semantics.set(Variant(std::string("aPos")), Variant((long long)int(LTGVertexAttribType::POSITION)));
        p->setSemantics(semantics);
        if (withRenderState) {
            SharePtr<RenderState> rs = make<RenderState>();
            rs->setViewportState(make<ViewportState>().get());
            p->setRenderState(rs.get());
        }
        return p;
    }
    // A rectangle mesh over the given extent (x0, y0, x1, y1).
    SharePtr<MeshRectangle> rectangle(const Vector4f& extent = Vector4f(-1, -1, 1, 1)) {
        m_rect = make<Rectangle>();
        m_rect->setRect(extent);
        SharePtr<MeshRectangle> mesh = make<MeshRectangle>();
        mesh->setGeometry(m_rect.get());
        mesh->updateMesh();
        return mesh;
    }
    SharePtr<RenderTexture> target(int w, int h) {
        SharePtr<RenderTexture> rt = make<RenderTexture>();
        rt->setWidth(w);
        rt->setHeight(h);
        return rt;
    }
    // Clears the target to black and draws the render object's entity.
    void draw(RenderObject* ro, RenderTexture* rt) {
        RendererDevice* device = m_quorer->getRendererDevice();
        handle_DeviceSequence_t* sequence = device->createSequence();
        device->beginSequence(sequence, true);
        framebuffer_clear_value black;
        black.a = 1.0f;
        framebuffer_clear_info info;
        info.colorCount = 1;
        info.colors = &black;
        device->beginRender(rt->getFboHandle(), &info, sequence);
        ro->getMaterial()->getProperties()->setPropertiesDirty(true);
        device->draw(ro->getEntity(), ro->getMaterial()->getDeviceProperties(true), nullptr, sequence);
        device->endRender(sequence);
        device->endSequence(sequence);
        device->wait(device->submit(sequence));
        device->destroySequence(sequence);
    }
    int countLit(RenderTexture* rt) {
        int lit = 0;
        for (int y = 0; y < rt->getHeight(); ++y)
            for (int x = 0; x < rt->getWidth(); ++x) {
                const Vector4f p = rt->getPixel(x, y);
                if (std::fabs(p.x - 1.0f) < 0.01f && std::fabs(p.y - 0.5f) < 0.01f) ++lit;
            }
        return lit;
    }

    std::unique_ptr<CountingInstance> m_instance;
    Quorer* m_quorer = nullptr;
    SharePtr<XShader> m_shader;
    SharePtr<Rectangle> m_rect;
};

TEST_F(GlRenderObject, QueueSorterOrdersBySortingOrderThenDepth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int kMax = std::numeric_limits<int>::max();
    const int kMin = std::numeric_limits<int>::min();
    struct Case {
        int orderA;
        float depthA;
        int orderB;
        float depthB;
        bool aFirst;
    } cases[] = {
        {1, 9, 2, 0, true},         // lower order first whatever the depth
        {2, 0, 1, 9, false},
        {kMax, 0, kMin, 0, true},   // difference wraps to -1: a first
        {kMin, 0, kMax, 0, false},  // difference wraps to +1
        {0, 1, 0, 2, true},         // equal orders: nearer depth first
        {0, 2, 0, 1, false},
        {0, 1, 0, 1, false},        // equal depths keep their order both ways
        {0, nan, 0, 1, false},
        {0, 1, 0, nan, false},
    };
    SharePtr<RenderQueueSorter> sorter(new RenderQueueSorter());
    for (const Case& c : cases) {
        SharePtr<RenderObject> a = make<RenderObject>();
        SharePtr<RenderObject> b = make<RenderObject>();
        a->setSortingOrder(c.orderA);
        a->setDepth(c.depthA);
        b->setSortingOrder(c.orderB);
        b->setDepth(c.depthB);
        EXPECT_EQ(sorter->sort(a.get(), b.get()), c.aFirst)
            << c.orderA << "/" << c.depthA << " vs " << c.orderB << "/" << c.depthB;
    }
    EXPECT_EQ(sorter->getDepthSortingType(), 0);
}

TEST_F(GlRenderObject, ListenerEventsSetFlagsAndClearDestroyedSenders) {
    SharePtr<Material> m = material();
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    struct Case {
        int sender;  // 0 sub-mesh, 1 material, 2 pass
        int event;
        bool mesh, pipeline, state, rendererDirty;
        bool valid;
    } cases[] = {
        {0, 1000, true, false, false, false, true},  {0, 1001, false, false, false, false, false},
        {1, 1000, false, true, false, true, true},   {1, 1001, false, false, false, false, false},
        {2, 1000, false, false, true, false, true},  {2, 1001, false, true, false, false, true},
        {2, 1002, false, false, false, false, false}, {2, 1003, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sender) + " event " + std::to_string(c.event));
        SharePtr<RenderObject> ro = make<RenderObject>();
        ro->createDeviceEntity(renderer.get(), mesh->getSubMesh(0), m.get(), 0, 0);
        ASSERT_TRUE(ro->isValid());
        ro->refreshDeviceEntity();
        ASSERT_FALSE(ro->isMeshDirty() || ro->isPipelineDirty() || ro->isRenderStateDirty());
        renderer->setRenderObjectsDirty(false);
        Object* sender = c.sender == 0 ? static_cast<Object*>(mesh->getSubMesh(0))
                         : c.sender == 1 ? static_cast<Object*>(m.get())
                                         : static_cast<Object*>(m->getPass(0));
        sender->invokeListener(c.event, sender);
        EXPECT_EQ(ro->isMeshDirty(), c.mesh);
        EXPECT_EQ(ro->isPipelineDirty(), c.pipeline);
        EXPECT_EQ(ro->isRenderStateDirty(), c.state);
        EXPECT_EQ(renderer->isRenderObjectsDirty(), c.rendererDirty);
        EXPECT_EQ(ro->isValid(), c.valid);
    }
}

TEST_F(GlRenderObject, NullUserDataInAListenerLogsAndChangesNothing) {
    EngineLogCapture log;
    RenderObject::meshChangedCallback(nullptr, nullptr, 1000);
    RenderObject::materialChangedCallback(nullptr, nullptr, 1000);
    RenderObject::passChangedCallback(nullptr, nullptr, 1000);
    EXPECT_EQ(log.count("RenderObject Mesh Callback With Null Ptr!!"), 1);
    EXPECT_EQ(log.count("RenderObject Material Callback With Null Ptr!!"), 1);
    EXPECT_EQ(log.count("RenderObject RenderState Callback With Null Ptr!!"), 1);
}

TEST_F(GlRenderObject, EntityIsCreatedRefreshedPerChangeAndDestroyedWithTheObject) {
    SharePtr<Material> m = material();
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    SharePtr<RenderTexture> rt = target(8, 8);
    DeviceCounts& counts = deviceCounts();
    {
        SharePtr<RenderObject> ro = make<RenderObject>();
        counts.reset();
        ro->createDeviceEntity(renderer.get(), mesh->getSubMesh(0), m.get(), 0, 0);
        ASSERT_NE(ro->getEntity(), nullptr);
        EXPECT_EQ(counts.count("createEntity"), 1);
        ro->prepareRenderData(nullptr, rt.get());
        EXPECT_EQ(ro->getTargetWidth(), 8);
        EXPECT_EQ(counts.count("applyState"), 1);
        // The same size again changes nothing.
        ro->prepareRenderData(nullptr, rt.get());
        EXPECT_EQ(counts.count("applyState"), 1);
        EXPECT_FALSE(ro->isRenderStateDirty());
        // Each change re-sends only its own part.
        mesh->getSubMesh(0)->setRenderMeshDirty(true);
        ro->refreshDeviceEntity();
        EXPECT_EQ(counts.count("applyGeometry"), 1);
        EXPECT_EQ(counts.count("applyPipeline"), 0);
        m->getPass(0)->invokeListener(1001, m->getPass(0));
        ro->refreshDeviceEntity();
        EXPECT_EQ(counts.count("applyPipeline"), 1);
        EXPECT_EQ(counts.count("applyState"), 1);
        EXPECT_EQ(counts.count("destroyEntity"), 0);
    }
    EXPECT_EQ(counts.count("destroyEntity"), 1);
}

TEST_F(GlRenderObject, ObjectMadeWithoutADeviceCreatesItsEntityOnceOneExists) {
    SharePtr<Material> m = material();
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    SharePtr<RenderTexture> rt = target(64, 64);
    SharePtr<RenderObject> ro = make<RenderObject>();
    {
        // No engine instance is current while the object is filled.
        QuorerSetter none(nullptr);
        ro->createDeviceEntity(renderer.get(), mesh->getSubMesh(0), m.get(), 0, 0);
        EXPECT_EQ(ro->getEntity(), nullptr);
        ro->prepareRenderData(nullptr, rt.get());
        EXPECT_EQ(ro->getEntity(), nullptr);
        EXPECT_TRUE(ro->isRenderStateDirty());
    }
    ro->prepareRenderData(nullptr, rt.get());
    ASSERT_NE(ro->getEntity(), nullptr);
    EXPECT_FALSE(ro->isRenderStateDirty());
    draw(ro.get(), rt.get());
    EXPECT_EQ(countLit(rt.get()), 64 * 64);
}

// The default viewport state is the whole target in relative units: drawn
// into 64 x 64 it covers every pixel, not one.
TEST_F(GlRenderObject, DefaultViewportStateFillsTheWholeTarget) {
    SharePtr<Material> m = material();
    ASSERT_TRUE(m->isGood());
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    SharePtr<RenderTexture> rt = target(64, 64);
    SharePtr<RenderObject> ro = make<RenderObject>();
    ro->createDeviceEntity(renderer.get(), mesh->getSubMesh(0), m.get(), 0, 0);
    ro->prepareRenderData(nullptr, rt.get());
    draw(ro.get(), rt.get());
    EXPECT_EQ(countLit(rt.get()), 64 * 64);
    // A half-size rectangle covers the middle 32 x 32 only.
    SharePtr<MeshRectangle> half = rectangle(Vector4f(-0.5f, -0.5f, 0.5f, 0.5f));
    SharePtr<RenderObject> small = make<RenderObject>();
    small->createDeviceEntity(renderer.get(), half->getSubMesh(0), m.get(), 0, 0);
    small->prepareRenderData(nullptr, rt.get());
    draw(small.get(), rt.get());
    EXPECT_EQ(countLit(rt.get()), 32 * 32);
    EXPECT_NEAR(rt->getPixel(32, 32).x, 1.0f, 0.01f);
    EXPECT_NEAR(rt->getPixel(2, 2).x, 0.0f, 0.01f);
}

TEST_F(GlRenderObject, SortKeysAndMatricesFollowTheCamera) {
    SharePtr<Material> m = material();
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    SharePtr<Camera> camera = make<Camera>();
    SharePtr<RenderObject> ro = make<RenderObject>();
    ro->createDeviceEntity(renderer.get(), mesh->getSubMesh(0), m.get(), 0, 0);
    m->setRenderQueue(2000);
    renderer->setSortingOrder(5);
    ro->setDepthAndOrder(camera.get());
    EXPECT_EQ(ro->getQueueOrder(), 2005);
    m->getPass(0)->setPassType(LTGPassType::SHADOW);
    ro->setDepthAndOrder(camera.get());
    EXPECT_EQ(ro->getQueueOrder(), -7995);

    // Separated lists: the keys go to sorting order and render queue instead.
    m_quorer->setRenderObjectListSeparationEnabled(true);
    renderer->setSortingOrder(-3);
    ro->setDepthAndOrder(camera.get());
    EXPECT_EQ(ro->getSortingOrder(), -3);
    EXPECT_EQ(ro->getRenderQueue(), 2000);
    EXPECT_EQ(ro->getQueueOrder(), -7995);
    m_quorer->setRenderObjectListSeparationEnabled(false);

    Matrix4x4f custom = Matrix4x4f::identity;
    custom.Get(0, 0) = 2.0f;
    custom.Get(1, 3) = 0.25f;
    renderer->setCustomProjectMatrix(custom);
    renderer->setUseCustomProjectMatrix(true);
    ro->prepareRenderData(camera.get(), nullptr);
    const Matrix4x4f wvp = ro->getWorldViewProjectionMatrix();
    const Matrix4x4f expected = custom * camera->getWorldToCameraMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(wvp.m_Data[i], expected.m_Data[i], 1e-5f) << i;
    renderer->setUseCustomProjectMatrix(false);
    ro->prepareRenderData(camera.get(), nullptr);
    const Matrix4x4f& projection = camera->getProjectionMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(ro->getProjectionMatrix().m_Data[i], projection.m_Data[i]) << i;
    // Inverse and transpose getters agree with one another.
    const Matrix4x4f wv = ro->getWorldViewMatrix();
    const Matrix4x4f back = ro->getInverseTransposeWorldViewMatrix();
    Matrix4x4f product = wv * Matrix4x4f(back).Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.Get(r, c), r == c ? 1.0f : 0.0f, 1e-4f);
}

TEST_F(GlRenderObject, CameraTargetsAndValidity) {
    SharePtr<Camera> a = make<Camera>();
    SharePtr<Camera> b = make<Camera>();
    SharePtr<RenderTexture> in = target(4, 4);
    SharePtr<RenderTexture> out = target(4, 4);
    SharePtr<RenderObject> ro = make<RenderObject>();
    const std::pair<RenderTexture*, RenderTexture*> none(nullptr, nullptr);
    EXPECT_EQ(ro->getCameraRT(a.get()), none);
    ro->addCameraRT(a.get(), in.get(), out.get());
    ro->addCameraRT(a.get(), out.get(), in.get());
    EXPECT_EQ(ro->getCameraRT(a.get()).first, out.get());
    EXPECT_EQ(ro->getCameraRT(b.get()).first, nullptr);
    ro->clearCameraRTs();
    EXPECT_EQ(ro->getCameraRT(a.get()).second, nullptr);

    EXPECT_FALSE(ro->isValid());
    SharePtr<Material> m = material();
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    ro->createDeviceEntity(renderer.get(), mesh->getSubMesh(0), m.get(), 0, 0);
    EXPECT_TRUE(ro->isValid());
    mesh->getSubMesh(0)->setIndicesCount(0);
    EXPECT_FALSE(ro->isValid());
}

// Pairs of sub-meshes and materials: the last of the shorter list serves
// the rest of the longer one, and every pass of a material gets its object.
TEST_F(GlRenderObject, RendererPairsSubMeshesAndMaterialsPerPass) {
    struct Case {
        int subMeshes;
        int materials;
        int passes;
        // (sub-mesh index, material index) of each object in order.
        std::vector<std::pair<int, int>> objects;
    } cases[] = {
        {2, 1, 1, {{0, 0}, {1, 0}}},
        {1, 3, 1, {{0, 0}, {0, 1}, {0, 2}}},
        {2, 2, 2, {{0, 0}, {0, 0}, {1, 1}, {1, 1}}},
        {0, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.subMeshes) + " sub-meshes, " + std::to_string(c.materials) + " materials");
        SharePtr<Mesh> mesh = make<Mesh>();
        std::vector<SharePtr<SubMesh>> subs;
        for (int i = 0; i < c.subMeshes; ++i) {
            subs.push_back(make<SubMesh>());
            subs.back()->setIndices16(PrimitiveVector<unsigned short>({0, 1, 2}));
            mesh->addSubMesh(subs.back());
        }
        Vector materials;
        std::vector<SharePtr<Material>> held;
        for (int i = 0; i < c.materials; ++i) {
            held.push_back(material(true, c.passes));
            materials.pushBack(Variant(static_cast<Object*>(held.back().get())));
        }
        SharePtr<Renderer> renderer = make<Renderer>();
        renderer->setMesh(mesh.get());
        renderer->setSharedMaterials(materials);
        const auto& objects = renderer->getCurrentRenderObjects();
        EXPECT_FALSE(renderer->isRenderObjectsDirty());
        ASSERT_EQ(objects.size(), c.objects.size());
        for (size_t k = 0; k < objects.size(); ++k) {
            EXPECT_EQ(objects[k]->getSubMesh(), subs[size_t(c.objects[k].first)].get()) << k;
            EXPECT_EQ(objects[k]->getMaterialIndex(), c.objects[k].second) << k;
            EXPECT_EQ(objects[k]->getMaterial(), held[size_t(c.objects[k].second)].get()) << k;
            EXPECT_EQ(objects[k]->getPassIndex(), c.passes == 2 ? int(k % 2) : 0) << k;
        }
    }
}

TEST_F(GlRenderObject, SharedAndInstantiatedMaterials) {
    SharePtr<Material> a = material();
    SharePtr<Material> b = material();
    SharePtr<Renderer> renderer = make<Renderer>();
    renderer->setSharedMaterials(Vector{Variant(static_cast<Object*>(a.get())), Variant(static_cast<Object*>(b.get()))});
    EXPECT_EQ(renderer->getSharedMaterial(), a.get());
    // Every renderer starts with a property block of its own.
    ASSERT_NE(renderer->getPropertyBlock(), nullptr);
    EXPECT_NE(renderer->getPropertyBlock(), make<Renderer>()->getPropertyBlock());
    EXPECT_EQ(renderer->getCurrentMaterials().size(), 2);

    // The first read makes one copy per shared material and returns the first.
    Material* first = renderer->getInstantiatedMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, a.get());
    EXPECT_EQ(renderer->getInstantiatedMaterials().size(), 2);
    EXPECT_EQ(renderer->getInstantiatedMaterial(), first);
    EXPECT_EQ(renderer->getCurrentMaterials()[0].getObject(), first);

    // A null shared material empties the shared list and keeps the copies and objects.
    SharePtr<MeshRectangle> mesh = rectangle();
    renderer->setMesh(mesh.get());
    const size_t built = renderer->getCurrentRenderObjects().size();
    EXPECT_EQ(built, 2u);  // one sub-mesh, two copies
    renderer->setSharedMaterial(nullptr);
    EXPECT_TRUE(renderer->getSharedMaterials().empty());
    EXPECT_EQ(renderer->getInstantiatedMaterials().size(), 2);
    EXPECT_FALSE(renderer->isRenderObjectsDirty());
    EXPECT_EQ(renderer->getCurrentRenderObjects().size(), built);

    // A shared material set again drops the copies.
    renderer->setSharedMaterial(b.get());
    EXPECT_EQ(renderer->getCurrentMaterials()[0].getObject(), b.get());
    EXPECT_EQ(renderer->getCurrentRenderObjects().front()->getMaterial(), b.get());

    // No shared materials: the assertion line and null.
    SharePtr<Renderer> empty = make<Renderer>();
    EngineLogCapture log;
    EXPECT_EQ(empty->getInstantiatedMaterial(), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:m_instantiatedMaterials.size() > 0"), 1);
}

TEST_F(GlRenderObject, MeshAndShaderChangesRebuildTheRenderersList) {
    SharePtr<Material> m = material();
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    renderer->setMesh(mesh.get());
    renderer->setSharedMaterial(m.get());
    const RenderObject* before = renderer->getCurrentRenderObjects().front().get();
    EXPECT_EQ(renderer->getCurrentRenderObjects().front().get(), before);
    m->setXShaderDirty(true);
    EXPECT_TRUE(renderer->isRenderObjectsDirty());
    EXPECT_EQ(renderer->getCurrentRenderObjects().size(), 1u);
    renderer->setRenderObjectsDirty(false);
    mesh->invokeListener(1000, mesh.get());
    EXPECT_TRUE(renderer->isRenderObjectsDirty());
}

// A renderer whose pass keeps the default viewport state fills the whole
// 64 x 64 target, drawn from its own render objects.
TEST_F(GlRenderObject, RendererWithADefaultViewportFillsTheTarget) {
    SharePtr<Material> m = material();
    SharePtr<MeshRectangle> mesh = rectangle();
    SharePtr<Renderer> renderer = make<Renderer>();
    renderer->setMesh(mesh.get());
    renderer->setSharedMaterial(m.get());
    SharePtr<RenderTexture> rt = target(64, 64);
    const auto& objects = renderer->getCurrentRenderObjects();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_TRUE(objects[0]->isValid());
    objects[0]->prepareRenderData(nullptr, rt.get());
    draw(objects[0].get(), rt.get());
    EXPECT_EQ(countLit(rt.get()), 64 * 64);
}

}  // namespace
}  // namespace calv_testing
