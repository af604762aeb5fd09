// GPU data on a real OpenGL ES 3 context (buffers, meshes, textures and
// their providers), with the multi renderer device
// mode off (direct device calls) and on (recorded, uploaded at sync): device
// calls counted, contents read back with glMapBufferRange, the buffer
// manager's adoption and sweeps, and work recorded on a thread without a
// GL context.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/BufferManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/StructData.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Geometry/BuiltinGeometry.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureArrayCube.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"
#include "scene_engine/Runtime/Engine/2DModule/ImageAtlas.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/tests/CountingDevice.h"

namespace calv_testing {
namespace {

// The bytes of a device buffer as GL holds them.
std::string readBack(handle_DeviceBuffer_t* handle) {
    auto* b = reinterpret_cast<GL::Buffer*>(handle);
    if (!b) return "<none>";
    glBindBuffer(GL_COPY_READ_BUFFER, b->name);
    GLint64 size = 0;
    glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    std::string out;
    if (size > 0) {
        const void* p = glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(size), GL_MAP_READ_BIT);
        if (p) out.assign(static_cast<const char*>(p), size_t(size));
        glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
}

// A struct packing to `floats` consecutive floats 1, 2, 3 ...
SharePtr<StructData> floats(int count, float first = 1.0f) {
    SharePtr<StructData> d(lustrin_create_object<StructData>());
    PrimitiveVector<float> values;
    for (int i = 0; i < count; ++i) values.items().push_back(first + float(i));
    d->addFloatVector("v", values);
    return d;
}

Scene* create_scene() { return lustrin_create_object<Scene>(); }

std::string floatBytes(int count, float first = 1.0f) { return floats(count, first)->serialize(); }

// One engine instance on the fixture's context with counting devices and
// the real buffer manager; the parameter is the multi renderer device mode.
class GlBuffers : public platform::testing::GlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        Quorer::setModuleHooks(QuorerModule::BufferManager, BufferManager::hooks());
        m_creators = std::make_unique<CountingCreators>();
        m_manager = new QuorerManager();
        m_manager->init();
        m_quorer = m_manager->createQuorer();
        m_quorer->m_rendererDeviceOptions = 1;
        m_quorer->m_memoryManagerEnabled = true;
        m_quorer->setMultiRendererDevice(multi());
        m_setter = new QuorerSetter(m_quorer);
        m_quorer->init();
        if (loadInSetUp()) load();
    }
    void TearDown() override {
        m_quorer->onUnload();
        delete m_setter;
        m_manager->destroyQuorer(m_quorer);
        delete m_manager;
        EXPECT_EQ(deviceCounts().created, deviceCounts().destroyed);
        m_creators.reset();
        GlTest::TearDown();
    }
    virtual bool multi() const { return GetParam(); }
    virtual bool loadInSetUp() const { return true; }
    void load() {
        m_quorer->onLoad(nullptr);
        // Only the calls: the device counts stay for the teardown check.
        std::lock_guard<std::mutex> guard(deviceCounts().lock);
        deviceCounts().calls.clear();
        deviceCounts().threads.clear();
    }
    BufferManager* buffers() const { return BufferManager::of(m_quorer); }
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(lustrin_create_object<T>());
    }
    // The manager's sync in mode on; the buffer's own otherwise.
    void sync(Buffer* b) {
        if (multi())
            buffers()->syncResource(nullptr);
        else
            b->syncResource();
    }
    int calls(const char* kind) { return deviceCounts().count(kind); }

    std::unique_ptr<CountingCreators> m_creators;
    QuorerManager* m_manager = nullptr;
    Quorer* m_quorer = nullptr;
    QuorerSetter* m_setter = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Modes, GlBuffers, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

TEST_P(GlBuffers, ResizeCreatesOnceAndRecreatesOnAChange) {
    SharePtr<UniformBuffer> u = make<UniformBuffer>();
    u->resize(64);
    u->resize(64);
    if (multi()) {
        EXPECT_EQ(calls("createBuffer"), 0) << "mode on only records";
        sync(u.get());
    }
    EXPECT_EQ(calls("createBuffer"), 1);
    EXPECT_EQ(u->getSize(), 64);
    u->resize(128);
    sync(u.get());
    EXPECT_EQ(calls("destroyBuffer"), 1);
    EXPECT_EQ(calls("createBuffer"), 2);
    EXPECT_EQ(readBack(*u->getHandle()).size(), 128u);
}

TEST_P(GlBuffers, LoadedStructDataReachesTheDevice) {
    SharePtr<UniformBuffer> u = make<UniformBuffer>();
    u->resize(64);
    ASSERT_TRUE(u->loadStructData(floats(12)));  // 48 bytes
    if (multi()) EXPECT_EQ(calls("createBuffer") + calls("updateBuffer"), 0);
    sync(u.get());
    const std::string bytes = readBack(*u->getHandle());
    if (multi()) {
        // The sync makes the buffer the packed size.
        EXPECT_EQ(u->getSize(), 48);
        EXPECT_EQ(bytes, floatBytes(12));
    } else {
        EXPECT_EQ(u->getSize(), 64);
        ASSERT_EQ(bytes.size(), 64u);
        EXPECT_EQ(bytes.substr(0, 48), floatBytes(12));
    }
    ASSERT_TRUE(u->loadStructData(floats(20, 5)));  // 80 bytes
    sync(u.get());
    EXPECT_EQ(u->getSize(), 80);
    EXPECT_EQ(readBack(*u->getHandle()), floatBytes(20, 5));
    if (multi()) EXPECT_FALSE(u->isDirty());

    SharePtr<StructData> empty(lustrin_create_object<StructData>());
    if (!multi()) EXPECT_FALSE(u->loadStructData(empty));
}

TEST_P(GlBuffers, IndexListsKeepBothWidthsAndUploadTheNamedOne) {
    SharePtr<IndexBuffer> ib = make<IndexBuffer>();
    ib->loadData(PrimitiveVector<unsigned int>{7, 8, 9});
    ib->loadData(PrimitiveVector<unsigned short>{1, 2});
    EXPECT_EQ(ib->getData32().items().size(), 3u);
    EXPECT_EQ(ib->getDataType(), LTG_BUFFER_DATA_U16);
    sync(ib.get());
    const unsigned short shorts[] = {1, 2};
    EXPECT_EQ(readBack(*ib->getHandle()), std::string(reinterpret_cast<const char*>(shorts), 4));
    ib->recalculateDataType();
    EXPECT_EQ(ib->getDataType(), LTG_BUFFER_DATA_U32);
    EXPECT_EQ(ib->getIndexCount(), 3);
    ib->forceDirty();
    sync(ib.get());
    EXPECT_EQ(calls("renewBuffer"), 1);
    const unsigned int ints[] = {7, 8, 9};
    EXPECT_EQ(readBack(*ib->getHandle()), std::string(reinterpret_cast<const char*>(ints), 12));
    ib->clearIndiceData();
    EXPECT_EQ(ib->getIndexCount(), 3) << "clearing keeps the count";
}

TEST_P(GlBuffers, VertexDataIsRenewedOnceThenUpdated) {
    SharePtr<VertexBuffer> vb = make<VertexBuffer>();
    PrimitiveVector<float> data;
    for (int i = 0; i < 20; ++i) data.items().push_back(float(i));
    vb->loadData(data);
    sync(vb.get());
    EXPECT_EQ(calls("createBuffer"), 1);
    EXPECT_EQ(vb->getRenewedSize(), 0) << "creating does not count as a renewal";
    for (float& f : vb->getWritableVertexData().items()) f += 100;
    EXPECT_FALSE(vb->isDirty()) << "editing in place does not mark";
    vb->forceDirty();
    sync(vb.get());
    EXPECT_EQ(calls("renewBuffer"), 1);
    EXPECT_EQ(vb->getRenewedSize(), 80);
    vb->getWritableVertexData().items()[0] = -1;
    vb->forceRangeDirty(0, 4);
    sync(vb.get());
    EXPECT_EQ(calls("renewBuffer"), 1);
    EXPECT_EQ(calls("updateBuffer"), 1);
    std::vector<float> expected = vb->getWritableVertexData().items();
    EXPECT_EQ(readBack(*vb->getHandle()), std::string(reinterpret_cast<const char*>(expected.data()), 80));
}

// ---------------------------------------------------------------- mode on

class GlBuffersMulti : public GlBuffers {
protected:
    bool multi() const override { return true; }
};

TEST_F(GlBuffersMulti, RangeWritesItsOwnBytesAndResetsAtSync) {
    SharePtr<UniformBuffer> u = make<UniformBuffer>();
    u->loadStructData(floats(8));
    buffers()->syncResource(nullptr);
    u->loadStructData(floats(8, 50));
    u->forceRangeDirty(16, 16);
    buffers()->syncResource(nullptr);
    EXPECT_EQ(u->getRangeOffset(), 0);
    EXPECT_EQ(u->getRangeSize(), 0);
    const std::string expected = floatBytes(4) + floatBytes(4, 54);
    EXPECT_EQ(readBack(*u->getHandle()), expected) << "only packed bytes 16-31 land, at offset 16";
    // A range past the packed data is clamped to it.
    u->loadStructData(floats(8, 90));
    u->forceRangeDirty(24, 64);
    buffers()->syncResource(nullptr);
    EXPECT_EQ(readBack(*u->getHandle()), floatBytes(4) + floatBytes(2, 54) + floatBytes(2, 96));
}

