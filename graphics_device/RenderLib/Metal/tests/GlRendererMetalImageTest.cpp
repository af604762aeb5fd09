// Image operations of both Metal generations against CPU references: reads
// direct and through the blit renderer (flip, rotation, three-channel
// results), copies between textures, and drawImage into an open pass at the
// source size and at the destination offset.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics_device/RenderLib/Metal/MetalBlitRenderer.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace LustrinEngine {
namespace {

using Pixels = std::vector<uint8_t>;

// A distinct texel everywhere: nearest copies are exact.
Pixels pattern(int width, int height) {
    Pixels p(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* t = &p[static_cast<size_t>((y * width + x) * 4)];
            t[0] = static_cast<uint8_t>(x * 2);
            t[1] = static_cast<uint8_t>(y * 5);
            t[2] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
            t[3] = 255;
        }
    return p;
}

class GlRendererMetalImage : public mtl_testing::MetalRendererFixture {
protected:
    void TearDown() override {
        if (m_r) {
            for (handle_DeviceFramebuffer_t* fb : m_framebuffers) m_r->destroyFramebuffer(fb);
            for (DeviceTexture t : m_textures) m_r->destroyTexture(t);
        }
        mtl_testing::MetalRendererFixture::TearDown();
    }
    DeviceTexture texture(int width, int height, const Pixels* data) {
        const void* levels[1] = {data ? data->data() : nullptr};
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = width;
        info.height = height;
        info.levels = data ? levels : nullptr;
        DeviceTexture t = m_r->createTexture(&info);
        m_textures.push_back(t);
        return t;
    }
    Pixels read(DeviceTexture t, int width, int height, FlipMode flip = FlipMode::None,
                RotateMode rotate = RotateMode::None, LTGPixelFormat format = LTGPixelFormat::RGBA8Unorm,
                int channels = 4, int srcWidth = 0, int srcHeight = 0) {
        Pixels out(static_cast<size_t>(width * height * channels), 0xEE);
        image_read_info info;
        info.texture = t;
        info.format = format;
        info.srcWidth = srcWidth ? srcWidth : width;
        info.srcHeight = srcHeight ? srcHeight : height;
        info.dstWidth = width;
        info.dstHeight = height;
        info.flip = flip;
        info.rotate = rotate;
        info.pixels = out.data();
        EXPECT_TRUE(m_r->readImage(&info));
        return out;
    }
    // Exact, with actual and diff images written on a mismatch.
    static void expectSame(const Pixels& got, const Pixels& want, int width, int height, const char* name) {
        ASSERT_EQ(got.size(), want.size());
        const platform::testing::CompareResult r = platform::testing::compareRgba(got, want, width, height, 0, name);
        EXPECT_TRUE(r.match) << name << ": " << r.mismatched << " pixels differ, see " << r.diffPath;
    }
    std::vector<DeviceTexture> m_textures;
    std::vector<handle_DeviceFramebuffer_t*> m_framebuffers;
};

TEST_P(GlRendererMetalImage, ReadWithoutChangesReadsTheTextureDirectly) {
    const Pixels source = pattern(100, 50);
    DeviceTexture t = texture(100, 50, &source);
    expectSame(read(t, 100, 50), source, 100, 50, "metal_read_direct");
    // No copy was drawn: the blit renderer made no pipeline state.
    EXPECT_EQ(m_r->blitRenderer()->cachedStateCount(), 0u);
}

TEST_P(GlRendererMetalImage, ReadWithFlipGivesTheRowsBottomToTop) {
    const Pixels source = pattern(100, 50);
    DeviceTexture t = texture(100, 50, &source);
    Pixels want(source.size());
    for (int y = 0; y < 50; ++y)
        std::copy(source.begin() + (49 - y) * 400, source.begin() + (50 - y) * 400, want.begin() + y * 400);
    expectSame(read(t, 100, 50, FlipMode::Vertical), want, 100, 50, "metal_read_flip");
    Pixels mirrored(source.size());
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            std::copy_n(source.begin() + (y * 100 + 99 - x) * 4, 4, mirrored.begin() + (y * 100 + x) * 4);
    expectSame(read(t, 100, 50, FlipMode::Horizontal), mirrored, 100, 50, "metal_read_mirror");
}

TEST_P(GlRendererMetalImage, ReadWithRotationOneTurnsClockwise) {
    const Pixels source = pattern(100, 50);
    DeviceTexture t = texture(100, 50, &source);
    // Output (x', y') of 50×100 shows source (y', 49 - x').
    Pixels want(source.size());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x)
            std::copy_n(source.begin() + ((49 - x) * 100 + y) * 4, 4, want.begin() + (y * 50 + x) * 4);
    expectSame(read(t, 50, 100, FlipMode::None, RotateMode::Rotate90, LTGPixelFormat::RGBA8Unorm, 4, 100, 50), want,
               50, 100, "metal_read_rotate90");
}

