#include <gtest/gtest.h>

#include <thread>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/tests/RecordingDevice.h"
#include "platform/gl/GLContext.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gd_testing::RecordingDevice;

// Test creators: record what they were given and make recording devices.
GraphicResource* g_lastShared = nullptr;
unsigned int g_lastFlags = 0;
int g_versionAsked = -1;

GPDeviceImpl* makeGles30(GraphicResource* shared, unsigned int flags) {
    g_lastShared = shared;
    g_lastFlags = flags;
    return new RecordingDevice(flags, RendererType::GLES30);
}
GPDeviceImpl* makeGles2(GraphicResource* shared, unsigned int flags) {
    g_lastShared = shared;
    g_lastFlags = flags;
    return new RecordingDevice(flags, RendererType::GLES2);
}
GPDeviceImpl* makeMetal(GraphicResource*, unsigned int flags) { return new RecordingDevice(flags, RendererType::Metal); }
GPDeviceImpl* makeMetalLegacy(GraphicResource*, unsigned int flags) {
    return new RecordingDevice(flags | 0x10000, RendererType::Metal);
}
GPDeviceImpl* fail(GraphicResource*, unsigned int) { return nullptr; }

// Installs creators for the test and restores the previous ones after.
class CreatorScope {
public:
    CreatorScope(DeviceCreatorSlot slot, DeviceCreatorFn creator) : m_slot(slot) {
        m_previous = registerDeviceCreator(slot, creator);
    }
    ~CreatorScope() { registerDeviceCreator(m_slot, m_previous); }

private:
    DeviceCreatorSlot m_slot;
    DeviceCreatorFn m_previous;
};

class VersionScope {
public:
    explicit VersionScope(GLVersionQueryFn query) : m_previous(setGLVersionQuery(query)) {}
    ~VersionScope() { setGLVersionQuery(m_previous); }

private:
    GLVersionQueryFn m_previous;
};

RendererType typeOf(GPDevice* device) { return device->getRendererType(); }

TEST(DeviceCreation, UnknownAndReservedTypesGiveNullSilently) {
    for (int type : {1, 2, 3, 4, 5, 9, 10, 11}) {
        EngineLogCapture log;
        const auto t = static_cast<RendererType>(type);
        EXPECT_EQ(GPDevice::createDevice(t, 0), nullptr) << type;
        EXPECT_EQ(GPDevice::createDevice(t, ShareMode::Shared, 0), nullptr) << type;
        EXPECT_EQ(GPDevice::createDevice(t, static_cast<GPDevice*>(nullptr), 0), nullptr) << type;
        EXPECT_TRUE(log.lines().empty()) << type;
    }
}

TEST(DeviceCreation, TypeZeroIsTheNullDeviceInEveryShape) {
    GPDevice* shared = GPDevice::createDevice(RendererType::Null, 0);
    GPDevice* devices[] = {GPDevice::createDevice(RendererType::Null, 0),
                           GPDevice::createDevice(RendererType::Null, ShareMode::Shared, 5),
                           GPDevice::createDevice(RendererType::Null, shared, 5)};
    for (GPDevice* device : devices) {
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(typeOf(device), RendererType::Null);
        delete device;
    }
    delete shared;
}

TEST(DeviceCreation, RegisteredCreatorsReceiveTheSharedResourceAndFlags) {
    CreatorScope gles30(DeviceCreatorSlot::GLES30, &makeGles30);
    RecordingDevice* owner = new RecordingDevice();
    GPDevice* sharedDevice = owner;

    GPDevice* device = GPDevice::createDevice(RendererType::GLES30, sharedDevice, 0x21);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(typeOf(device), RendererType::GLES30);
    EXPECT_EQ(g_lastShared, static_cast<GraphicResource*>(owner));
    EXPECT_EQ(g_lastFlags, 0x21u);
    EXPECT_EQ(static_cast<RecordingDevice*>(static_cast<RendererDeviceImpl*>(device->getRendererDevice()))->getFlags(),
              0x21u);
    delete device;

    device = GPDevice::createDevice(RendererType::GLES30, ShareMode::None, 2);
    EXPECT_EQ(g_lastShared, nullptr);
    delete device;
    delete sharedDevice;
    EXPECT_EQ(RecordingDevice::s_alive, 0);
}

TEST(DeviceCreation, MetalGenerationFollowsTheSwitch) {
    CreatorScope current(DeviceCreatorSlot::Metal, &makeMetal);
    CreatorScope legacy(DeviceCreatorSlot::MetalLegacy, &makeMetalLegacy);
    ASSERT_FALSE(RendererDevice::getMetalRefactorEnable());
    auto flagsOf = [](GPDevice* d) {
        return static_cast<RecordingDevice*>(static_cast<RendererDeviceImpl*>(d->getRendererDevice()))->getFlags();
    };
    GPDevice* device = GPDevice::createDevice(RendererType::Metal, 0);
    EXPECT_EQ(flagsOf(device), 0x10000u);
    delete device;
    RendererDevice::setMetalRefactorEnable(true);
    device = GPDevice::createDevice(RendererType::Metal, 0);
    EXPECT_EQ(flagsOf(device), 0u);
    delete device;
    RendererDevice::setMetalRefactorEnable(false);
}