TEST_F(GlBuffersMulti, GetHandleOfADirtyBufferIsUpToDate) {
    SharePtr<UniformBuffer> u = make<UniformBuffer>();
    u->loadStructData(floats(4, 3));
    EXPECT_EQ(calls("createBuffer"), 0);
    handle_DeviceBuffer_t* h = *u->getHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(readBack(h), floatBytes(4, 3));
    EXPECT_FALSE(u->isDirty());
}

TEST_F(GlBuffersMulti, ManagerFreesWhatOnlyItHoldsAndKeepsWhatOthersHold) {
    SharePtr<Scene> scene(create_scene());
    // Nobody holds it: destroyed before adoption, it leaves the arrivals.
    BufferManager::createBuffer(LTG_BUFFER_VERTEX);
    SharePtr<Buffer> kept = BufferManager::createBuffer(LTG_BUFFER_INDEX);
    SharePtr<Buffer> dropped = BufferManager::createBuffer(LTG_BUFFER_UNIFORM);
    static_cast<UniformBuffer*>(dropped.get())->loadStructData(floats(4));
    EXPECT_EQ(BufferManager::createBuffer(3), nullptr);
    EXPECT_EQ(buffers()->arrivalCount(), 2u);
    buffers()->setBufferScene(kept.get(), scene.get());
    buffers()->setBufferScene(dropped.get(), scene.get());
    scene->onRender();
    EXPECT_EQ(buffers()->arrivalCount(), 0u);
    EXPECT_EQ(buffers()->adoptedCount(), 2u);
    EXPECT_EQ(calls("createBuffer"), 1) << "the scene's uniform buffer was uploaded at its render";
    Buffer* droppedRaw = dropped.get();
    dropped = nullptr;
    EXPECT_TRUE(buffers()->isAdopted(droppedRaw));
    scene->onRender();
    EXPECT_EQ(buffers()->adoptedCount(), 1u);
    EXPECT_EQ(calls("destroyBuffer"), 1);
    ASSERT_NE(buffers()->sceneSet(scene.get()), nullptr);
    EXPECT_EQ(buffers()->sceneSet(scene.get())->count(kept.get()), 1u);

    SharePtr<Scene> other(create_scene());
    other->onRender();
    ASSERT_NE(buffers()->sceneSet(other.get()), nullptr);
    EXPECT_TRUE(buffers()->sceneSet(other.get())->empty());
}

TEST_F(GlBuffersMulti, ArrivalsFromAnotherThreadAreAdoptedUnlessRemovedFirst) {
    SharePtr<Buffer> fromLoader;
    std::thread loader([&] {
        QuorerSetter current(m_quorer);
        fromLoader = BufferManager::createBuffer(LTG_BUFFER_STORAGE);
        SharePtr<Buffer> gone = BufferManager::createBuffer(LTG_BUFFER_VERTEX);
    });
    loader.join();
    EXPECT_EQ(buffers()->arrivalCount(), 1u) << "the buffer dropped on the loader left the arrivals";
    buffers()->syncResource(nullptr);
    EXPECT_TRUE(buffers()->isAdopted(fromLoader.get()));
    EXPECT_EQ(buffers()->adoptedCount(), 1u);
}

// ---------------------------------------------------------------- before onLoad, other threads

class GlBuffersUnloaded : public GlBuffers {
protected:
    bool loadInSetUp() const override { return false; }
};

TEST_P(GlBuffersUnloaded, WorkSyncedBeforeADeviceIsUploadedAtTheFirstSyncAfter) {
    SharePtr<UniformBuffer> u = make<UniformBuffer>();
    u->loadStructData(floats(4, 2));
    u->syncResource();
    if (BufferManager* m = buffers()) m->syncResource(nullptr);
    EXPECT_TRUE(u->isDirty()) << "no device took the work";
    SharePtr<VertexBuffer> vb = make<VertexBuffer>();
    vb->loadData(PrimitiveVector<float>{1, 2, 3});
    vb->syncResource();
    EXPECT_TRUE(vb->isDirty());
    load();
    sync(u.get());
    vb->syncResource();
    EXPECT_EQ(readBack(*u->getHandle()), floatBytes(4, 2));
    EXPECT_EQ(readBack(*vb->getHandle()), floatBytes(3, 1));
}

TEST_P(GlBuffersUnloaded, ThreadWithoutContextOnlyRecords) {
    load();
    SharePtr<UniformBuffer> u;
    SharePtr<VertexBuffer> vb;
    std::thread loader([&] {
        QuorerSetter current(m_quorer);
        u = make<UniformBuffer>();
        u->resize(32);
        u->loadStructData(floats(4, 6));
        vb = make<VertexBuffer>();
        vb->loadData(PrimitiveVector<float>{4, 5});
        vb->syncResource();
        EXPECT_EQ(*u->getHandle(), nullptr) << "no handle made off the render thread";
    });
    loader.join();
    EXPECT_EQ(deviceCounts().threads.size(), 0u) << "the loader made no device call";
    EXPECT_EQ(calls("createBuffer"), 0);
    EXPECT_NE(*u->getHandle(), nullptr);
    vb->syncResource();
    EXPECT_EQ(readBack(*u->getHandle()).substr(0, 16), floatBytes(4, 6));
    EXPECT_EQ(u->getSize(), multi() ? 16 : 32);
    EXPECT_EQ(readBack(*vb->getHandle()), floatBytes(2, 4));
    EXPECT_EQ(deviceCounts().threads.count(std::this_thread::get_id()), 1u);
    EXPECT_EQ(deviceCounts().threads.size(), 1u);

    // Its device buffer dies on the loader: destroyed at the next render-thread sync.
    std::thread killer([&] {
        QuorerSetter current(m_quorer);
        vb = nullptr;
    });
    killer.join();
    EXPECT_EQ(calls("destroyBuffer"), 0);
    SharePtr<Scene> scene(create_scene());
    scene->onRender();
    EXPECT_EQ(calls("destroyBuffer"), 1);
    EXPECT_EQ(deviceCounts().threads.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlBuffersUnloaded, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

}  // namespace
}  // namespace calv_testing

namespace calv_testing {
namespace {

const char* kUvVertex =
    "attribute vec3 aPos;\nattribute vec2 aUV;\nvarying vec2 vUV;\n"
    "void main() { vUV = aUV; gl_Position = vec4(aPos, 1.0); }\n";
const char* kUvFragment =
    "precision mediump float;\nvarying vec2 vUV;\nvoid main() { gl_FragColor = vec4(vUV, 0.0, 1.0); }\n";

// Draws the geometry with the program into a size² RGBA target cleared to
// black and reads the target back (rows bottom-up).
std::vector<unsigned char> drawGeometry(RendererDevice* device, const GeometryDesc& geometry, const char* vertexShader,
                                        const char* fragmentShader, const VertexAttribMapWrap& names, int size) {
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = size;
    const DeviceTexture color = device->createTexture(&info);
    AttachmentDesc colorDesc;
    colorDesc.texture = color;
    RenderTargetDesc desc;
    desc.colorCount = 1;
    desc.colors = &colorDesc;
    handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
    ShaderDesc v;
    v.stage = LTGShaderType::VERTEX;
    v.data = vertexShader;
    v.size = int(std::strlen(vertexShader));
    ShaderDesc f;
    f.stage = LTGShaderType::FRAGMENT;
    f.data = fragmentShader;
    f.size = int(std::strlen(fragmentShader));
    handle_RenderPipeline_t* pipeline = device->createPipeline({v, f}, names);
    handle_RenderEntity_t* entity =
        device->createEntity(&geometry, pipeline, SharePtr<PipelineRenderState>(new PipelineRenderState()), "draw");
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, false);
    framebuffer_clear_value black;
    black.r = black.g = black.b = black.a = 0.0f;
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &black;
    device->beginRender(framebuffer, &clear, sequence);
    device->draw(entity, sequence);
    device->endRender(sequence);
    device->endSequence(sequence);
    device->submit(sequence);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(color.wrapper()->getId()), 0);
    std::vector<unsigned char> pixels(size_t(size * size * 4));
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    device->destroySequence(sequence);
    device->destroyEntity(entity);
    device->destroyPipeline(pipeline);
    device->destroyFramebuffer(framebuffer);
    device->destroyTexture(color);
    return pixels;
}

