// The engine instance on a real OpenGL ES context: loading and unloading its
// devices, the renderer device manager's slots, aliases and bind stack, the
// device texture registry and shared render targets (sampler state read
// back from GL), and resource pipelines compiled by the device.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"
#include "scene_engine/tests/CountingDevice.h"
#include "scene_engine/tests/ShaderStages.h"
#include "scene_engine/tests/QuorerHooks.h"

namespace calv_testing {
namespace {

const char* kVertex =
    "uniform mat4 u_MVP;\nattribute vec2 position;\n"
    "void main() { gl_Position = u_MVP * vec4(position, 0.0, 1.0); }\n";
const char* kFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

GLint texParameter(DeviceTexture texture, GLenum name) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture.wrapper()->getId()));
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

class CountingViewer : public Viewer {
public:
    void onUpdate(double) override { ++frames; }
    int frames = 0;
};

// An engine instance on the fixture's context, with counting devices and
// recording module hooks.  The instance is unloaded and destroyed before the
// fixture checks that no GL object is left.
class GlQuorer : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_hooks.install();
        m_creators = std::make_unique<CountingCreators>();
        m_manager = new QuorerManager();
        m_manager->init();
        m_quorer = m_manager->createQuorer();
        m_quorer->m_rendererDeviceOptions = 1;
        m_quorer->m_memoryManagerEnabled = true;
        m_setter = new QuorerSetter(m_quorer);
        m_quorer->init();
    }
    void TearDown() override {
        m_quorer->onUnload();
        delete m_setter;
        m_manager->destroyQuorer(m_quorer);
        delete m_manager;
        EXPECT_EQ(deviceCounts().created, deviceCounts().destroyed) << "every device made is destroyed once";
        m_creators.reset();
        m_hooks.uninstall();
        GlTest::TearDown();
    }
    RendererDeviceManager* devices() const { return m_quorer->getRendererDeviceManager(); }
    DeviceTextureManager* textures() const { return m_quorer->getDeviceTextureManager(); }

    RecordingModuleHooks m_hooks;
    std::unique_ptr<CountingCreators> m_creators;
    QuorerManager* m_manager = nullptr;
    Quorer* m_quorer = nullptr;
    QuorerSetter* m_setter = nullptr;
};

class GlQuorerEs2 : public GlQuorer {
protected:
    platform::GLApi api() const override { return platform::GLApi::ES2; }
};

// ---------------------------------------------------------------- instance

TEST_F(GlQuorer, LoadTickUnloadAndLoadAgainDrawsWithFreshManagers) {
    SharePtr<CountingViewer> viewer(new CountingViewer());
    m_quorer->addViewer(viewer.get());
    m_quorer->onLoad(nullptr);
    ASSERT_TRUE(m_quorer->isLoaded());
    RendererDeviceManager* firstDevices = devices();
    DeviceTextureManager* firstTextures = textures();
    ASSERT_NE(firstDevices, nullptr);
    ASSERT_NE(firstTextures, nullptr);
    EXPECT_EQ(m_quorer->getRendererType(), RendererType::GLES30);
    EXPECT_TRUE(m_quorer->isOnRenderThread());
    EXPECT_EQ(firstDevices->getEnumNameList().size(), 70u);
    EXPECT_GT(m_quorer->getDeviceLimits().maxTextureSize, 0);
    m_quorer->onLoad(nullptr);
    EXPECT_EQ(devices(), firstDevices);
    EXPECT_EQ(textures(), firstTextures);

    for (int i = 0; i < 3; ++i) m_quorer->onUpdateFrame(0.016);
    EXPECT_EQ(viewer->frames, 3);
    EXPECT_EQ(deviceCounts().count("newFrame"), 3);
    EXPECT_EQ(deviceCounts().threads.size(), 1u);

    m_hooks.clear();
    m_quorer->onUnload();
    EXPECT_FALSE(m_quorer->isLoaded());
    EXPECT_EQ(devices(), nullptr);
    EXPECT_EQ(textures(), nullptr);
    EXPECT_EQ(m_quorer->getPipelineManager(), nullptr);
    EXPECT_EQ(m_quorer->getBufferManager(), nullptr);
    EXPECT_EQ(m_hooks.count("unload BuiltinObject"), 1);
    EXPECT_EQ(m_hooks.count("destroy"), 3);
    EXPECT_EQ(deviceCounts().created, deviceCounts().destroyed);

    m_quorer->onLoad(nullptr);
    ASSERT_NE(m_quorer->getPipelineManager(), nullptr);
    EXPECT_NE(m_quorer->getBufferManager(), nullptr);
    EXPECT_NE(m_quorer->getTextureManager(), nullptr);
    EXPECT_NE(m_quorer->getRenderTextureManager(), nullptr);
    SharePtr<ResourcePipeline> pipeline =
        m_quorer->getPipelineManager()->createPipeline("red", stages(kVertex, kFragment), nullptr,
                                                       RendererType::GLES30);
    EXPECT_NE(pipeline->getDevicePipeline(), nullptr);
    pipeline = nullptr;
    m_quorer->removeViewers();
}