TEST(DeviceCreation, SwitchesStartAsDocumented) {
    EXPECT_FALSE(RendererDevice::getMetalRefactorEnable());
    EXPECT_TRUE(RendererDevice::getGLInitRefactorEnable());
    EXPECT_EQ(s_gl_device_enable, 0);
    EXPECT_EQ(b_gl_device_enable, 0);
    RendererDevice::setContextSink(true);
    RendererDevice::setInternalBind(true);
    EXPECT_EQ(s_gl_device_enable, 1);
    EXPECT_EQ(b_gl_device_enable, 1);
    RendererDevice::setContextSink(false);
    RendererDevice::setInternalBind(false);
    RendererDevice::setGLInitRefactorEnable(false);
    EXPECT_FALSE(RendererDevice::getGLInitRefactorEnable());
    RendererDevice::setGLInitRefactorEnable(true);
}

TEST(DeviceCreation, GlesWithoutContextFallsBackToTheNullDevice) {
    CreatorScope gles30(DeviceCreatorSlot::GLES30, &makeGles30);
    CreatorScope gles2(DeviceCreatorSlot::GLES2, &makeGles2);
    // A fresh thread has no current context.
    std::thread([] {
        for (int shape = 0; shape < 3; ++shape) {
            EngineLogCapture log;
            GPDevice* device = shape == 0   ? GPDevice::createGLESX(0)
                               : shape == 1 ? GPDevice::createGLESX(ShareMode::Shared, 0)
                                            : GPDevice::createGLESX(static_cast<GPDevice*>(nullptr), 0);
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(typeOf(device), RendererType::Null);
            EXPECT_EQ(log.count("RendererGLES::getVersion() called without context!"), 1);
            EXPECT_EQ(log.count("Null Renderer Running"), 1);
            delete device;
        }
    }).join();
}

int version320(bool useDevice) {
    g_versionAsked = useDevice ? 1 : 0;
    return 320;
}
int version100(bool) { return 100; }

TEST(DeviceCreation, VersionAbove300PicksGles30WhateverBit2Says) {
    CreatorScope gles30(DeviceCreatorSlot::GLES30, &makeGles30);
    VersionScope version(&version320);
    for (unsigned int flags : {0u, 4u, 8u, 12u}) {
        GPDevice* device = GPDevice::createGLESX(flags);
        EXPECT_EQ(typeOf(device), RendererType::GLES30) << flags;
        EXPECT_EQ(g_versionAsked, (flags & 8) ? 1 : 0) << flags;
        delete device;
    }
}

TEST(DeviceCreation, VersionBelow200SkipsEveryGlesCreator) {
    CreatorScope gles30(DeviceCreatorSlot::GLES30, &makeGles30);
    CreatorScope gles2(DeviceCreatorSlot::GLES2, &makeGles2);
    VersionScope version(&version100);
    GPDevice* device = GPDevice::createGLESX(0);
    EXPECT_EQ(typeOf(device), RendererType::Null);
    delete device;
}

class GlDeviceCreation : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    }
    std::unique_ptr<platform::GLContext> makeCurrent(platform::GLApi api) {
        auto context = platform::GLContext::create(api);
        EXPECT_TRUE(context && platform::GLContext::setCurrent(context.get()));
        return context;
    }
    void TearDown() override { platform::GLContext::setCurrent(nullptr); }
};

TEST_F(GlDeviceCreation, Api3ContextGivesGles30AndSaysSo) {
    CreatorScope gles30(DeviceCreatorSlot::GLES30, &makeGles30);
    CreatorScope gles2(DeviceCreatorSlot::GLES2, &makeGles2);
    auto context = makeCurrent(platform::GLApi::ES3);
    for (unsigned int flags : {0u, 4u}) {
        EngineLogCapture log;
        GPDevice* device = GPDevice::createGLESX(flags);
        EXPECT_EQ(typeOf(device), RendererType::GLES30) << flags;
        ASSERT_EQ(log.count("RendererDevice GLES30"), 1) << flags;
        for (const std::string& line : log.lines())
            if (line.find("RendererDevice GLES30") != std::string::npos) {
                EXPECT_NE(line.find("INFO"), std::string::npos) << line;
                EXPECT_NE(line.find("[LGFX_TAG]"), std::string::npos) << line;
            }
        delete device;
    }
}

TEST_F(GlDeviceCreation, FailedGles30CreationFallsBackToGles2) {
    CreatorScope gles30(DeviceCreatorSlot::GLES30, &fail);
    CreatorScope gles2(DeviceCreatorSlot::GLES2, &makeGles2);
    auto context = makeCurrent(platform::GLApi::ES3);
    EngineLogCapture log;
    GPDevice* device = GPDevice::createGLESX(0);
    EXPECT_EQ(typeOf(device), RendererType::GLES2);
    EXPECT_EQ(log.count("RendererDevice GLES2"), 1);
    EXPECT_EQ(log.count("RendererDevice GLES30"), 0);
    delete device;
}

TEST_F(GlDeviceCreation, Api2ContextGivesGles2AndFailureGivesNull) {
    CreatorScope gles30(DeviceCreatorSlot::GLES30, &makeGles30);
    auto context = makeCurrent(platform::GLApi::ES2);
    {
        CreatorScope gles2(DeviceCreatorSlot::GLES2, &makeGles2);
        GPDevice* device = GPDevice::createGLESX(0);
        EXPECT_EQ(typeOf(device), RendererType::GLES2);
        delete device;
    }
    CreatorScope gles2(DeviceCreatorSlot::GLES2, &fail);
    GPDevice* device = GPDevice::createGLESX(0);
    EXPECT_EQ(typeOf(device), RendererType::Null);
    delete device;
}

}  // namespace
