#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceUtils.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/Null/RendererNull.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;

constexpr const char* kRunning = "Null Renderer Running";

class NullDevice : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = GPDevice::createDevice(RendererType::Null, 0);
        ASSERT_NE(m_device, nullptr);
        m_renderer = static_cast<GPDevice*>(m_device)->getRendererDevice();
        ASSERT_NE(m_renderer, nullptr);
    }
    void TearDown() override { delete m_device; }

    GPDevice* m_device = nullptr;
    RendererDevice* m_renderer = nullptr;
};

TEST_F(NullDevice, EachCallWritesItsRunningLinesAndOwnMessages) {
    unsigned char nv21[12] = {};
    int surface = 0;
    raw_image_info rgba;
    rgba.format = 43;
    texture_convert_info convert;
    convert.image = &rgba;
    PropertiesById props;
    Vector4f v(1, 2, 3, 4);

    struct Case {
        const char* call;
        std::function<void(RendererDevice*)> run;
        int running;
        const char* message;  // the call's own line, if any
    } cases[] = {
        {"getRendererType", [](RendererDevice* r) { r->getRendererType(); }, 0, nullptr},
        {"queryInterfaceById", [](RendererDevice* r) { r->queryInterfaceById(0); }, 0, nullptr},
        {"getComputerDevice", [](RendererDevice* r) { r->getComputerDevice(); }, 0, nullptr},
        {"createWindow", [&](RendererDevice* r) { r->createWindow(&surface); }, 0, nullptr},
        {"destroyWindow", [&](RendererDevice* r) { r->destroyWindow(reinterpret_cast<handle_DeviceWindow_t*>(&surface)); }, 0, nullptr},
        {"attachColor", [](RendererDevice* r) { r->attachColor(nullptr, DeviceTexture(), LTGMSAAMode::NONE); }, 0, nullptr},
        {"init", [](RendererDevice* r) { r->init(); }, 1, nullptr},
        {"deinit", [](RendererDevice* r) { r->deinit(); }, 1, nullptr},
        {"bind", [](RendererDevice* r) { r->bind(false); }, 1, nullptr},
        {"pushState", [](RendererDevice* r) { r->pushState(3); }, 1, nullptr},
        {"getAllocatedGPUMemory", [](RendererDevice* r) { EXPECT_EQ(r->getAllocatedGPUMemory(), 0); }, 1, nullptr},
        {"getCaps", [](RendererDevice* r) { EXPECT_EQ(r->getCaps(), 0u); }, 1, nullptr},
        {"getLimits", [](RendererDevice* r) { EXPECT_EQ(r->getLimits()->maxTextureSize, 0); }, 1, nullptr},
        {"getSupportedMacros", [](RendererDevice* r) { EXPECT_TRUE(r->getSupportedMacros().empty()); }, 1, nullptr},
        {"GetPropertyBlockInt", [](RendererDevice* r) { EXPECT_FALSE(r->GetPropertyBlockInt()); }, 1, nullptr},
        {"getSharedResourceManager", [](RendererDevice* r) { EXPECT_FALSE(r->getSharedResourceManager()); }, 1, nullptr},
        {"createSequence", [](RendererDevice* r) { EXPECT_EQ(r->createSequence(), nullptr); }, 1, nullptr},
        {"submit with flag", [](RendererDevice* r) { EXPECT_EQ(r->submit(nullptr, true), nullptr); }, 1, nullptr},
        {"createEntity", [](RendererDevice* r) { EXPECT_EQ(r->createEntity(nullptr, nullptr, nullptr), nullptr); }, 1, nullptr},
        {"clearColorAttachment", [](RendererDevice* r) { r->clearColorAttachment(0, 0, 0, 1, nullptr); }, 1, nullptr},
        {"SetVector", [&](RendererDevice* r) { r->SetVector(3, v); }, 1, nullptr},
        {"draw with properties", [&](RendererDevice* r) { r->draw(nullptr, props, nullptr, nullptr); }, 1, nullptr},
        {"createTextureFromNativeBuffer", [&](RendererDevice* r) { r->createTextureFromNativeBuffer(&surface, false, false, true); }, 1, nullptr},
        {"createTextureFromPlane (shared default)", [&](RendererDevice* r) { EXPECT_TRUE(r->createTextureFromPlane(&surface, 0, LTGPixelFormat::R8Unorm).isNull()); }, 0, nullptr},
        {"createTexture2D", [](RendererDevice* r) { r->createTexture2D(4, 4, nullptr, LTGPixelFormat::RGBA8Unorm, LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP, nullptr, "t", false, false); }, 1, nullptr},
        {"setTextureWrapMode", [](RendererDevice* r) { r->setTextureWrapMode(DeviceTexture(), LTGWrapMode::REPEAT, LTGWrapMode::Mirror, LTGWrapMode::CLAMP); }, 1, nullptr},
        {"updateTexture with data", [](RendererDevice* r) { r->updateTexture(DeviceTexture(), static_cast<const void*>(nullptr)); }, 1, "updateTexture(): invalid DeviceTexture"},
        {"drawImage on a bare texture", [](RendererDevice* r) { EXPECT_FALSE(r->drawImage(DeviceTexture(), FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR)); }, 1, "drawImage(): invalid DeviceTexture"},
        {"blitImage on bare textures", [](RendererDevice* r) { EXPECT_FALSE(r->blitImage(DeviceTexture(), DeviceTexture(), FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR)); }, 1, "blitImage(): invalid src or dst DeviceTexture"},
        {"createTextureFromRawData, not 4:2:0", [&](RendererDevice* r) { EXPECT_TRUE(r->createTextureFromRawData(&convert).isNull()); }, 0, "createTextureFromRawData(): unsupported pixel format"},
        // three textures, one conversion, two destroys
        {"createTextureFromNv21Data", [&](RendererDevice* r) { EXPECT_EQ(r->createTextureFromNv21Data(4, 2, nv21, FlipMode::None, RotateMode::None, LTGPixelFormat::RGBA8Unorm, "o").texture, RendererNull::nullTextureObject()); }, 6, nullptr},
    };
    for (const Case& c : cases) {
        EngineLogCapture log;
        c.run(m_renderer);
        EXPECT_EQ(log.count(kRunning), c.running) << c.call;
        if (c.message) {
            EXPECT_EQ(log.count(c.message), 1) << c.call;
        }
        for (const std::string& line : log.lines())
            if (line.find(kRunning) != std::string::npos) {
                EXPECT_NE(line.find("ERROR"), std::string::npos) << line;
                EXPECT_NE(line.find("[LE_RenderLib]"), std::string::npos) << line;
            }
    }
}

