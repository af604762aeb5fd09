// The GLES2 renderer's life cycle on real contexts: the two context modes,
// bind depth, frame bookkeeping, capabilities, limits, the state stack,
// release, and creation through the device factory.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <set>
#include <thread>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "platform/gl/GLContext.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererFixture;

// Switches are process-wide: each test that turns one on turns it off again.
struct SwitchScope {
    SwitchScope(bool sink, bool internalBind, bool lazyInit) : m_lazy(RendererDevice::getGLInitRefactorEnable()) {
        RendererDevice::setContextSink(sink);
        RendererDevice::setInternalBind(internalBind);
        RendererDevice::setGLInitRefactorEnable(lazyInit);
    }
    ~SwitchScope() {
        RendererDevice::setContextSink(false);
        RendererDevice::setInternalBind(false);
        RendererDevice::setGLInitRefactorEnable(m_lazy);
    }
    bool m_lazy;
};

class GlRendererLifecycle : public GlRendererFixture {};

TEST_F(GlRendererLifecycle, OwnContextModeCapturesTheContextAndAnswersAsTypeSeven) {
    EXPECT_FALSE(device->isContextSink());
    EXPECT_EQ(device->environmentContext(), m_context.get());
    EXPECT_EQ(device->majorVersion(), 3);  // an API 3 context
    EXPECT_EQ(device->getRendererType(), RendererType::GLES2);
    EXPECT_EQ(device->queryInterfaceById(0), static_cast<void*>(static_cast<RendererDeviceImpl*>(device.get())));
    EXPECT_EQ(device->queryInterfaceById(1), nullptr);
    EXPECT_EQ(device->queryInterfaceById(2), nullptr);
    EXPECT_NE(device->getStubContext(), nullptr);
    EXPECT_NE(device->defaultSequence(), nullptr);
    EXPECT_FALSE(device->getSharedResourceManager());
}

TEST_F(GlRendererLifecycle, BindsOnlyCountWithoutTheSharedDevice) {
    device->bind(false);
    device->bind(true);
    device->bind(false);
    EXPECT_EQ(device->internalBindDepth(), 3);
    EXPECT_EQ(platform::GLContext::current(), m_context.get());
    device->unbind(false);
    EXPECT_EQ(device->internalBindDepth(), 2);
    device->unbind(true);
    EXPECT_EQ(device->internalBindDepth(), 0);
    device->unbind(false);
    EXPECT_EQ(device->internalBindDepth(), 0);
    device->bindMainContext();  // no effect outside context-sink internal binding
    EXPECT_EQ(platform::GLContext::current(), m_context.get());
    device->unbindMainContext();
}

TEST_F(GlRendererLifecycle, PauseAndResumeWhileBoundLogOnce) {
    EngineLogCapture log;
    device->pause();
    device->resume();
    EXPECT_EQ(log.count("called when internal context is current!"), 0);
    device->bind(false);
    device->pause();
    EXPECT_EQ(log.count("pause() called when internal context is current!"), 1);
    EXPECT_EQ(device->internalBindDepth(), 1);
    device->resume();
    EXPECT_EQ(log.count("resume() called when internal context is current!"), 1);
    device->unbind(false);
}

TEST_F(GlRendererLifecycle, AnotherContextAtTheFirstFrameAfterResumeIsLoggedOnceAndCaptured) {
    auto other = platform::GLContext::create(platform::GLApi::ES3);
    ASSERT_TRUE(other);
    EngineLogCapture log;
    platform::GLContext::setCurrent(other.get());
    device->newFrame();  // no resume before: not checked
    EXPECT_EQ(device->environmentContext(), m_context.get());
    device->resume();
    device->newFrame();
    device->newFrame();
    EXPECT_EQ(log.count("environment context change detected in newFrame()!"), 1);
    EXPECT_EQ(device->environmentContext(), other.get());
    platform::GLContext::setCurrent(m_context.get());
}

