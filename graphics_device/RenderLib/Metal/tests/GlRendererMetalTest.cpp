#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/gl/GLContext.h"
#include "platform/metal/Device.h"
#include "platform/ui/View.h"

namespace LustrinEngine {
namespace {

using calv_testing::EngineLogCapture;

// Every behaviour runs over both generations: the parameter is the refactor switch.
class GlRendererMetal : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no OpenGL ES";
        ThreadContext::init();
        registerMetalDeviceCreators();
        m_savedSwitch = RendererDevice::getMetalRefactorEnable();
        RendererDevice::setMetalRefactorEnable(GetParam());
    }
    void TearDown() override {
        delete m_gp;
        RendererDevice::setMetalRefactorEnable(m_savedSwitch);
        s_gl_device_enable = 0;
        b_gl_device_enable = 0;
    }
    RendererMetal* make(unsigned flags = 0) {
        m_gp = GPDeviceImpl::createDevice(RendererType::Metal, flags);
        auto* metal = dynamic_cast<RendererMetal*>(m_gp);
        if (metal) metal->init();
        return metal;
    }
    // Runs a command that blocks the sequence's command buffer until `go`.
    static void holdUntil(MTL::Sequence* s, std::atomic<bool>* go) {
        s->m_commandBuffer->record([go] {
            while (!go->load()) std::this_thread::yield();
        });
    }
    GPDeviceImpl* m_gp = nullptr;
    bool m_savedSwitch = false;
};

TEST_P(GlRendererMetal, TypeSixIsTheGenerationTheSwitchPicks) {
    RendererMetal* r = make();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->legacy(), !GetParam());
    EXPECT_EQ(r->getRendererType(), RendererType::Metal);
    EXPECT_NE(r->queryInterfaceById(0), nullptr);
    EXPECT_NE(r->queryInterfaceById(1), nullptr);
    EXPECT_NE(r->queryInterfaceById(2), nullptr);
    EXPECT_EQ(r->queryInterfaceById(3), nullptr);
    EXPECT_EQ(*r->getOrInitCaps(), 0x9AC0Fu);
    EXPECT_EQ(r->getOrInitLimits()->maxTextureSize, 0x10000000);
    EXPECT_EQ(r->getOrInitLimits()->maxVertexUniformVectors, 31);
    EXPECT_EQ(r->getOrInitLimits()->maxFragmentUniformVectors, 31);
    EXPECT_EQ(r->bufferAlignment(0), 4u);
    EXPECT_EQ(r->bufferAlignment(2), 16u);
}

TEST_P(GlRendererMetal, WithoutADeviceCreationFailsWithItsLine) {
    EngineLogCapture log;
    platform::mtl::Device::setDefaultDeviceUnavailable(true);
    EXPECT_EQ(GPDeviceImpl::createDevice(RendererType::Metal, 0), nullptr);
    platform::mtl::Device::setDefaultDeviceUnavailable(false);
    EXPECT_EQ(log.count("Create MTLDevice Failed!"), 1);
}

