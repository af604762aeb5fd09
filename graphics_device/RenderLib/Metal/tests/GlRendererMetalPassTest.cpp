#include <gtest/gtest.h>

#include <vector>

#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"

namespace LustrinEngine {
namespace {

class GlRendererMetalPass : public mtl_testing::MetalRendererFixture {
protected:
    DeviceTexture filled(uint8_t value) {
        std::vector<uint8_t> px(4 * 4 * 4, value);
        const void* levels[1] = {px.data()};
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 4;
        info.levels = levels;
        return m_r->createTexture(&info);
    }
    std::vector<uint8_t> read(DeviceTexture t) {
        std::vector<uint8_t> out(64);
        m_r->registeredTexture(t)->m_texture->getBytes(out.data(), 16, platform::mtl::Region::make2D(0, 0, 4, 4), 0);
        return out;
    }
    static std::vector<uint8_t> solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> px;
        for (int i = 0; i < 16; ++i) px.insert(px.end(), {r, g, b, a});
        return px;
    }
    // Runs one recording on a new sequence and waits for it.
    template <class F>
    void record(F&& body) {
        handle_DeviceSequence_t* seq = m_r->createSequence();
        m_r->beginSequence(seq, true);
        body(seq);
        m_r->endSequence(seq);
        m_r->wait(m_r->submit(seq));
        m_r->destroySequence(seq);
    }
};

TEST_P(GlRendererMetalPass, OneClearColourClearsAttachmentZeroAndKeepsOne) {
    DeviceTexture a = filled(9), b = filled(7);
    AttachmentDesc colours[2];
    colours[0].texture = a;
    colours[1].texture = b;
    RenderTargetDesc desc;
    desc.colorCount = 2;
    desc.colors = colours;
    handle_DeviceFramebuffer_t* fb = m_r->createFramebuffer(&desc);
    ASSERT_NE(fb, nullptr);
    framebuffer_clear_value red;
    red.r = 1.0f;
    red.a = 1.0f;
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &red;
    record([&](handle_DeviceSequence_t* seq) {
        m_r->beginRender(fb, &clear, seq);
        auto& d = MTL::toSequence(seq)->m_renderPassDescriptor;
        EXPECT_EQ(d.colorAttachments[0].loadAction, platform::mtl::LoadAction::Clear);
        EXPECT_EQ(d.colorAttachments[1].loadAction, platform::mtl::LoadAction::Load);
        EXPECT_EQ(d.depthAttachment.texture, nullptr);
        EXPECT_EQ(MTL::toSequence(seq)->m_viewport->width, 4.0f);
        m_r->endRender(seq);  // no draw: the pass still clears
    });
    EXPECT_EQ(read(a), solid(255, 0, 0, 255));
    EXPECT_EQ(read(b), std::vector<uint8_t>(64, 7));
    m_r->destroyFramebuffer(fb);
}

TEST_P(GlRendererMetalPass, OnceAnEncoderOpenedThePassLoadsAndAMidPassClearClearsAgain) {
    DeviceTexture a = filled(0);
    AttachmentDesc colour;
    colour.texture = a;
    RenderTargetDesc desc;
    desc.colorCount = 1;
    desc.colors = &colour;
    handle_DeviceFramebuffer_t* fb = m_r->createFramebuffer(&desc);
    framebuffer_clear_value green;
    green.g = 1.0f;
    green.a = 1.0f;
    framebuffer_clear_value blue;
    blue.b = 1.0f;
    blue.a = 1.0f;
    framebuffer_clear_info first{1, &green, nullptr, nullptr};
    framebuffer_clear_info second{1, &blue, nullptr, nullptr};
    record([&](handle_DeviceSequence_t* seq) {
        MTL::Sequence* s = MTL::toSequence(seq);
        m_r->beginRender(fb, &first, seq);
        ASSERT_NE(m_r->renderEncoder(s), nullptr);  // as a draw would
        EXPECT_EQ(s->m_renderPassDescriptor.colorAttachments[0].loadAction, platform::mtl::LoadAction::Load);
        objc_ptr<platform::mtl::CommandEncoder> before = s->m_encoder;  // kept alive to compare
        m_r->clearFramebuffer(&second, seq);
        EXPECT_TRUE(before->ended());
        EXPECT_NE(s->m_encoder.get(), before.get());
        EXPECT_FALSE(s->m_encoder->ended());
        m_r->endRender(seq);
    });
    EXPECT_EQ(read(a), solid(0, 0, 255, 255));
    m_r->destroyFramebuffer(fb);
}

TEST_P(GlRendererMetalPass, FramebuffersAreRegisteredUntilDestroyedOrReleased) {
    AttachmentDesc colour;
    RenderTargetDesc desc;
    desc.colorCount = 1;
    desc.colors = &colour;
    desc.name = "mine";
    handle_DeviceFramebuffer_t* fb = m_r->createFramebuffer(&desc);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(MTL::toFramebuffer(fb)->m_label, "mine");
    desc.colors = nullptr;
    EXPECT_EQ(m_r->createFramebuffer(&desc), nullptr);
    m_r->releaseResources(false);
    m_r->destroyFramebuffer(fb);  // already freed and unregistered: ignored
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalPass, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