TEST_F(GlRendererLifecycle, CapsOnMesaFollowTheWholeExtensionNames) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    std::set<std::string> names;
    std::istringstream words(extensions);
    for (std::string w; words >> w;) names.insert(w);
    const DeviceCaps caps = *device->getOrInitCaps();
    struct Bit {
        uint32_t bit;
        std::vector<const char*> names;
    };
    const Bit bits[] = {
        {kCapFramebufferFetch, {"GL_ARM_shader_framebuffer_fetch", "GL_EXT_shader_framebuffer_fetch"}},
        {kCapFramebufferFetchDepthStencil, {"GL_ARM_shader_framebuffer_fetch_depth_stencil"}},
        {kCapPixelLocalStorage, {"GL_EXT_shader_pixel_local_storage"}},
        {kCapFences, {"GL_APPLE_sync"}},
        {kCapTextureRG, {"GL_EXT_texture_rg"}},
        {kCapTextureFloat, {"GL_OES_texture_float"}},
        {kCapTextureFloatLinear, {"GL_OES_texture_float_linear"}},
        {kCapTextureHalfFloat, {"GL_OES_texture_half_float"}},
        {kCapTextureHalfFloatLinear, {"GL_OES_texture_half_float_linear"}},
        {kCapColorBufferFloat, {"GL_EXT_color_buffer_float"}},
        {kCapColorBufferHalfFloat, {"GL_EXT_color_buffer_half_float"}},
        {kCapDebugMarker, {"GL_EXT_debug_marker"}},
        {kCapAnisotropicFiltering, {"GL_EXT_texture_filter_anisotropic"}},
    };
    for (const Bit& b : bits) {
        bool present = false;
        for (const char* n : b.names) present = present || names.count(n);
        EXPECT_EQ((caps & b.bit) != 0, present) << std::hex << b.bit;
    }
    EXPECT_TRUE(caps & kCapBasic);
    EXPECT_TRUE(caps & kCapStencil8);  // Mesa completes a stencil-only framebuffer
    EXPECT_TRUE(caps & kCapDepth24);   // version 300
    EXPECT_TRUE(caps & kCapPackedDepthStencil);
    EXPECT_FALSE(caps & kCapMultisampleAttachments);
    EXPECT_FALSE(caps & (1u << 17));
    EXPECT_EQ(device->getOrInitFaults(), 0u);
}

TEST(RendererGLES2Caps, ExtensionsMatchAsWholeNamesAndANullListLeavesTheFeatureBits) {
    const DeviceCaps linearOnly = RendererGLES2::capsFromExtensions(200, "GL_OES_texture_float_linear", 0);
    EXPECT_TRUE(linearOnly & kCapTextureFloatLinear);
    EXPECT_FALSE(linearOnly & kCapTextureFloat);
    EXPECT_FALSE(linearOnly & kCapDepth24);
    const DeviceCaps listed = RendererGLES2::capsFromExtensions(
        200, "GL_OES_depth24 GL_EXT_debug_marker_x GL_OES_texture_half_float GL_APPLE_sync", 1u << 17);
    EXPECT_TRUE(listed & kCapDepth24);
    EXPECT_FALSE(listed & kCapDebugMarker);  // only a longer name
    EXPECT_TRUE(listed & kCapTextureHalfFloat);
    EXPECT_FALSE(listed & kCapTextureHalfFloatLinear);
    EXPECT_TRUE(listed & kCapFences);
    EXPECT_FALSE(listed & (1u << 17));
    const DeviceCaps untouched = RendererGLES2::capsFromExtensions(200, nullptr, kCapDebugMarker | (1u << 17));
    EXPECT_EQ(untouched, kCapBasic | kCapDebugMarker | (1u << 17));
    EXPECT_EQ(RendererGLES2::capsFromExtensions(300, nullptr, 0), kCapBasic | kCapDepth24 | kCapPackedDepthStencil);
}

TEST_F(GlRendererLifecycle, LimitsAreTheGlValues) {
    const DeviceLimits limits = *device->getOrInitLimits();
    const std::pair<GLenum, int> want[] = {
        {GL_MAX_TEXTURE_SIZE, limits.maxTextureSize},
        {GL_MAX_TEXTURE_IMAGE_UNITS, limits.maxTextureImageUnits},
        {GL_MAX_VERTEX_UNIFORM_VECTORS, limits.maxVertexUniformVectors},
        {GL_MAX_FRAGMENT_UNIFORM_VECTORS, limits.maxFragmentUniformVectors},
        {GL_MAX_VARYING_VECTORS, limits.maxVaryingVectors},
    };
    for (const auto& [name, value] : want) {
        GLint gl = 0;
        glGetIntegerv(name, &gl);
        EXPECT_EQ(value, gl) << std::hex << name;
        EXPECT_GT(value, 0);
    }
}