TEST_P(GlRendererMetal, ASecondFrameOnAWindowWaitsForTheFirstToComplete) {
    RendererMetal* r = make();
    ASSERT_NE(r, nullptr);
    platform::ui::View view(4, 4);
    handle_DeviceWindow_t* window = r->createWindow(&view);
    ASSERT_NE(window, nullptr);
    std::atomic<bool> go{false};
    r->beginFrame(window);
    holdUntil(MTL::toWindow(window)->m_sequence, &go);
    r->endFrame();
    std::atomic<bool> begun{false};
    std::thread second([&] {
        r->beginFrame(window);
        begun = true;
        r->endFrame();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(begun.load());
    go = true;
    second.join();
    EXPECT_TRUE(begun.load());
    r->destroyWindow(window);
}

TEST_P(GlRendererMetal, WithoutFenceSubmitGivesNullAndTheNextBeginDoesNotWait) {
    RendererMetal* r = make();
    ASSERT_NE(r, nullptr);
    handle_DeviceSequence_t* seq = r->createSequence();
    std::atomic<bool> go{false};
    r->beginSequence(seq, false);
    holdUntil(MTL::toSequence(seq), &go);
    r->endSequence(seq);
    EXPECT_EQ(r->submit(seq), nullptr);
    r->beginSequence(seq, true);  // would hang here if it waited
    EXPECT_EQ(MTL::toSequence(seq)->m_commandBuffer->status(), platform::mtl::CommandBufferStatus::NotEnqueued);
    go = true;  // buffers run in commit order: the next one needs the first done
    r->endSequence(seq);
    handle_DeviceFence_t* fence = r->submit(seq);
    EXPECT_NE(fence, nullptr);
    r->wait(fence);
    r->wait(fence);  // once waited on, returns at once
    r->wait(nullptr);
    r->destroySequence(seq);
}

TEST_P(GlRendererMetal, ARecordingNeverEndedDoesNotBlockTheNextBegin) {
    EngineLogCapture log;
    RendererMetal* r = make();
    ASSERT_NE(r, nullptr);
    handle_DeviceSequence_t* seq = r->createSequence();
    r->beginSequence(seq, true);
    r->beginSequence(seq, true);  // the first recording was never ended
    EXPECT_EQ(log.count("its fence is dropped"), 1);
    r->endSequence(seq);
    r->wait(r->submit(seq));
    r->destroySequence(seq);
}

TEST_P(GlRendererMetal, EndFrameWithoutAWindowSubmitsTheDefaultSequence) {
    RendererMetal* r = make();
    ASSERT_NE(r, nullptr);
    r->beginFrame(nullptr);
    EXPECT_EQ(getCurrentSequence(), MTL::toHandle(r->defaultSequence()));
    platform::mtl::CommandBuffer* cb = r->defaultSequence()->m_commandBuffer.get();
    r->endFrame();
    EXPECT_GE(cb->status(), platform::mtl::CommandBufferStatus::Scheduled);
    EXPECT_EQ(getCurrentSequence(), nullptr);
    EXPECT_EQ(getCurrentWindow(), nullptr);
}

TEST_P(GlRendererMetal, AWindowFrameAppearsOnItsLayer) {
    RendererMetal* r = make();
    ASSERT_NE(r, nullptr);
    platform::ui::View view(3, 2);
    handle_DeviceWindow_t* window = r->createWindow(&view);
    EXPECT_EQ(view.layer()->pixelFormat(), 80u);
    r->beginFrame(window);
    framebuffer_clear_value blue;
    blue.b = 1.0f;
    blue.a = 1.0f;
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &blue;
    r->beginRender(nullptr, &clear, nullptr);  // the window's framebuffer
    r->endRender(nullptr);
    r->endFrame();
    // Presentation is committed after the frame: a later buffer completing
    // proves it ran.
    {
        platform::mtl::AutoreleasePool pool;
        platform::mtl::CommandBuffer* after = r->commandQueue()->commandBuffer();
        after->commit();
        after->waitUntilCompleted();
    }
    EXPECT_EQ(view.layer()->frameCount(), 1u);
    platform::ui::LayerImage image = view.layer()->lastImage();
    ASSERT_EQ(image.rgba.size(), 3u * 2 * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        EXPECT_EQ((std::vector<uint8_t>(image.rgba.begin() + i, image.rgba.begin() + i + 4)),
                  (std::vector<uint8_t>{0, 0, 255, 255}));
    r->destroyWindow(window);
}

TEST_P(GlRendererMetal, AnEmptyLayerLogsTheNilDrawableLines) {
    RendererMetal* r = make();
    ASSERT_NE(r, nullptr);
    platform::ui::View view;  // 0×0
    handle_DeviceWindow_t* window = r->createWindow(&view);
    EngineLogCapture log;
    r->beginFrame(window);
    r->endFrame();
    EXPECT_EQ(log.count("RendererMetal::beginFrame() nextDrawable returns nil!"), 1);
    EXPECT_EQ(log.count("Layer's device="), 1);
    EXPECT_EQ(log.count("RendererMetal::endFrame() window->m_drawable is nil!"), 1);
    for (const std::string& line : log.lines())
        if (line.find("nil!") != std::string::npos)
            EXPECT_NE(line.find(GetParam() ? "LGFX_TAG" : "LE_EFFECT_TAG"), std::string::npos) << line;
    EXPECT_EQ(view.layer()->frameCount(), 0u);
    r->destroyWindow(window);
}

TEST_P(GlRendererMetal, BindPushesABitAndOnlyForcedLevelsBindTheGlDevice) {
    s_gl_device_enable = 1;
    RendererMetal* r = make(8);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->contextSink());
    EXPECT_FALSE(r->internalBind());
    EXPECT_TRUE(r->getSharedResourceManager());
    GL::Device& gl = GL::Device::getInstance();
    gl.init();
    r->bind(false);
    EXPECT_FALSE(gl.holdsMainContext());
    r->bind(true);
    EXPECT_TRUE(gl.holdsMainContext());
    EXPECT_EQ(r->bindDepth(), 1);  // 0b01: the outer level is unforced
    r->unbind(false);
    EXPECT_FALSE(gl.holdsMainContext());
    r->unbind(false);
    EXPECT_EQ(r->bindDepth(), 0);
    {
        EngineLogCapture log;
        r->bind(false);
        r->unbind(true);
        EXPECT_EQ(log.count("does not support force unbind!"), 1);
        EXPECT_EQ(r->bindDepth(), 0);
    }
}

TEST_P(GlRendererMetal, WithTheSinkSwitchOffNothingBinds) {
    RendererMetal* r = make(8);  // switch off
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->contextSink());
    EXPECT_FALSE(r->getSharedResourceManager());
    r->bind(true);
    EXPECT_EQ(r->bindDepth(), 0);
    EXPECT_FALSE(GL::Device::getInstance().holdsMainContext());
    r->unbind(false);
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetal, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