TEST_P(GlRendererMetalImage, AThreeChannelReadReturnsPackedPixels) {
    const Pixels source = pattern(8, 4);
    DeviceTexture t = texture(8, 4, &source);
    Pixels want;
    for (size_t i = 0; i < source.size(); i += 4) want.insert(want.end(), source.begin() + i, source.begin() + i + 3);
    const Pixels got = read(t, 8, 4, FlipMode::None, RotateMode::None, LTGPixelFormat::RGB8Unorm, 3);
    EXPECT_EQ(got, want);
}

TEST_P(GlRendererMetalImage, AnUnmappedFormatIsRefusedAndNothingWritten) {
    const Pixels source = pattern(4, 4);
    DeviceTexture t = texture(4, 4, &source);
    Pixels out(64, 0xEE);
    image_read_info info;
    info.texture = t;
    info.format = LTGPixelFormat::Invalid;
    info.srcWidth = info.srcHeight = info.dstWidth = info.dstHeight = 4;
    info.pixels = out.data();
    EXPECT_FALSE(m_r->readImage(&info));
    EXPECT_EQ(out, Pixels(64, 0xEE));
}

TEST_P(GlRendererMetalImage, AFourByFourCopyIsExact) {
    const Pixels source = pattern(4, 4);
    DeviceTexture src = texture(4, 4, &source);
    DeviceTexture dst = texture(4, 4, nullptr);
    image_blit_info info;
    info.src = src;
    info.dst = dst;
    info.srcWidth = info.srcHeight = info.dstWidth = info.dstHeight = 4;
    EXPECT_TRUE(m_r->blitImage(&info));
    expectSame(read(dst, 4, 4), source, 4, 4, "metal_blit_4x4");
    info.rotate = static_cast<RotateMode>(4);  // not a quarter turn: logged, not encoded
    EXPECT_FALSE(m_r->blitImage(&info));
}

// drawImage into an 8×8 pass cleared to black: at the source size when the
// destination size is 0, at the destination offset when one is given.
TEST_P(GlRendererMetalImage, DrawImageUsesTheSourceSizeAndTheDestinationOffset) {
    const Pixels source = pattern(4, 4);
    DeviceTexture src = texture(4, 4, &source);
    for (auto [dx, dy] : {std::pair<int, int>{0, 0}, {3, 2}}) {
        SCOPED_TRACE(dx * 10 + dy);
        DeviceTexture target = texture(8, 8, nullptr);
        AttachmentDesc attachment;
        attachment.texture = target;
        RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &attachment;
        handle_DeviceFramebuffer_t* fb = m_r->createFramebuffer(&desc);
        m_framebuffers.push_back(fb);
        handle_DeviceSequence_t* seq = m_r->createSequence();
        m_r->beginSequence(seq, true);
        framebuffer_clear_value black;
        black.a = 1.0f;
        framebuffer_clear_info clear;
        clear.colorCount = 1;
        clear.colors = &black;
        m_r->beginRender(fb, &clear, seq);
        image_draw_info info;
        info.texture = src;
        info.srcWidth = info.srcHeight = 4;
        info.dstX = dx;
        info.dstY = dy;
        EXPECT_TRUE(m_r->drawImage(&info, seq));
        m_r->endRender(seq);
        m_r->endSequence(seq);
        m_r->wait(m_r->submit(seq));
        m_r->destroySequence(seq);
        Pixels want(8 * 8 * 4, 0);
        for (int i = 3; i < 256; i += 4) want[static_cast<size_t>(i)] = 255;
        for (int y = 0; y < 4; ++y)
            std::copy_n(source.begin() + y * 16, 16, want.begin() + ((y + dy) * 8 + dx) * 4);
        expectSame(read(target, 8, 8), want, 8, 8, "metal_draw_image");
    }
    image_draw_info none;
    none.texture = src;
    EXPECT_FALSE(m_r->drawImage(&none, nullptr));  // no open pass
}

// A source rectangle inside the texture is sampled from x/W to (x + w)/W:
// the copy holds exactly the rectangle's texels.
TEST_P(GlRendererMetalImage, ASubRectangleCopiesExactlyItsTexels) {
    const Pixels source = pattern(8, 4);
    DeviceTexture src = texture(8, 4, &source);
    DeviceTexture dst = texture(3, 2, nullptr);
    image_blit_info info;
    info.src = src;
    info.dst = dst;
    info.srcX = 5;
    info.srcY = 2;
    info.srcWidth = info.dstWidth = 3;
    info.srcHeight = info.dstHeight = 2;
    EXPECT_TRUE(m_r->blitImage(&info));
    Pixels want;
    for (int y = 2; y < 4; ++y) want.insert(want.end(), source.begin() + (y * 8 + 5) * 4, source.begin() + (y * 8 + 8) * 4);
    expectSame(read(dst, 3, 2), want, 3, 2, "metal_blit_subrect");
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalImage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