TEST_F(GlQuorer, FramebufferFetchEnablesItsShaderMacro) {
    struct Row {
        uint32_t mask, force;
        bool macro;
    };
    for (const Row& row : {Row{~0x10u, 0u, false}, Row{0xFFFFFFFFu, 0x10u, true}}) {
        deviceCounts().capMask = row.mask;
        deviceCounts().capForce = row.force;
        m_quorer->disableShaderMacro("LE_FRAMEBUFFER_FETCH");
        m_quorer->onLoad(nullptr);
        const auto& macros = m_quorer->getEnabledShaderMacros();
        auto it = macros.find("LE_FRAMEBUFFER_FETCH");
        EXPECT_EQ(it != macros.end(), row.macro);
        if (row.macro) {
            EXPECT_EQ(it->second, "1");
        }
        m_quorer->m_faceMakeupFetchEnable = true;
        EXPECT_EQ(m_quorer->isLustrinFaceMakeupFetchEnabled(), row.macro);
        m_quorer->onUnload();
    }
}

TEST_F(GlQuorer, PauseReachesTheDeviceOnceAndStopsItsFrames) {
    m_quorer->onLoad(nullptr);
    m_quorer->onPause(-1);
    m_quorer->onUpdateFrame(0.016);
    EXPECT_EQ(deviceCounts().count("pause"), 1);
    EXPECT_EQ(deviceCounts().count("newFrame"), 0);
    m_quorer->onResume(-1);
    m_quorer->onUpdateFrame(0.016);
    EXPECT_EQ(deviceCounts().count("resume"), 1);
    EXPECT_EQ(deviceCounts().count("newFrame"), 1);
}

// ---------------------------------------------------------------- device manager

void checkInitTypes(RendererType glesType) {
    struct Row {
        RendererType requested;
        RendererType current;
    };
    for (const Row& row : {Row{RendererType::GLES2, glesType}, Row{RendererType::Metal, RendererType::Metal}}) {
        SCOPED_TRACE(int(row.requested));
        SharePtr<RendererDeviceManager> manager(new RendererDeviceManager());
        manager->init(row.requested, 1);
        EXPECT_EQ(manager->getCurrentType(), row.current);
        GPDevice* device = manager->getGPDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getRendererType(), row.current);
        EXPECT_EQ(manager->deviceAt(int(row.current)), device);
        manager->deinit();
        EXPECT_EQ(manager->deviceAt(int(row.current)), nullptr);
    }
}

TEST_F(GlQuorer, InitMakesTheHighestLevelCurrentAndTheMetalStandInForType6) {
    checkInitTypes(RendererType::GLES30);
}

TEST_F(GlQuorerEs2, InitMakesTheHighestLevelCurrentAndTheMetalStandInForType6) {
    checkInitTypes(RendererType::GLES2);
}

TEST_F(GlQuorerEs2, AGles2DeviceStandsInForGles3AndIsDestroyedOnce) {
    SharePtr<RendererDeviceManager> manager(new RendererDeviceManager());
    manager->init(RendererType::GLES2, 1);
    GPDevice* gles2 = manager->deviceAt(7);
    ASSERT_NE(gles2, nullptr);
    EXPECT_EQ(deviceCounts().created, 1);
    // Nothing at 8 yet: a second device is made, reports GLES2, and is
    // dropped for the one already stored; index 8 then aliases it.
    GPDevice* asked = manager->getGPDevice(RendererType::GLES30, 0);
    EXPECT_EQ(asked, gles2);
    EXPECT_EQ(manager->deviceAt(8), gles2);
    EXPECT_EQ(*manager->getDeviceCaps(RendererType::GLES30), *manager->getDeviceCaps(RendererType::GLES2));
    manager->newFrame();
    EXPECT_EQ(deviceCounts().count("newFrame"), 1) << "an aliased device gets one frame";
    const int destroyedBefore = deviceCounts().destroyed;
    manager->deinit();
    EXPECT_EQ(deviceCounts().destroyed - destroyedBefore, 1);
    EXPECT_EQ(deviceCounts().count("deinit"), 1);
}