TEST_F(GlRendererLifecycle, TheStateStackReachesTheDevicesOwnCache) {
    ContextGLES2* cache = device->getStubContext();
    device->syncState();
    EXPECT_FALSE(cache->hasSavedLevel());
    device->pushState();
    EXPECT_TRUE(cache->hasSavedLevel());
    device->popState();
    EXPECT_FALSE(cache->hasSavedLevel());
    device->resetState(STATE_VIEWPORT);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererLifecycle, InitAndDeinitLeaveNoGlObjectUnderBothInitSettings) {
    for (bool lazy : {true, false}) {
        SCOPED_TRACE(lazy ? "lazy caps and limits" : "caps and limits at init");
        SwitchScope switches(false, false, lazy);
        EngineLogCapture log;
        RendererGLES2 renderer(nullptr, 0);
        renderer.init();
        EXPECT_EQ(log.count("init RendererGLES"), 1);
        EXPECT_EQ(log.count("not using contextSink"), 1);
        EXPECT_EQ(log.count("GLBlitRefactorEnalble For Caps&Limits is Enabled!"), lazy ? 1 : 0);
        EXPECT_EQ(renderer.getOrInitLimits()->maxTextureImageUnits > 0, true);
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 4;
        renderer.createTexture(&info);
        renderer.createBuffer(BufferType::Vertex, BufferUsage::Static, 16, nullptr, "v");
        renderer.deinit();
        EXPECT_EQ(renderer.getAllocatedGPUMemory(), 0);
        EXPECT_TRUE(platform::testing::liveGlObjects().empty());
        EXPECT_EQ(renderer.getStubContext(), nullptr);
        renderer.syncState();  // after deinit: nothing to reach, nothing happens
    }
}

// ------------------------------------------------------------ context sink

TEST(GlRendererContextModes, WithoutACurrentContextAndTheSinkSwitchOnTheDeviceSinks) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    SwitchScope switches(true, false, true);
    std::thread([] {
        ASSERT_EQ(platform::GLContext::current(), nullptr);
        EngineLogCapture log;
        RendererGLES2 renderer(nullptr, 0);  // no creation flag 3: the empty thread decides
        EXPECT_TRUE(renderer.isContextSink());
        EXPECT_TRUE(renderer.getSharedResourceManager());
        renderer.init();
        EXPECT_EQ(log.count("using contextSink"), 1);
        EXPECT_EQ(log.count("not using contextSink"), 0);
        EXPECT_EQ(renderer.majorVersion(), 3);  // the shared device's main context
        GL::Device& shared = GL::Device::getInstance();
        renderer.bind(false);
        platform::GLContext* lent = platform::GLContext::current();
        EXPECT_NE(lent, nullptr);
        EXPECT_NE(lent, shared.mainContext());
        renderer.unbind(true);
        EXPECT_EQ(platform::GLContext::current(), nullptr);
        // Own state cache without creation flag 3.
        EXPECT_NE(renderer.getStubContext(), shared.getStubContext());
        renderer.bind(false);
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 2;
        EXPECT_FALSE(renderer.createTexture(&info).isNull());
        renderer.unbind(false);
        renderer.deinit();
        EXPECT_EQ(renderer.getAllocatedGPUMemory(), 0);
        EXPECT_EQ(platform::GLContext::current(), nullptr);
    }).join();
}

TEST(GlRendererContextModes, WithCreationFlagThreeTheSharedCacheTakesTheStateStack) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    SwitchScope switches(true, false, true);
    std::thread([] {
        RendererGLES2 renderer(nullptr, kGLFlagContextSink);
        renderer.init();
        GL::Device& shared = GL::Device::getInstance();
        ContextGLES2* cache = shared.getStubContext();
        EXPECT_EQ(renderer.getStubContext(), cache);
        EXPECT_NE(dynamic_cast<ContextGLES30*>(cache), nullptr);
        renderer.pushState();  // the shared cache, directly on the calling thread
        EXPECT_TRUE(cache->hasSavedLevel());
        renderer.popState();  // a request on the main context
        EXPECT_FALSE(cache->hasSavedLevel());
        shared.bind(true);
        renderer.syncState(STATE_VIEWPORT);  // holding the main context: called directly
        shared.unbind();
        renderer.deinit();
    }).join();
}