// A rectangle mesh drawn through a device entity: the texture coordinates
// as colours inside the rectangle, clear black outside, against a CPU
// reference of the same interpolation.
TEST_P(GlBuffers, RectangleMeshDrawnThroughADeviceEntityMatchesTheReference) {
    constexpr int kSize = 16;
    SharePtr<Rectangle> r(lustrin_create_object<Rectangle>());
    r->setRect(Vector4f(-0.5f, -0.5f, 0.5f, 0.5f));
    SharePtr<MeshRectangle> mesh(lustrin_create_object<MeshRectangle>());
    mesh->setGeometry(r.get());
    mesh->updateMesh();
    const GeometryDesc& geometry = mesh->getSubMesh(0)->getRenderMesh();
    ASSERT_NE(geometry.indexBuffer, nullptr);
    ASSERT_EQ(geometry.buffers.size(), 1u);
    ASSERT_NE(geometry.buffers[0].buffer, nullptr);
    EXPECT_FALSE(mesh->getSubMesh(0)->isRenderMeshDirty());

    RendererDevice* device = m_quorer->getRendererDevice();
    ASSERT_NE(device, nullptr);
    VertexAttribMapWrap names;
    names.setAttribType("aPos", LTGVertexAttribType::POSITION);
    names.setAttribType("aUV", LTGVertexAttribType::TEXCOORD0);
    const std::vector<unsigned char> pixels = drawGeometry(device, geometry, kUvVertex, kUvFragment, names, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float nx = (x + 0.5f) / (kSize / 2) - 1;
            const float ny = (y + 0.5f) / (kSize / 2) - 1;
            const bool inside = nx > -0.5f && nx < 0.5f && ny > -0.5f && ny < 0.5f;
            const unsigned char* p = &pixels[size_t(y * kSize + x) * 4];
            const int want[4] = {inside ? int((nx + 0.5f) * 255 + 0.5f) : 0, inside ? int((ny + 0.5f) * 255 + 0.5f) : 0,
                                 0, inside ? 255 : 0};
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(p[c], want[c], 2) << "pixel " << x << "," << y << " channel " << c;
        }
}

}  // namespace
}  // namespace calv_testing

// ---------------------------------------------------------------- texture base on GL