TEST_F(GlQuorer, BindStackKeepsItsFirstTypeAndRestoresInOrder) {
    SharePtr<RendererDeviceManager> manager(new RendererDeviceManager());
    manager->init(RendererType::GLES2, 1);
    {
        EngineLogCapture log;
        manager->unbind(false);
        EXPECT_EQ(log.count("RendererDeviceManager::unbind error!"), 1);
    }
    EXPECT_EQ(manager->getCurrentType(), RendererType::GLES30);
    manager->bind(RendererType::Metal);
    EXPECT_EQ(manager->getCurrentType(), RendererType::Metal);
    ASSERT_NE(manager->getRendererDevice(), nullptr);
    EXPECT_EQ(manager->getRendererDevice()->getRendererType(), RendererType::Metal);
    manager->bind();
    EXPECT_EQ(manager->getBindDepth(), 3u);
    manager->unbind(false);
    manager->unbind(false);
    EXPECT_EQ(manager->getCurrentType(), RendererType::GLES30);
    manager->deinit();
    EngineLogCapture log;
    EXPECT_EQ(manager->getCurrentType(), RendererType::Null);
    EXPECT_EQ(log.count("RendererDeviceManager::getCurrentType is null!"), 1);
}

// ---------------------------------------------------------------- device textures

TEST_F(GlQuorer, SharedTexturesAreNamedLentReusedAndRemodelled) {
    m_quorer->onLoad(nullptr);
    DeviceTextureManager* m = textures();
    SharePtr<SharedDeviceTexture> first = m->getSharedTexture(LTGPixelFormat::RGBA8Unorm, 16, 8, ImageType::Texture2D);
    SharePtr<SharedDeviceTexture> second = m->getSharedTexture(LTGPixelFormat::RGBA8Unorm, 16, 8, ImageType::Texture2D);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(m->getTextureName(first->getDeviceTexture()), "_internal_texture_0");
    EXPECT_EQ(m->getTextureName(second->getDeviceTexture()), "_internal_texture_1");
    EXPECT_EQ(texParameter(first->getDeviceTexture(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(first->getDeviceTexture(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    m->releaseSharedTexture(first);
    LTGSharedRTDesc desc;
    desc.width = 16;
    desc.height = 8;
    desc.wrapModeS = LTGWrapMode::REPEAT;
    desc.wrapModeT = LTGWrapMode::Mirror;
    desc.filterModeMag = LTGFilterMode::NEAREST;
    desc.filterModeMin = LTGFilterMode::NEAREST;
    SharePtr<SharedDeviceTexture> third = m->getSharedRTFromRTDesc(desc);
    EXPECT_EQ(third.get(), first.get()) << "a released texture is lent again";
    EXPECT_TRUE(third->isInUse());
    EXPECT_EQ(texParameter(third->getDeviceTexture(), GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(third->getDeviceTexture(), GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(texParameter(third->getDeviceTexture(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(deviceCounts().count("createTexture"), 2);

    // Lent textures held elsewhere survive a clean; released ones go with their names.
    m->releaseSharedTexture(second);
    const DeviceTexture gone = second->getDeviceTexture();
    const GLuint goneName = GLuint(gone.wrapper()->getId());
    second = nullptr;
    m->cleanTextureCache();
    EXPECT_EQ(m->getCacheSize(), 1u);
    EXPECT_TRUE(m->getTexture("_internal_texture_1").isNull());
    EXPECT_FALSE(glIsTexture(goneName));
    first = nullptr;
    third = nullptr;
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlQuorer, ModesAreReappliedOnlyForSampledImageTypes) {
    m_quorer->onLoad(nullptr);
    DeviceTextureManager* m = textures();
    struct Row {
        ImageType type;
        int modeCalls;
    };
    for (const Row& row : {Row{ImageType::Texture2D, 2}, Row{ImageType::RenderBuffer, 0}}) {
        SCOPED_TRACE(int(row.type));
        LTGSharedRTDesc desc;
        desc.imageType = row.type;
        desc.width = desc.height = 4;
        SharePtr<SharedDeviceTexture> first = m->getSharedRTFromRTDesc(desc);
        ASSERT_TRUE(first);
        m->releaseSharedTexture(first);
        const int before = deviceCounts().count("setTextureWrapMode") + deviceCounts().count("setTextureFilterMode");
        desc.wrapModeS = LTGWrapMode::REPEAT;
        SharePtr<SharedDeviceTexture> again = m->getSharedRTFromRTDesc(desc);
        EXPECT_EQ(again.get(), first.get());
        EXPECT_EQ(deviceCounts().count("setTextureWrapMode") + deviceCounts().count("setTextureFilterMode") - before,
                  row.modeCalls);
        m->releaseSharedTexture(again);
    }
    m->cleanTextureCache();
    EXPECT_EQ(m->getCacheSize(), 0u);
}

TEST_F(GlQuorer, AReleasedTextureOfAnotherBackEndIsNotReused) {
    m_quorer->onLoad(nullptr);
    DeviceTextureManager* m = textures();
    SharePtr<SharedDeviceTexture> gl = m->getSharedTexture(LTGPixelFormat::RGBA8Unorm, 4, 4, ImageType::Texture2D);
    ASSERT_TRUE(gl);
    m->releaseSharedTexture(gl);
    devices()->bind(RendererType::Metal);
    SharePtr<SharedDeviceTexture> metal = m->getSharedTexture(LTGPixelFormat::RGBA8Unorm, 4, 4, ImageType::Texture2D);
    ASSERT_TRUE(metal);
    EXPECT_NE(metal.get(), gl.get());
    EXPECT_EQ(metal->getRendererType(), RendererType::Metal);
    metal = nullptr;
    gl = nullptr;
    m->cleanTextureCache();
    EXPECT_EQ(m->getCacheSize(), 0u);
    devices()->unbind(false);
}

TEST_F(GlQuorer, TheRegistryNamesRenamesAndRefusesMismatches) {
    m_quorer->onLoad(nullptr);
    DeviceTextureManager* m = textures();
    RendererDevice* device = m_quorer->getRendererDevice();
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 2;
    const DeviceTexture a = device->createTexture(&info);
    const DeviceTexture b = device->createTexture(&info);
    EXPECT_EQ(m->getTextureName(a), "");
    EXPECT_TRUE(m->registerTexture("#WY_IN", a));
    EXPECT_TRUE(m->registerTexture("#nothing", DeviceTexture()));
    EXPECT_FALSE(m->hasTexture(DeviceTexture()));
    EXPECT_TRUE(m->hasTexture(a));
    EXPECT_TRUE(m->getTexture("").isNull());
    EXPECT_FALSE(m->unregisterTexture("#WY_IN", b)) << "the name maps to another texture";
    EXPECT_EQ(m->getTexture("#WY_IN"), a);
    EXPECT_FALSE(m->renameTexture("#WY_OUT", b));
    EXPECT_TRUE(m->renameTexture("#WY_OUT", a));
    EXPECT_TRUE(m->getTexture("#WY_IN").isNull());
    EXPECT_EQ(m->getTexture("#WY_OUT"), a);
    EXPECT_TRUE(m->unregisterTexture("#WY_OUT", a));
    EXPECT_TRUE(m->removeExternalTextureInCache("no such texture"));
    device->destroyTexture(a);
    device->destroyTexture(b);
}

TEST_F(GlQuorer, AnExternalTextureIsLentLikeAnyOtherAndTheCacheDestroysIt) {
    m_quorer->onLoad(nullptr);
    DeviceTextureManager* m = textures();
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = 8;
    info.height = 8;
    const DeviceTexture external = m_quorer->getRendererDevice()->createTexture(&info);
    const GLuint glName = GLuint(external.wrapper()->getId());
    const std::string name = m->addExternalTextureToCache(external);
    EXPECT_EQ(name, "_external_shared_texture_" + std::to_string(glName));
    EXPECT_EQ(m->getTexture(name), external);
    SharePtr<SharedDeviceTexture> lent = m->getSharedTexture(LTGPixelFormat::RGBA8Unorm, 8, 8, ImageType::Texture2D);
    ASSERT_TRUE(lent);
    EXPECT_EQ(lent->getDeviceTexture(), external);
    EXPECT_FALSE(m->removeExternalTextureInCache(name)) << "in use and held elsewhere";
    m->releaseSharedTexture(lent);
    lent = nullptr;
    EXPECT_TRUE(glIsTexture(glName));
    m->cleanTextureCache();
    EXPECT_FALSE(glIsTexture(glName));
    EXPECT_TRUE(m->getTexture(name).isNull());
}

// ---------------------------------------------------------------- pipelines

TEST_F(GlQuorer, OnlyDeclaredNodeBuiltinsAreBoundAndAPipelineWaitsForItsDevice) {
    PipelineManager* pipelines = m_quorer->getPipelineManager();
    SharePtr<ResourcePipeline> p =
        pipelines->createPipeline("mvp", stages(kVertex, kFragment), nullptr, RendererType::GLES30);
    EXPECT_EQ(p->getDevicePipeline(), nullptr) << "no device yet";
    EXPECT_FALSE(p->isSyncAttempted());
    m_quorer->onLoad(nullptr);
    EXPECT_NE(p->getDevicePipeline(), nullptr);
    const AutoBindingMap& bindings = p->getAutoBindingList();
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings.begin()->first.str(), "u_MVP");
    EXPECT_EQ(bindings.begin()->second.builtinId, 5);
    p->setRendererType(RendererType::GLES2);
    EXPECT_EQ(p->getRendererType(), RendererType::GLES30) << "fixed once compiled";

    PipelineRef* ref = new PipelineRef(nullptr, p.get(), Name("mvp"));
    EXPECT_EQ(ref->getDevicePipeline(), p->getDevicePipeline());
    ref->release();

    // Dropped by everybody: destroyed at the next scene sync.
    m_quorer->setMultiRendererDevice(true);
    p = nullptr;
    SharePtr<ResourcePipeline> other = pipelines->createPipeline("other", stages(kVertex, kFragment), nullptr,
                                                                 RendererType::GLES30);
    EXPECT_EQ(deviceCounts().count("destroyPipeline"), 0);
    pipelines->syncResource(nullptr);
    EXPECT_EQ(deviceCounts().count("destroyPipeline"), 1);
    EXPECT_EQ(deviceCounts().count("createPipeline"), 2) << "the scene-less sync compiled the other one";
    other = nullptr;
}

TEST_F(GlQuorer, ARejectedCompileIsNotRetried) {
    m_quorer->onLoad(nullptr);
    deviceCounts().rejectPipelines = true;
    SharePtr<ResourcePipeline> p = m_quorer->getPipelineManager()->createPipeline(
        "rejected", stages(kVertex, kFragment), nullptr, RendererType::GLES30);
    EXPECT_EQ(p->getDevicePipeline(), nullptr);
    EXPECT_EQ(p->getDevicePipeline(), nullptr);
    p->syncResource();
    EXPECT_EQ(deviceCounts().count("createPipeline"), 1);
    EXPECT_TRUE(p->isSyncAttempted());
    EXPECT_TRUE(p->getAutoBindingList().empty());
}

TEST_F(GlQuorer, WithUnifiedShadersAKeywordProgramBuildsThePipeline) {
    SharePtr<KeywordProgramManager> keywords = KeywordProgramManager::create();
    keywords->initialize();
    handle_ShaderKeywordProgram_t* program =
        keywords->createKeywordProgram("red", [](const std::string& location, int& size) {
            const char* text = location == "vertex" ? kVertex : kFragment;
            size = int(std::strlen(text));
            char* copy = static_cast<char*>(std::malloc(size_t(size)));
            std::memcpy(copy, text, size_t(size));
            return copy;
        });
    SubProgramDesc vertex{{"glsl30"}, "", "vertex"};
    SubProgramDesc fragment{{"glsl30"}, "", "fragment"};
    keywords->addSubProgram(program, LTGShaderType::VERTEX, vertex, 0);
    keywords->addSubProgram(program, LTGShaderType::FRAGMENT, fragment, 0);
    m_quorer->setUnifiedShader(true);
    m_quorer->setCurrentKeywordProgramManager(keywords.get());
    deviceCounts().capForce = 0x10;
    m_quorer->onLoad(nullptr);
    EXPECT_NE(keywords->getGlobalKeywordSet(), 0u) << "framebuffer fetch reached the keyword manager";
    SharePtr<ResourcePipeline> p =
        m_quorer->getPipelineManager()->createPipeline("keyworded", program, nullptr, RendererType::GLES30);
    EXPECT_NE(p->getDevicePipeline(), nullptr);
    EXPECT_EQ(p->getAutoBindingList().count(Name("u_MVP")), 1u);
    p = nullptr;
    m_quorer->getPipelineManager()->clearUnusedPipelines(true);
    m_quorer->setCurrentKeywordProgramManager(nullptr);
    keywords->destroyKeywordProgram(program);
    keywords->cleanup();
}

}  // namespace
}  // namespace calv_testing