TEST(GlRendererContextModes, InternalBindLeavesContextsToTheCallersMainContextBinding) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    SwitchScope switches(true, true, true);
    std::thread([] {
        RendererGLES2 renderer(nullptr, kGLFlagContextSink);
        ASSERT_TRUE(renderer.isInternalBind());
        GL::Device& shared = GL::Device::getInstance();
        renderer.bindMainContext();
        EXPECT_EQ(platform::GLContext::current(), shared.mainContext());
        renderer.init();
        renderer.bind(false);  // only counts
        EXPECT_EQ(renderer.internalBindDepth(), 1);
        EXPECT_EQ(platform::GLContext::current(), shared.mainContext());
        renderer.unbind(false);
        renderer.deinit();
        renderer.unbindMainContext();
        EXPECT_EQ(platform::GLContext::current(), nullptr);
    }).join();
}

// ------------------------------------------------------------ version and creation

TEST(GlRendererVersion, VersionOfTheCurrentContextOrTheSharedDevice) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    std::thread([] {
        EngineLogCapture log;
        EXPECT_EQ(RendererGLES::getVersion(false), 0);
        ASSERT_EQ(log.count("[RendererDevice] RendererGLES::getVersion() called without context!"), 1);
        EXPECT_NE(log.lines()[0].find("LE_EFFECT_TAG"), std::string::npos);
        for (auto [api, version] : {std::pair{platform::GLApi::ES2, 200}, std::pair{platform::GLApi::ES3, 300}}) {
            auto context = platform::GLContext::create(api);
            platform::GLContext::setCurrent(context.get());
            EXPECT_EQ(RendererGLES::getVersion(false), version);
            EXPECT_EQ(RendererGLES::getVersion(true), version);  // switch off: still the current context
            EXPECT_EQ(queryGLVersion(false), version);            // the factory's built-in query
            platform::GLContext::setCurrent(nullptr);
        }
        SwitchScope switches(true, false, true);
        EXPECT_EQ(RendererGLES::getVersion(true), GL::Device::getInstance().getVersion());
    }).join();
}

TEST(GlRendererCreation, TypeSevenAndAnApi2ContextGiveAWorkingGles2Device) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    std::thread([] {
        auto context = platform::GLContext::create(platform::GLApi::ES2);
        ASSERT_TRUE(context);
        platform::GLContext::setCurrent(context.get());
        for (int shape = 0; shape < 2; ++shape) {
            SCOPED_TRACE(shape == 0 ? "createDevice(7)" : "createGLESX");
            EngineLogCapture log;
            GPDevice* device = shape == 0 ? GPDevice::createDevice(RendererType::GLES2, 0) : GPDevice::createGLESX(0);
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->getRendererType(), RendererType::GLES2);
            if (shape == 1) {
                EXPECT_EQ(log.count("RendererDevice GLES2"), 1);
            }
            RendererDevice* renderer = device->getRendererDevice();
            ASSERT_NE(renderer, nullptr);
            device->init();
            EXPECT_EQ(static_cast<RendererGLES2*>(static_cast<RendererDeviceImpl*>(renderer))->majorVersion(), 2);
            std::vector<unsigned char> pixels(16, 200);
            const DeviceTexture texture = renderer->createTexture2D(
                2, 2, nullptr, LTGPixelFormat::RGBA8Unorm, LTGFilterMode::NEAREST, LTGFilterMode::NEAREST,
                LTGWrapMode::CLAMP, LTGWrapMode::CLAMP, nullptr, "t", false, false);
            ASSERT_FALSE(texture.isNull());
            renderer->updateTexture(texture, pixels.data());
            EXPECT_EQ(device->getAllocatedGPUMemory(), 16);
            handle_DeviceSequence_t* sequence = renderer->createSequence();
            renderer->beginSequence(sequence);
            renderer->endSequence(sequence);
            handle_DeviceFence_t* fence = renderer->submit(sequence);
            renderer->wait(fence);
            renderer->destroySequence(sequence);
            renderer->destroyTexture(texture);
            device->deinit();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_TRUE(platform::testing::liveGlObjects().empty());
            delete device;
        }
        platform::GLContext::setCurrent(nullptr);
    }).join();
}

}  // namespace