namespace calv_testing {
namespace {

GLint texParam(DeviceTexture t, GLenum name) {
    GLint v = -1;
    glBindTexture(GL_TEXTURE_2D, GLuint(t.wrapper()->getId()));
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

class GlTextureBase : public GlBuffers {
protected:
    void SetUp() override {
        Quorer::setModuleHooks(QuorerModule::TextureManager, TextureManager::hooks());
        GlBuffers::SetUp();
    }
    // A texture over a 4x4 RGBA8 device texture holding rows 0..3 of `rows`.
    SharePtr<Texture> makeTexture(const unsigned char* pixels) {
        SharePtr<Texture> t(lustrin_create_object<Texture>());
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 4;
        const void* levels[1] = {pixels};
        info.levels = pixels ? levels : nullptr;
        RendererDevice* device = m_quorer->getRendererDevice();
        const DeviceTexture h = device->createTexture(&info);
        // GL starts from the texture's own sampler settings.
        device->setTextureWrapMode(h, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP);
        device->setTextureFilterMode(h, LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGFilterMipmapMode::NONE);
        t->setHandle(h);
        t->setWidth(4);
        t->setHeight(4);
        return t;
    }
    void syncTextures() {
        if (TextureManager* m = TextureManager::of(m_quorer)) m->syncResource(nullptr);
    }
};

TEST_P(GlTextureBase, SamplerChangesReachGLAtOnceOrAtSyncAndWrapRNever) {
    SharePtr<Texture> t = makeTexture(nullptr);
    const DeviceTexture h = t->getHandle();
    t->setWrapMode_S(LTGWrapMode::REPEAT);
    t->setFilterMin(LTGFilterMode::NEAREST);
    t->setWrapMode_R(LTGWrapMode::REPEAT);
    const GLint before = multi() ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    EXPECT_EQ(texParam(h, GL_TEXTURE_WRAP_S), before);
    EXPECT_EQ(texParam(h, GL_TEXTURE_MIN_FILTER), multi() ? GL_LINEAR : GL_NEAREST);
    EXPECT_EQ(t->hasPendingSampler(), multi());
    syncTextures();
    EXPECT_EQ(texParam(h, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParam(h, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParam(h, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE) << "wrap R is never handed to the device";
    EXPECT_FALSE(t->hasPendingSampler());
}

TEST_P(GlTextureBase, SamplerChangesOnAThreadWithoutContextWaitForTheRenderThread) {
    SharePtr<Texture> t = makeTexture(nullptr);
    const DeviceTexture h = t->getHandle();
    {
        std::lock_guard<std::mutex> guard(deviceCounts().lock);
        deviceCounts().threads.clear();
    }
    std::thread loader([&] {
        QuorerSetter current(m_quorer);
        t->setFilterMag(LTGFilterMode::NEAREST);
        t->setWrapMode_T(LTGWrapMode::Mirror);
    });
    loader.join();
    EXPECT_EQ(deviceCounts().threads.count(loader.get_id()), 0u);
    EXPECT_EQ(texParam(h, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_TRUE(t->hasPendingSampler());
    t->getHandle();
    EXPECT_EQ(texParam(h, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(texParam(h, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_FALSE(t->hasPendingSampler());
}

TEST_P(GlTextureBase, GetImageReadsThePatternBackWithRowsReversed) {
    unsigned char pixels[4 * 4 * 4];
    for (int i = 0; i < 64; ++i) pixels[i] = (unsigned char)(i * 3 + 1);
    SharePtr<Texture> t = makeTexture(pixels);
    SharePtr<Image> image(t->getImage());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 4);
    const unsigned char* got = static_cast<const unsigned char*>(image->getData());
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(std::memcmp(got + row * 16, pixels + (3 - row) * 16, 16), 0) << "row " << row;
    t->setInternalFormat(LTGInternalFormat::RGB8);
    EXPECT_EQ(t->getImage(), nullptr);
}

TEST_P(GlTextureBase, ReleasingDestroysOnlyNormalTextures) {
    SharePtr<Texture> normal = makeTexture(nullptr);
    SharePtr<Texture> builtin = makeTexture(nullptr);
    const DeviceTexture kept = builtin->getHandle();
    builtin->setBuiltInTextureType(LTGBuiltInTextureType::INPUT0);
    normal->releaseHandles();
    builtin->releaseHandles();
    EXPECT_EQ(calls("destroyTexture"), 1);
    EXPECT_TRUE(builtin->getHandle().isNull());
    m_quorer->getRendererDevice()->destroyTexture(kept);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlTextureBase, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

}  // namespace
}  // namespace calv_testing

// ---------------------------------------------------------------- 2D textures on GL

namespace calv_testing {
namespace {

SharePtr<Image> rgbaImage(int w, int h, int seed) {
    SharePtr<Image> image(lustrin_create_object<Image>());
    std::vector<unsigned char> bytes(size_t(w * h * 4));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 7 + seed);
    image->load(bytes.data(), w, h, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm);
    return image;
}

class GlTexture2D : public GlTextureBase {};

TEST_P(GlTexture2D, StoragePicksSizeFormatAndMipChain) {
    SharePtr<Texture2D> t(lustrin_create_object<Texture2D>());
    SharePtr<Image> image(new Image(256, 128, LTGPixelFormat::RGB8Unorm, 1, LTGDataType::U8norm, false));
    t->storage(image.get());
    EXPECT_EQ(t->getWidth(), 256);
    EXPECT_EQ(t->getHeight(), 128);
    EXPECT_EQ(t->getInternalFormat(), LTGInternalFormat::RGB8);
    EXPECT_EQ(t->getFullMipCount(), 9);
    EXPECT_EQ(t->getMipMapLevelCount(), 1);
    t->getHandle();
    EXPECT_FALSE(t->isDirty());
    t->setEnableMipmap(true);
    EXPECT_EQ(t->getMipMapLevelCount(), 9);
    EXPECT_TRUE(t->isDirty()) << "a new mip count recreates";
    EXPECT_FALSE(t->shouldAutoGenerateMipmap()) << "the image was dropped after upload";
    t->setReadable(true);
    t->storage(image.get());
    EXPECT_TRUE(t->shouldAutoGenerateMipmap());
    t->setEnableMipmap(false);
    t->setFilterMipmap(LTGFilterMipmapMode::LINEAR);
    EXPECT_TRUE(t->shouldAutoGenerateMipmap()) << "a mipmap filter alone asks for generation";
}

TEST_P(GlTexture2D, UploadedPatternReadsBackFlippedAndTheImageIsDropped) {
    SharePtr<Texture2D> t(lustrin_create_object<Texture2D>());
    SharePtr<Image> image = rgbaImage(4, 4, 3);
    std::vector<unsigned char> pixels(static_cast<const unsigned char*>(image->getData()),
                                      static_cast<const unsigned char*>(image->getData()) + 64);
    t->storage(image.get());
    image = nullptr;
    if (multi()) {
        syncTextures();
    } else {
        t->syncResource();
    }
    EXPECT_FALSE(t->getHandle().isNull());
    EXPECT_EQ(t->getSourceImage(), nullptr) << "not readable: dropped after upload";
    EXPECT_FALSE(t->isEmpty());
    SharePtr<Image> back(t->getImage());
    ASSERT_NE(back, nullptr);
    const unsigned char* got = static_cast<const unsigned char*>(back->getData());
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(std::memcmp(got + row * 16, pixels.data() + (3 - row) * 16, 16), 0) << "row " << row;
    EngineLogCapture log;
    EXPECT_EQ(t->getPixel(0, 0), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(log.count("is not readable for getPixel"), 1);
    // A new image of the same size updates in place.
    t->storage(rgbaImage(4, 4, 9).get());
    t->getHandle();
    EXPECT_EQ(calls("createTexture"), 1);
}

TEST_P(GlTexture2D, ReadableTexturesClampPixelReads) {
    SharePtr<Texture2D> t(lustrin_create_object<Texture2D>());
    t->setReadable(true);
    SharePtr<Image> image = rgbaImage(4, 4, 1);
    t->storage(image.get());
    t->getHandle();
    ASSERT_NE(t->getSourceImage(), nullptr);
    const unsigned char* texel = static_cast<const unsigned char*>(image->getDataBy(0, 3, 0));
    EXPECT_EQ(t->getPixel(-5, 1000), raw2Pixel(texel, LTGPixelFormat::RGBA8Unorm));
}

TEST_P(GlTexture2D, MipmapDataFillsTheGivenLevelsOnly) {
    SharePtr<Texture2D> t(lustrin_create_object<Texture2D>());
    t->setReadable(true);
    t->storage(rgbaImage(16, 16, 0).get());
    t->setEnableMipmap(true);
    ASSERT_EQ(t->getMipMapLevelCount(), 5);
    Vector level0, level1;
    for (int i = 0; i < 256; ++i) level0.pushBack(Variant(Vector4f(1, 0, 0, 1)));
    for (int i = 0; i < 64; ++i) level1.pushBack(Variant(Vector4f(0, 1, 0, 1)));
    ASSERT_TRUE(t->setMipmapData(std::vector<Vector>{level0, level1}));
    Image* image = t->getSourceImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getMipmapLevels().size(), 5u);
    EXPECT_EQ(image->getDataSizeOfMipmap(0), 16u * 16u * 4u);
    EXPECT_EQ(image->getDataSizeOfMipmap(1), 8u * 8u * 4u);
    EXPECT_EQ(image->getDataSizeOfMipmap(2), 0u);
    EXPECT_EQ(static_cast<const unsigned char*>(image->getData(1))[1], 255);
    EXPECT_FALSE(t->getHandle().isNull());
}

TEST_P(GlTexture2D, BuiltinTexturesAreNeverUploaded) {
    SharePtr<Texture2D> t(lustrin_create_object<Texture2D>());
    t->setBuiltInTextureType(LTGBuiltInTextureType::INPUT0);
    t->storage(rgbaImage(4, 4, 0).get());
    EXPECT_TRUE(t->getHandle().isNull());
    EXPECT_EQ(calls("createTexture"), 0);
}

TEST_P(GlTexture2D, WorkOnAThreadWithoutContextIsDoneAtTheNextRenderThreadSync) {
    SharePtr<Texture2D> t;
    {
        std::lock_guard<std::mutex> guard(deviceCounts().lock);
        deviceCounts().threads.clear();
    }
    std::thread loader([&] {
        QuorerSetter current(m_quorer);
        t = lustrin_create_object<Texture2D>();
        t->storage(rgbaImage(8, 8, 5).get());
        t->setEnableMipmap(true);
        t->setFilterMin(LTGFilterMode::NEAREST);
        t->setWrapMode_S(LTGWrapMode::REPEAT);
        EXPECT_TRUE(t->getHandle().isNull()) << "no handle made off the render thread";
    });
    loader.join();
    EXPECT_EQ(deviceCounts().threads.size(), 0u) << "no device call on the loader";
    EXPECT_NE(t->getSourceImage(), nullptr) << "the image waits for the upload";
    if (multi()) {
        syncTextures();
    } else {
        t->syncResource();
    }
    const DeviceTexture h = t->getHandle();
    ASSERT_FALSE(h.isNull());
    EXPECT_EQ(texParam(h, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParam(h, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(t->getMipMapLevelCount(), 4);
    EXPECT_EQ(deviceCounts().threads.size(), 1u);

    // Its device texture dies on the loader: destroyed at the next render-thread sync.
    std::thread killer([&] {
        QuorerSetter current(m_quorer);
        t = nullptr;
    });
    killer.join();
    EXPECT_EQ(calls("destroyTexture"), 0);
    syncTextures();
    EXPECT_EQ(calls("destroyTexture"), 1);
    EXPECT_EQ(deviceCounts().threads.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlTexture2D, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

TEST_P(GlBuffersUnloaded, TextureSyncedBeforeADeviceIsUploadedAfterOnLoad) {
    SharePtr<Texture2D> t(lustrin_create_object<Texture2D>());
    t->storage(rgbaImage(4, 4, 2).get());
    t->syncResource();
    EXPECT_TRUE(t->needsUpload());
    EXPECT_NE(t->getSourceImage(), nullptr);
    load();
    EXPECT_FALSE(t->getHandle().isNull());
    EXPECT_FALSE(t->needsUpload());
}

}  // namespace
}  // namespace calv_testing

// ---------------------------------------------------------------- arrays and cubes on GL

namespace calv_testing {
namespace {

SharePtr<Image> solidImage(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    SharePtr<Image> image(lustrin_create_object<Image>());
    std::vector<unsigned char> bytes(size_t(w * h * 4));
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = r;
        bytes[i + 1] = g;
        bytes[i + 2] = b;
        bytes[i + 3] = 255;
    }
    image->load(bytes.data(), w, h, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm);
    return image;
}

// The first texel of one face of a cube texture, read through a framebuffer.
std::vector<unsigned char> cubeTexel(DeviceTexture t, int face) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                           GLuint(t.wrapper()->getId()), 0);
    std::vector<unsigned char> px(4, 7);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return px;
}

class GlTextureKinds : public GlTextureBase {};

TEST_P(GlTextureKinds, ArrayForwardsToTheElementAtItsIndex) {
    SharePtr<Texture2DArray> array(lustrin_create_object<Texture2DArray>());
    EngineLogCapture log;
    EXPECT_EQ(array->getWidth(), 0);
    EXPECT_TRUE(array->getHandle().isNull());
    EXPECT_EQ(array->getMipMapLevelCount(), 1);
    EXPECT_GE(log.count("outside a list of 0"), 1);
    SharePtr<Texture2D> a(lustrin_create_object<Texture2D>());
    SharePtr<Texture2D> b(lustrin_create_object<Texture2D>());
    a->storage(solidImage(2, 2, 1, 2, 3).get());
    b->storage(solidImage(8, 4, 1, 2, 3).get());
    Vector list;
    list.pushBack(Variant(static_cast<Object*>(a.get())));
    list.pushBack(Variant(static_cast<Object*>(b.get())));
    list.pushBack(Variant(3));
    array->setTextures(list);
    array->setTextureIndex(1);
    EXPECT_EQ(array->getWidth(), 8);
    EXPECT_EQ(array->getHeight(), 4);
    EXPECT_EQ(array->getHandle(), b->getHandle());
    EXPECT_FALSE(array->getHandle().isNull());
    array->setTextureIndex(2);
    EXPECT_TRUE(array->getHandle().isNull());
    EXPECT_EQ(log.count("element 2 is not a texture"), 1);
    array->setTextureIndex(5);
    EXPECT_EQ(array->getWidth(), 0);
    if (multi()) {
        syncTextures();
        EXPECT_FALSE(TextureManager::of(m_quorer)->isTracked(array.get())) << "arrays never arrive";
        EXPECT_TRUE(TextureManager::of(m_quorer)->isTracked(a.get()));
    }
}

TEST_P(GlTextureKinds, CubeFacesReachTheirFacesAndMissingOnesStayZero) {
    SharePtr<TextureCube> cube(lustrin_create_object<TextureCube>());
    const unsigned char colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255},
                                         {255, 0, 255}};
    for (int f : {0, 1, 3}) cube->setImage(LTGCubeMapTexType(f), solidImage(4, 4, colours[f][0], colours[f][1],
                                                                            colours[f][2]).get());
    EXPECT_EQ(cube->getTextureTotalMemory(), 2 * 64) << "counted up to the first missing face";
    // A face of another size is not copied into the staging buffer.
    EngineLogCapture log;
    SharePtr<Image> small = solidImage(2, 2, 9, 9, 9);
    cube->setImage(LTGCubeMapTexType::POSITIVE_Z, small.get());
    EXPECT_EQ(cube->getWidth(), 2);
    cube->setWidth(4);
    cube->setHeight(4);
    const DeviceTexture h = cube->getHandle();
    ASSERT_FALSE(h.isNull());
    EXPECT_EQ(log.count("differs in size"), 1);
    EXPECT_EQ(cube->getFaceImage(LTGCubeMapTexType::POSITIVE_X), nullptr) << "faces are dropped after upload";
    for (int f = 0; f < 6; ++f) {
        const bool given = f == 0 || f == 1 || f == 3;
        const std::vector<unsigned char> want = given ? std::vector<unsigned char>{colours[f][0], colours[f][1],
                                                                                 colours[f][2], 255}
                                                      : std::vector<unsigned char>{0, 0, 0, 0};
        EXPECT_EQ(cubeTexel(h, f), want) << "face " << f;
    }
    // A later face updates only that face.
    cube->setImage(LTGCubeMapTexType::NEGATIVE_Z, solidImage(4, 4, 10, 20, 30).get());
    cube->getHandle();
    EXPECT_EQ(cubeTexel(h, 5), (std::vector<unsigned char>{10, 20, 30, 255}));
    EXPECT_EQ(calls("createTexture"), 1);
}

TEST_P(GlTextureKinds, CubeGeneratesMipmapsOnlyWhenEnabledAndAssertsOnAMissingFirstFace) {
    SharePtr<TextureCube> cube(lustrin_create_object<TextureCube>());
    cube->setImage(LTGCubeMapTexType::POSITIVE_X, solidImage(4, 4, 1, 1, 1).get());
    cube->setFilterMipmap(LTGFilterMipmapMode::LINEAR);
    EXPECT_FALSE(cube->shouldAutoGenerateMipmap()) << "the mipmap filter alone does not";
    cube->setEnableMipmap(true);
    EXPECT_TRUE(cube->shouldAutoGenerateMipmap());
    EngineLogCapture log;
    Image* none[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    cube->setAllImages(none);
    EXPECT_EQ(log.count("LEAssert failed:image"), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlTextureKinds, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

}  // namespace
}  // namespace calv_testing

// ---------------------------------------------------------------- providers and volumes

namespace calv_testing {
namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), size_t(size));
}

class GlProviders : public GlTextureBase {
protected:
    void SetUp() override {
        GlTextureBase::SetUp();
        char dir[] = "/tmp/calv_providers_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_quorer->getAssetManager()->setRootDir(m_dir);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + m_dir + "'";
        (void)std::system(cmd.c_str());
        GlTextureBase::TearDown();
    }
    // A w x h RGBA picture whose pixel (x, y) is (x, y, x + y, 255) (low bytes).
    std::vector<unsigned char> writePng(const std::string& name, int w, int h) {
        std::vector<unsigned char> rgba(size_t(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &rgba[size_t(y * w + x) * 4];
                p[0] = (unsigned char)x;
                p[1] = (unsigned char)y;
                p[2] = (unsigned char)(x * 3 + y * 5);
                p[3] = 255;
            }
        std::string out;
        stbi_write_png_to_func(appendBytes, &out, w, h, 4, rgba.data(), w * 4);
        FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
        return rgba;
    }
    std::string m_dir;
};

TEST_P(GlProviders, CrossCutsSixFacesPixelExact) {
    const std::vector<unsigned char> src = writePng("cross.png", 400, 300);
    SharePtr<TextureCube> cube(lustrin_create_object<TextureCube>());
    SharePtr<CubeCrossImageProvider> provider(lustrin_create_object<CubeCrossImageProvider>());
    provider->setImageUri("cross.png");
    cube->setImageProvider(provider.get());
    cube->onLoadEnd();
    Image* py = cube->getFaceImage(LTGCubeMapTexType::POSITIVE_Y);
    ASSERT_NE(py, nullptr);
    for (int f = 0; f < 6; ++f) {
        Image* face = cube->getFaceImage(LTGCubeMapTexType(f));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->getWidth(), 100);
        EXPECT_EQ(face->getHeight(), 100);
    }
    const auto* got = static_cast<const unsigned char*>(py->getData());
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(std::memcmp(got + y * 400, &src[size_t(y * 400 + 100) * 4], 400), 0) << "row " << y;
    const DeviceTexture h = cube->getHandle();
    ASSERT_FALSE(h.isNull());
    // POSITIVE_Z is the cell at (100, 100).
    EXPECT_EQ(cubeTexel(h, 4), (std::vector<unsigned char>{100, 100, (unsigned char)(100 * 3 + 100 * 5), 255}));
}

TEST_P(GlProviders, NarrowCrossAndMissingFaceFilesLeaveTheCubeUnchanged) {
    writePng("narrow.png", 3, 3);
    writePng("face.png", 4, 4);
    SharePtr<TextureCube> cube(lustrin_create_object<TextureCube>());
    SharePtr<CubeCrossImageProvider> cross(lustrin_create_object<CubeCrossImageProvider>());
    cross->setImageUri("narrow.png");
    EngineLogCapture log;
    cross->load(cube.get());
    EXPECT_EQ(log.count("needs 4 x 3 cells"), 1);
    EXPECT_EQ(cube->getFaceImage(LTGCubeMapTexType::POSITIVE_X), nullptr);

    SharePtr<CubeImageProvider> faces(lustrin_create_object<CubeImageProvider>());
    for (int f = 0; f < 6; ++f) faces->setImageUri(f, f == 3 ? "missing.png" : "face.png");
    faces->load(cube.get());
    EXPECT_EQ(log.count("Failed to load missing.png for cubemap"), 1);
    EXPECT_EQ(cube->getFaceImage(LTGCubeMapTexType::POSITIVE_X), nullptr) << "nothing stored";
    faces->setImageUri(3, "face.png");
    faces->load(cube.get());
    EXPECT_NE(cube->getFaceImage(LTGCubeMapTexType::NEGATIVE_Y), nullptr);
    EXPECT_EQ(cube->getDirtyFaces(), 0x3F);
    // Escaping the package is refused like a missing file.
    faces->setImageUri(0, "../outside.png");
    faces->load(cube.get());
    EXPECT_EQ(log.count("Failed to load ../outside.png"), 1);
}

// An independent double-precision reference of the panorama mapping.
unsigned char panoramaReference(const std::vector<unsigned char>& p, int W, int H, int face, int g, int r, int n, int c) {
    const double e = 2.0 * g / n, i = 2.0 * r / n;
    const double dirs[6][3] = {{1 - e, 1, 1 - i}, {e - 1, -1, 1 - i}, {i - 1, e - 1, 1},
                               {1 - i, e - 1, -1}, {1, e - 1, 1 - i}, {-1, 1 - e, 1 - i}};
    const double X = dirs[face][0], Y = dirs[face][1], Z = dirs[face][2];
    const double u = W / 2.0 * (M_PI + std::atan2(Y, X)) / M_PI;
    const double v = W / 2.0 * (M_PI / 2 - std::atan2(Z, std::sqrt(X * X + Y * Y))) / M_PI;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    auto px = [&](int x, int y) {
        x = ((x % W) + W) % W;
        y = std::min(std::max(y, 0), H - 1);
        return double(p[size_t(y * W + x) * 4 + size_t(c)]);
    };
    const double value = px(x0, y0) * (1 - fx) * (1 - fy) + px(x0 + 1, y0) * fx * (1 - fy) +
                         px(x0, y0 + 1) * (1 - fx) * fy + px(x0 + 1, y0 + 1) * fx * fy;
    return (unsigned char)std::lround(value);
}

TEST_P(GlProviders, PanoramaFacesFollowTheLatLongMapping) {
    const std::vector<unsigned char> src = writePng("pano.png", 64, 32);
    SharePtr<TextureCube> cube(lustrin_create_object<TextureCube>());
    SharePtr<LatLongImageProvider> provider(lustrin_create_object<LatLongImageProvider>());
    provider->setImageUri("pano.png");
    provider->load(cube.get());
    for (int f = 0; f < 6; ++f) {
        Image* face = cube->getFaceImage(LTGCubeMapTexType(f));
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(face->getWidth(), 16);
        const auto* got = static_cast<const unsigned char*>(face->getData());
        for (int r = 0; r < 16; ++r)
            for (int g = 0; g < 16; ++g)
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(got[size_t(r * 16 + g) * 4 + size_t(c)], panoramaReference(src, 64, 32, f, g, r, 16, c),
                                1)
                        << "face " << f << " pixel " << g << "," << r << " channel " << c;
    }
    EXPECT_FALSE(cube->getHandle().isNull());
}

TEST_P(GlProviders, FlipbookTilesBecomeSlicesRowByRow) {
    writePng("sheet.png", 100, 40);
    SharePtr<Texture3D> volume(lustrin_create_object<Texture3D>());
    SharePtr<FlipbookProvider> flip(lustrin_create_object<FlipbookProvider>());
    flip->setImageUri("sheet.png");
    flip->setRows(1);
    flip->setCols(3);
    volume->setTex3DProvider(flip.get());
    volume->onLoadEnd();
    EXPECT_EQ(volume->getWidth(), 33) << "the rightmost sheet column is not used";
    EXPECT_EQ(volume->getDepth(), 3);
    flip->setRows(2);
    flip->setCols(4);
    flip->load(volume.get());
    EXPECT_EQ(volume->getWidth(), 25);
    EXPECT_EQ(volume->getHeight(), 20);
    EXPECT_EQ(volume->getDepth(), 8);
    // Slice 5 is the tile at row 1, column 1: its first texel is sheet pixel (25, 20).
    EXPECT_EQ(volume->getPixel(0, 0, 5), raw2Pixel(std::vector<unsigned char>{25, 20, 175, 255}.data(),
                                                    LTGPixelFormat::RGBA8Unorm));
    EngineLogCapture log;
    flip->setCols(0);
    flip->load(volume.get());
    EXPECT_EQ(log.count("both must be at least 1"), 1);
    EXPECT_EQ(volume->getDepth(), 8);
}

TEST_P(GlProviders, VolumesClampReadsUploadOnceAndKeepHalfFloatFormats) {
    {
        // 2 x 2 x 2 cells of one component.
        std::string vf = {'V', 'F', '_', 'S', 2, 0, 2, 0, 2, 0};
        for (int i = 0; i < 8; ++i) {
            const float f = 1.0f;
            vf.append(reinterpret_cast<const char*>(&f), 4);
        }
        FILE* f = std::fopen((m_dir + "/fog.vf").c_str(), "wb");
        std::fwrite(vf.data(), 1, vf.size(), f);
        std::fclose(f);
    }
    SharePtr<Texture3D> fog(lustrin_create_object<Texture3D>());
    SharePtr<VFProvider> vf(lustrin_create_object<VFProvider>());
    vf->setImageUri("fog.vf");
    vf->load(fog.get());
    EXPECT_EQ(int(fog->getInternalFormat()), 20);
    EXPECT_FALSE(fog->getHandle().isNull());

    SharePtr<Texture3D> t(lustrin_create_object<Texture3D>());
    t->setWidth(2);
    t->setHeight(2);
    t->setDepth(2);
    EngineLogCapture log;
    t->setPixels(Vector());
    EXPECT_EQ(log.count("setPixels needs 8 colours"), 1);
    Vector colours;
    for (int i = 0; i < 8; ++i) colours.pushBack(Variant(Vector4f(i / 255.f, 0, 0, 1)));
    t->setPixels(colours);
    EXPECT_EQ(t->getPixel(-3, 0, 0).x, 0.f);
    EXPECT_FLOAT_EQ(t->getPixel(9, 9, 9).x, 7 / 255.f);
    EXPECT_FALSE(t->getHandle().isNull());
    EXPECT_EQ(t->getPixel(0, 0, 0), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(log.count("is not readable for getPixel"), 1);
}

// Atlas textures load through the package's asset manager: once per
// request of a reload, paths confined to the package; a cube atlas whose
// third face fails asks again next time and succeeds once the face exists.
TEST_P(GlProviders, AtlasesLoadOnceAndCubesRetryAFailedFace) {
    AssetManager* assets = m_quorer->getAssetManager();
    writePng("atlas.png", 4, 2);
    SharePtr<ImageAtlas> atlas(lustrin_create_object<ImageAtlas>());
    atlas->setUri("atlas.png");
    Texture* first = atlas->getOrLoadTexture(assets);
    ASSERT_NE(dynamic_cast<Texture2D*>(first), nullptr);
    EXPECT_EQ(first->getWidth(), 4);
    EXPECT_EQ(atlas->getOrLoadTexture(assets), first) << "not loaded again";
    atlas->setUri("../outside.png");
    EXPECT_EQ(atlas->getOrLoadTexture(assets), nullptr) << "a path leaving the package is refused";

    SharePtr<ImageCubeAtlas> cube(lustrin_create_object<ImageCubeAtlas>());
    Vector uris;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "face" + std::to_string(i) + ".png";
        if (i != 2) writePng(name, 2, 2);
        uris.pushBack(Variant(name));
    }
    cube->setUris(uris);
    EXPECT_EQ(cube->getOrLoadTexture(assets), nullptr);
    EXPECT_TRUE(cube->needsLoad());
    writePng("face2.png", 2, 2);
    auto* loaded = dynamic_cast<TextureCube*>(cube->getOrLoadTexture(assets));
    ASSERT_NE(loaded, nullptr);
    for (int f = 0; f < 6; ++f) EXPECT_NE(loaded->getFaceImage(LTGCubeMapTexType(f)), nullptr) << f;
    cube->releaseTexture();
    EXPECT_EQ(cube->getOrLoadTexture(assets), nullptr) << "a released cube stays empty until reset";
    cube->clearTexture();
    EXPECT_NE(cube->getOrLoadTexture(assets), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlProviders, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

}  // namespace
}  // namespace calv_testing

// ---------------------------------------------------------------- sampled by shaders

namespace calv_testing {
namespace {

const char* kSampleVertex = "#version 300 es\nin vec3 aPos;\nvoid main() { gl_Position = vec4(aPos, 1.0); }\n";
// Pixel i of the row samples the cube along axis i (+x, -x, +y, -y, +z, -z)
// and the volume at the centre of slice i.
const char* kSampleFragment =
    "#version 300 es\nprecision highp float;\nuniform highp samplerCube cube;\nuniform highp sampler3D vol;\n"
    "uniform float useVolume;\nout vec4 o;\n"
    "void main() {\n"
    "  int i = int(gl_FragCoord.x);\n"
    "  vec3 d = vec3(1.0, 0.0, 0.0);\n"
    "  if (i == 1) d = vec3(-1.0, 0.0, 0.0);\n"
    "  if (i == 2) d = vec3(0.0, 1.0, 0.0);\n"
    "  if (i == 3) d = vec3(0.0, -1.0, 0.0);\n"
    "  if (i == 4) d = vec3(0.0, 0.0, 1.0);\n"
    "  if (i == 5) d = vec3(0.0, 0.0, -1.0);\n"
    "  vec4 v = texture(vol, vec3(0.25, 0.5, (float(i) + 0.5) / 8.0));\n"
    "  o = useVolume > 0.5 ? v : texture(cube, d);\n"
    "}\n";

class GlSampled : public GlProviders {
protected:
    // One 8 x 1 row drawn by the sampling shader with the two textures bound.
    std::vector<unsigned char> drawRow(DeviceTexture cube, DeviceTexture volume, bool useVolume) {
        RendererDevice* device = m_quorer->getRendererDevice();
        SharePtr<Rectangle> r(lustrin_create_object<Rectangle>());
        r->setRect(Vector4f(-1, -1, 1, 1));
        SharePtr<MeshRectangle> mesh(lustrin_create_object<MeshRectangle>());
        mesh->setGeometry(r.get());
        mesh->updateMesh();
        const GeometryDesc& geometry = mesh->getSubMesh(0)->getRenderMesh();
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = 8;
        info.height = 1;
        const DeviceTexture color = device->createTexture(&info);
        AttachmentDesc colorDesc;
        colorDesc.texture = color;
        RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &colorDesc;
        handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
        VertexAttribMapWrap names;
        names.setAttribType("aPos", LTGVertexAttribType::POSITION);
        ShaderDesc v;
        v.stage = LTGShaderType::VERTEX;
        v.data = kSampleVertex;
        v.size = int(std::strlen(kSampleVertex));
        ShaderDesc f;
        f.stage = LTGShaderType::FRAGMENT;
        f.data = kSampleFragment;
        f.size = int(std::strlen(kSampleFragment));
        handle_RenderPipeline_t* pipeline = device->createPipeline({v, f}, names);
        EXPECT_NE(pipeline, nullptr);
        handle_RenderEntity_t* entity =
            device->createEntity(&geometry, pipeline, SharePtr<PipelineRenderState>(new PipelineRenderState()), "s");
        const float flag = useVolume ? 1.0f : 0.0f;
        PropertiesByName props;
        props["cube"] = SharePtr<DeviceProperty>(new DeviceProperty("cube", SymbolType::TextureCube, 1, &cube, true));
        props["vol"] = SharePtr<DeviceProperty>(
            new DeviceProperty("vol", SymbolType(int(SymbolType::TextureFloat) + int(SymbolShape::Shape3D)), 1, &volume,
                               true));
        props["useVolume"] = SharePtr<DeviceProperty>(new DeviceProperty("useVolume", SymbolType::Float, 1, &flag, true));
        device->apply(entity, props);
        handle_DeviceSequence_t* sequence = device->createSequence();
        device->beginSequence(sequence, false);
        framebuffer_clear_value black;
        framebuffer_clear_info clear;
        clear.colorCount = 1;
        clear.colors = &black;
        device->beginRender(framebuffer, &clear, sequence);
        device->draw(entity, sequence);
        device->endRender(sequence);
        device->endSequence(sequence);
        device->submit(sequence);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(color.wrapper()->getId()), 0);
        std::vector<unsigned char> px(8 * 4);
        glReadPixels(0, 0, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        device->destroySequence(sequence);
        device->destroyEntity(entity);
        device->destroyPipeline(pipeline);
        device->destroyFramebuffer(framebuffer);
        device->destroyTexture(color);
        return px;
    }
};

TEST_P(GlSampled, AxisDirectionsSeeEachFaceAndSliceCentresEachTile) {
    SharePtr<TextureCube> cube(lustrin_create_object<TextureCube>());
    const unsigned char colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255},
                                         {255, 0, 255}};
    Image* faces[6];
    std::vector<SharePtr<Image>> keep;
    for (int f = 0; f < 6; ++f) {
        keep.push_back(solidImage(4, 4, colours[f][0], colours[f][1], colours[f][2]));
        faces[f] = keep.back().get();
    }
    cube->setAllImages(faces);
    writePng("tiles.png", 8, 2);
    SharePtr<Texture3D> volume(lustrin_create_object<Texture3D>());
    volume->setFilterMin(LTGFilterMode::NEAREST);
    volume->setFilterMag(LTGFilterMode::NEAREST);
    SharePtr<FlipbookProvider> flip(lustrin_create_object<FlipbookProvider>());
    flip->setImageUri("tiles.png");
    flip->setRows(2);
    flip->setCols(4);
    flip->load(volume.get());
    ASSERT_EQ(volume->getDepth(), 8);
    const DeviceTexture c = cube->getHandle();
    const DeviceTexture v = volume->getHandle();
    ASSERT_FALSE(c.isNull());
    ASSERT_FALSE(v.isNull());
    const std::vector<unsigned char> axes = drawRow(c, v, false);
    for (int f = 0; f < 6; ++f)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(axes[size_t(f) * 4 + size_t(ch)], colours[f][ch], 1) << "face " << f << " channel " << ch;
    const std::vector<unsigned char> slices = drawRow(c, v, true);
    for (int t = 0; t < 8; ++t) {
        const int x = 2 * (t % 4), y = t / 4;
        const unsigned char want[3] = {(unsigned char)x, (unsigned char)y, (unsigned char)(x * 3 + y * 5)};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(slices[size_t(t) * 4 + size_t(ch)], want[ch], 1) << "slice " << t << " channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GlSampled, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

}  // namespace
}  // namespace calv_testing

// ---------------------------------------------------------------- meshes on GL

#include "scene_engine/Runtime/Engine/2DModule/Sprite2DRenderer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/3DModule/SeqMesh.h"

namespace calv_testing {
namespace {

const char* kColorVertex =
    "attribute vec3 aPos;\nattribute vec4 aColor;\nvarying vec4 vColor;\n"
    "void main() { vColor = aColor; gl_Position = vec4(aPos, 1.0); }\n";
const char* kColorFragment =
    "precision mediump float;\nvarying vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";

const char* kUvVertexSprite =
    "attribute vec3 aPos;\nattribute vec2 aColor;\nvarying vec2 vUV;\n"
    "void main() { vUV = aColor; gl_Position = vec4(aPos, 1.0); }\n";

using VT = LTGVertexAttribType;

class GlMesh : public GlBuffers {
protected:
    // A POSITION + COLOR mesh (stride 28) of an axis-aligned quad from lo to
    // hi in clip space, one colour, two triangles.
    SharePtr<Mesh> quad(Vector3f lo, Vector3f hi, Vector4f color, bool clearAfterUpload = false) {
        SharePtr<Mesh> m = make<Mesh>();
        m->setClearAfterUpload(clearAfterUpload);
        std::vector<VT> l = {VT::POSITION, VT::COLOR};
        m->setVertexAttribDesc(Mesh::createVertexAttribLayout(l.data(), 2));
        writeQuad(m.get(), lo, hi, color);
        SharePtr<SubMesh> s = make<SubMesh>();
        s->setIndices16(PrimitiveVector<unsigned short>({0, 1, 2, 0, 2, 3}));
        m->addSubMesh(s);
        return m;
    }
    static void writeQuad(Mesh* m, Vector3f lo, Vector3f hi, Vector4f c) {
        const Vector3f corners[4] = {lo, Vector3f(hi.x, lo.y, lo.z), hi, Vector3f(lo.x, hi.y, lo.z)};
        PrimitiveVector<float> data;
        for (const Vector3f& p : corners)
            data.items().insert(data.items().end(), {p.x, p.y, p.z, c.x, c.y, c.z, c.w});
        m->setVertexData(data);
    }
    // Draws sub-mesh 0 into a kSize² RGBA target cleared to black and reads
    // it back; the shader reads "aPos" and a second attribute "aColor".
    std::vector<unsigned char> draw(Mesh* m, const char* vertexShader = kColorVertex,
                                    const char* fragmentShader = kColorFragment, VT second = VT::COLOR) {
        VertexAttribMapWrap names;
        names.setAttribType("aPos", VT::POSITION);
        names.setAttribType("aColor", second);
        return drawGeometry(m_quorer->getRendererDevice(), m->getSubMesh(0)->getRenderMesh(), vertexShader,
                            fragmentShader, names, kSize);
    }
    // The CPU reference: pixel centres inside [lo, hi] take the colour.
    static std::vector<unsigned char> reference(Vector3f lo, Vector3f hi, Vector4f c) {
        std::vector<unsigned char> out(kSize * kSize * 4, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float nx = (x + 0.5f) / (kSize / 2) - 1, ny = (y + 0.5f) / (kSize / 2) - 1;
                if (nx < lo.x || nx > hi.x || ny < lo.y || ny > hi.y) continue;
                for (int k = 0; k < 4; ++k) out[size_t(y * kSize + x) * 4 + size_t(k)] = (unsigned char)(c[k] * 255 + 0.5f);
            }
        return out;
    }
    static std::string bytes(const std::vector<float>& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
    }
    static constexpr int kSize = 16;
};

INSTANTIATE_TEST_SUITE_P(Modes, GlMesh, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

TEST_P(GlMesh, ColouredQuadMatchesTheCpuReferenceInBothStorageModes) {
    const Vector3f lo(-0.5f, -0.75f, 0), hi(0.5f, 0.25f, 0);
    const Vector4f c(1, 0.5f, 0, 1);
    SharePtr<Mesh> m = quad(lo, hi, c);
    EXPECT_EQ(m->getVertexBufferObject() != nullptr, multi());
    EXPECT_EQ(draw(m.get()), reference(lo, hi, c));
    EXPECT_EQ(m->getSubMesh(0)->getRenderMesh().label, std::string("lfgx: geometry"));
}

TEST_P(GlMesh, VertexBufferIsCreatedThenRenewedThenUpdated) {
    SharePtr<Mesh> m = quad(Vector3f(-1, -1, 0), Vector3f(1, 1, 0), Vector4f(1, 1, 1, 1));
    for (int round = 0; round < 3; ++round) {
        m->setVertexDirty();
        ASSERT_NE(m->getVBOHandle(), nullptr);
    }
    EXPECT_EQ(calls("createBuffer"), 1);
    EXPECT_EQ(calls("renewBuffer"), 1);
    EXPECT_EQ(calls("updateBuffer"), 1);
    EXPECT_EQ(readBack(m->getVBOHandle()), bytes(m->getVertexData().items())) << "both modes hold the same bytes";
}

TEST_P(GlMesh, RangeUploadsOnlyItsBytesAndAWholeWriteAfterItUploadsAll) {
    // Stride 36: POSITION, TEXCOORD0, COLOR; five vertices.
    SharePtr<Mesh> m = make<Mesh>();
    std::vector<VT> l = {VT::POSITION, VT::TEXCOORD0, VT::COLOR};
    m->setVertexAttribDesc(Mesh::createVertexAttribLayout(l.data(), 3));
    ASSERT_EQ(m->getVertexStride(), 36u);
    std::vector<float> first(45, 1.0f);
    m->setVertexData(PrimitiveVector<float>(first));
    m->getVBOHandle();
    m->setVertexDirty();
    m->getVBOHandle();  // renewed: the size is recorded from here on

    std::vector<float>& cpu = m->getWritableVertexData().items();
    for (float& f : cpu) f = 2.0f;
    m->setVertexRangeDirty(2, 3);
    m->getVBOHandle();
    std::vector<float> want(45, 1.0f);
    for (int i = 18; i < 45; ++i) want[size_t(i)] = 2.0f;  // bytes 72 to 179
    EXPECT_EQ(readBack(m->getVBOHandle()), bytes(want));

    // A range, then a same-size whole write: everything is uploaded.
    m->setVertexRangeDirty(0, 1);
    m->setVertexData(PrimitiveVector<float>(std::vector<float>(45, 3.0f)));
    m->getVBOHandle();
    EXPECT_EQ(readBack(m->getVBOHandle()), bytes(std::vector<float>(45, 3.0f)));
}

TEST_P(GlMesh, DescriptionsFollowIndicesInstancesAndDirtyMarks) {
    SharePtr<Mesh> m = quad(Vector3f(-1, -1, 0), Vector3f(1, 1, 0), Vector4f(1, 1, 1, 1));
    SubMesh* s = m->getSubMesh(0);

    // An empty index list makes no index buffer.
    SharePtr<SubMesh> empty = make<SubMesh>();
    m->addSubMesh(empty);
    const GeometryDesc& none = empty->getRenderMesh();
    EXPECT_EQ(none.indexBuffer, nullptr);
    EXPECT_EQ(none.indexCount, 0);
    EXPECT_EQ(calls("createBuffer"), 1) << "only the vertex buffer";

    // A clean description ignores a new count until something marks it.
    EXPECT_EQ(s->getRenderMesh().indexCount, 6);
    s->setIndicesCount(3);
    EXPECT_EQ(s->getRenderMesh().indexCount, 6);
    s->setRenderMeshDirty(true);
    EXPECT_EQ(s->getRenderMesh().indexCount, 3);

    // Instance count 2 binds the binding-1 descriptor to a second buffer.
    std::vector<VT> l = {VT::POSITION, VT::COLOR, VT::USER_DEFINE0};
    Vector layout = Mesh::createVertexAttribLayout(l.data(), 3);
    layout.get(2).cast<VertexAttribDesc>()->setBindingIndex(1);
    m->setVertexAttribDesc(layout);
    m->setInstanceDataStride(16);
    m->setInstanceData(PrimitiveVector<float>(std::vector<float>(8, 0.5f)));
    s->setInstanceCount(2);
    const GeometryDesc& inst = s->getRenderMesh();
    ASSERT_EQ(inst.buffers.size(), 2u);
    EXPECT_EQ(inst.buffers[1].stride, 16);
    EXPECT_NE(inst.buffers[1].buffer, nullptr);
    EXPECT_EQ(inst.attributes[2].binding, 1);
    EXPECT_EQ(inst.instanceCount, 2);
    s->setInstanceCount(0);
    EXPECT_EQ(s->getRenderMesh().buffers.size(), 1u);
    EXPECT_EQ(s->getRenderMesh().attributes[2].binding, 0);
}

TEST_P(GlMesh, ClearAfterUploadMeshRewrittenTwiceDrawsTheSame) {
    const Vector3f lo(-0.25f, -0.25f, 0), hi(0.75f, 0.5f, 0);
    const Vector4f c(0, 1, 0, 1);
    SharePtr<Mesh> m = quad(lo, hi, c, true);
    const std::vector<unsigned char> want = reference(lo, hi, c);
    EXPECT_EQ(draw(m.get()), want);
    EXPECT_EQ(m->getVertexCount(), 0) << "the CPU copy is dropped after the upload";
    for (int round = 0; round < 2; ++round) {
        writeQuad(m.get(), lo, hi, c);
        EXPECT_EQ(draw(m.get()), want) << round;
    }
}

TEST_P(GlMesh, SequenceFrameChangeMovesThePixels) {
    SharePtr<Mesh> m = make<Mesh>();
    std::vector<VT> l = {VT::POSITION, VT::TEXCOORD0, VT::COLOR, VT::NORMAL};
    m->setVertexAttribDesc(Mesh::createVertexAttribLayout(l.data(), 4));
    SharePtr<SubMesh> s = make<SubMesh>();
    s->setIndices16(PrimitiveVector<unsigned short>({0, 1, 2, 0, 2, 3}));
    m->addSubMesh(s);
    SharePtr<SeqMesh> seq = make<SeqMesh>();
    seq->m_readMask = SeqMesh::kPositions | SeqMesh::kColors;
    auto frameOf = [](float x0, float x1) {
        Vector v;
        for (float f : {x0, -1.0f, 0.0f, x1, -1.0f, 0.0f, x1, 1.0f, 0.0f, x0, 1.0f, 0.0f}) v.pushBack(Variant(double(f)));
        return Variant(v);
    };
    seq->m_vertexDataList.pushBack(frameOf(-1, 0));
    seq->m_vertexDataList.pushBack(frameOf(0, 1));
    Vector white;
    for (int i = 0; i < 16; ++i) white.pushBack(Variant(1.0));
    seq->m_colorDataList.pushBack(Variant(white));
    m->setSeqMesh(seq.get());
    seq->updateMesh(m.get());
    EXPECT_EQ(draw(m.get()), reference(Vector3f(-1, -1, 0), Vector3f(0, 1, 0), Vector4f(1, 1, 1, 1)));
    seq->m_currentIndex = 1;
    seq->updateMesh(m.get());
    EXPECT_EQ(draw(m.get()), reference(Vector3f(0, -1, 0), Vector3f(1, 1, 0), Vector4f(1, 1, 1, 1)));
}

class GlMeshUnloaded : public GlMesh {
protected:
    bool loadInSetUp() const override { return false; }
};

INSTANTIATE_TEST_SUITE_P(Modes, GlMeshUnloaded, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

TEST_P(GlMeshUnloaded, WithoutADeviceAClearAfterUploadMeshKeepsItsDataUntilOneExists) {
    const Vector3f lo(-1, -1, 0), hi(0, 0, 0);
    const Vector4f c(0, 0, 1, 1);
    SharePtr<Mesh> m = quad(lo, hi, c, true);
    const GeometryDesc& early = m->getSubMesh(0)->getRenderMesh();
    EXPECT_EQ(early.buffers[0].buffer, nullptr);
    EXPECT_TRUE(m->getSubMesh(0)->isRenderMeshDirty());
    EXPECT_EQ(m->getVertexCount(), 4) << "kept for the upload";
    EXPECT_EQ(m->getSubMesh(0)->getIndices16().size(), 6);
    load();
    EXPECT_EQ(draw(m.get()), reference(lo, hi, c));
    EXPECT_EQ(m->getVertexCount(), 0);
}

// A sprite's quad drawn with its texture coordinates as colours, against a
// CPU rasterisation of the same corners and coordinates: a 200 × 100 frame
// in three stretch modes, and flipped and mirrored.
TEST_P(GlMesh, SpriteQuadsMatchACpuRasterisedReference) {
    SharePtr<Texture2D> frame = make<Texture2D>();
    frame->setWidth(200);
    frame->setHeight(100);
    struct Case {
        LTGStretchMode mode;
        bool flipMirror;
    } cases[] = {{LTGStretchMode::fit, false},
                 {LTGStretchMode::fill, false},
                 {LTGStretchMode::fill_cut, false},
                 {LTGStretchMode::fit, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        SharePtr<Sprite2DRenderer> sprite = make<Sprite2DRenderer>();
        sprite->setBaseTexture(frame.get());
        sprite->setStretchMode(c.mode);
        sprite->setFlip(c.flipMirror);
        sprite->setMirror(c.flipMirror);
        sprite->onUpdateSprite2D();
        Mesh* m = sprite->getMesh();
        ASSERT_NE(m, nullptr);
        const Vector3f lo = m->getVertex(0), hi = m->getVertex(2);
        const Vector2f uvLo = m->getUv(0, 0), uvHi = m->getUv(0, 2);
        std::vector<unsigned char> want(kSize * kSize * 4, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float nx = (x + 0.5f) / (kSize / 2) - 1, ny = (y + 0.5f) / (kSize / 2) - 1;
                if (nx < lo.x || nx > hi.x || ny < lo.y || ny > hi.y) continue;
                const float u = uvLo.x + (uvHi.x - uvLo.x) * (nx - lo.x) / (hi.x - lo.x);
                const float v = uvLo.y + (uvHi.y - uvLo.y) * (ny - lo.y) / (hi.y - lo.y);
                unsigned char* p = &want[size_t(y * kSize + x) * 4];
                p[0] = (unsigned char)(u * 255 + 0.5f);
                p[1] = (unsigned char)(v * 255 + 0.5f);
                p[3] = 255;
            }
        const std::vector<unsigned char> got = draw(m, kUvVertexSprite, kUvFragment, VT::TEXCOORD0);
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 2) << "byte " << i;
        EXPECT_EQ(m->getVertexCount(), 0) << "the sprite's mesh drops its CPU copy";
    }
}

int g_subMeshRemovals = 0;
void countRemoval(void*, void*, int id) { g_subMeshRemovals += id == LTG_OBJECT_REMOVED; }

TEST_P(GlMesh, DestroyingMeshesAndSubMeshesReleasesTheirDeviceBuffers) {
    SharePtr<Mesh> m = quad(Vector3f(-1, -1, 0), Vector3f(1, 1, 0), Vector4f(1, 1, 1, 1));
    SharePtr<SubMesh> sub = m->getSubMesh(0);
    ASSERT_NE(sub->getRenderMesh().indexBuffer, nullptr);
    ASSERT_EQ(calls("createBuffer"), 2);
    g_subMeshRemovals = 0;
    sub->addListener(LTG_OBJECT_REMOVED, &countRemoval, nullptr);
    m = nullptr;
    EXPECT_EQ(calls("destroyBuffer"), 1) << "the vertex buffer goes with the mesh";
    EXPECT_TRUE(sub->isRenderMeshDirty());
    EXPECT_EQ(sub->getMesh(), nullptr);
    sub = nullptr;
    EXPECT_EQ(g_subMeshRemovals, 1);
    EXPECT_EQ(calls("destroyBuffer"), 2) << "the index buffer goes with the sub-mesh";
}

TEST_P(GlMesh, SpriteTakesARegisteredDeviceTextureByName) {
    RendererDevice* device = m_quorer->getRendererDevice();
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = 48;
    info.height = 16;
    const DeviceTexture external = device->createTexture(&info);
    ASSERT_TRUE(m_quorer->getDeviceTextureManager()->registerTexture("camera", external));
    SharePtr<Sprite2DRenderer> sprite = make<Sprite2DRenderer>();
    sprite->setTexFromKey(Name("camera"));
    Texture* t = sprite->getBaseTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWidth(), 48);
    EXPECT_EQ(t->getHeight(), 16);
    EXPECT_EQ(t->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL);
    EXPECT_EQ(t->getHandle(), external);
    EXPECT_EQ(sprite->getAspect(), 3.0f);
    m_quorer->getDeviceTextureManager()->unregisterTexture("camera", external);
    sprite = nullptr;
    device->destroyTexture(external);
}

}  // namespace
}  // namespace calv_testing