TEST_F(NullDevice, HandsOutSharedStaticObjects) {
    EngineLogCapture log;
    handle_DeviceBuffer_t* a = m_renderer->createBuffer(BufferType::Vertex, BufferUsage::Static, 16, nullptr);
    handle_DeviceBuffer_t* b = m_renderer->createBuffer(BufferType::Index, BufferUsage::Dynamic, 8, nullptr, "b");
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    m_renderer->destroyBuffer(a);
    VertexAttribMapWrap attribs;
    EXPECT_NE(m_renderer->createPipeline({}, attribs), nullptr);
    EXPECT_EQ(m_renderer->createPipeline({}, attribs), m_renderer->createPipeline({}, attribs));

    tex_create_info info;
    DeviceTexture texture = m_renderer->createTexture(&info);
    EXPECT_EQ(texture.texture, RendererNull::nullTextureObject());
    EXPECT_EQ(texture.tag, 15u);
    EXPECT_FALSE(m_renderer->checkValid(texture));
    EXPECT_EQ(texture.wrapper()->getImageType(), ImageType::None);
    EXPECT_EQ(texture.wrapper()->getFilterModeMag(), LTGFilterMode::LINEAR);
    EXPECT_EQ(texture.wrapper()->getFilterModeMip(), LTGFilterMipmapMode::LINEAR);

    // A second null device hands out the same objects; deleting it leaves ours working.
    GPDevice* other = GPDevice::createDevice(RendererType::Null, 0);
    EXPECT_EQ(other->getRendererDevice()->createBuffer(BufferType::Vertex, BufferUsage::Static, 4, nullptr), a);
    delete other;
    EXPECT_EQ(m_renderer->createTexture(&info), texture);
}

TEST_F(NullDevice, OnlyTheRendererPartAnswers) {
    EngineLogCapture log;
    EXPECT_EQ(m_device->queryInterfaceById(0), static_cast<void*>(static_cast<RendererDeviceImpl*>(m_renderer)));
    EXPECT_EQ(m_device->queryInterfaceById(1), nullptr);
    EXPECT_EQ(m_device->queryInterfaceById(2), nullptr);
    EXPECT_EQ(m_device->queryInterfaceById(3), nullptr);
    EXPECT_EQ(static_cast<GPDevice*>(m_device)->getComputerDevice(), nullptr);
    EXPECT_EQ(m_device->getGPDevice(), m_device);
    EXPECT_EQ(m_renderer->getGPDevice(), m_device);
    EXPECT_EQ(m_device->getRendererType(), RendererType::Null);
    EXPECT_EQ(log.count(kRunning), 0);
    // No compute library: the utilities do nothing.
    Utils::bitonicSortU32(m_device, nullptr, 0, nullptr, nullptr, false, nullptr);
    Utils::waitUntilCompleted(m_device, nullptr);
    EXPECT_EQ(log.count(kRunning), 0);
}

TEST_F(NullDevice, ReadingBackACreatedTextureWritesNothing) {
    tex_create_info info;
    info.width = 2;
    info.height = 2;
    DeviceTexture texture = m_renderer->createTexture(&info);
    std::vector<unsigned char> pixels(16, 0xA5);
    EngineLogCapture log;
    EXPECT_FALSE(m_renderer->readImage(texture, 2, 2, pixels.data(), FlipMode::None, RotateMode::None,
                                       LTGFilterMode::NEAREST, LTGPixelFormat::RGBA8Unorm));
    EXPECT_EQ(log.count("readImage(): invalid DeviceTexture"), 1);
    for (unsigned char p : pixels) EXPECT_EQ(p, 0xA5);
}

TEST(NullDeviceLife, ConstructorAndDestructorEachLogOnce) {
    EngineLogCapture log;
    GPDevice* device = GPDevice::createDevice(RendererType::Null, 0);
    EXPECT_EQ(log.count(kRunning), 1);
    delete device;  // the whole object, through its GPDevice part
    EXPECT_EQ(log.count(kRunning), 2);
}

}  // namespace
