#include <cstring>
#include <random>
#include <vector>

#include "platform/metal/CommandBuffer.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Texture.h"
#include "platform/metal/tests/MtlTestSupport.h"

namespace platform::mtl {
namespace {

using GlMtlTexture = testing::GlMtlTest;

struct FormatCase {
    unsigned format;
    size_t bytesPerPixel;
};

// Bytes written through replaceRegion come back unchanged through getBytes,
// including the platform's byte order of BGRA and the one byte of A8.
TEST_F(GlMtlTexture, ReplaceThenGetBytesReturnsTheSameBytesPerFormat) {
    const FormatCase cases[] = {
        {PixelFormatRGBA8Unorm, 4}, {PixelFormatBGRA8Unorm, 4}, {PixelFormatR8Unorm, 1},   {PixelFormatA8Unorm, 1},
        {PixelFormatRG8Unorm, 2},   {PixelFormatR32Float, 4},   {PixelFormatRGBA32Float, 16}, {PixelFormatR8Uint, 1},
        {PixelFormatRGBA16Uint, 8}, {PixelFormatR32Sint, 4},
    };
    std::mt19937 rng(7);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        const int w = 5, h = 3;
        Texture* t = m_device->newTexture(TextureDescriptor::texture2D(c.format, w, h, false));
        ASSERT_NE(t, nullptr);
        std::vector<uint8_t> in(w * h * c.bytesPerPixel);
        if (c.format == PixelFormatR32Float || c.format == PixelFormatRGBA32Float) {
            for (size_t i = 0; i < in.size() / 4; ++i) {
                float f = float(rng() % 1000) / 7.0f;
                std::memcpy(&in[i * 4], &f, 4);
            }
        } else {
            for (auto& b : in) b = uint8_t(rng());
        }
        // A row stride wider than the rows: the padding must not be read.
        size_t stride = w * c.bytesPerPixel + 3;
        std::vector<uint8_t> padded(stride * h, 0xEE);
        for (int y = 0; y < h; ++y) std::memcpy(&padded[y * stride], &in[y * w * c.bytesPerPixel], w * c.bytesPerPixel);
        ASSERT_TRUE(t->replaceRegion(Region::make2D(0, 0, w, h), 0, padded.data(), stride));
        std::vector<uint8_t> out(in.size());
        ASSERT_TRUE(t->getBytes(out.data(), w * c.bytesPerPixel, Region::make2D(0, 0, w, h), 0));
        EXPECT_EQ(out, in);
        t->release();
    }
}

TEST_F(GlMtlTexture, HalfFloatTexturesReadBackAsHalves) {
    Texture* t = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA16Float, 2, 1, false));
    ASSERT_NE(t, nullptr);
    const uint16_t in[8] = {0x3C00, 0x3800, 0xC000, 0x0000, 0x3555, 0x7BFF, 0x8000, 0x3C00};  // 1, .5, -2, 0, ~1/3, max, -0, 1
    ASSERT_TRUE(t->replaceRegion(Region::make2D(0, 0, 2, 1), 0, in, sizeof in));
    uint16_t out[8] = {};
    ASSERT_TRUE(t->getBytes(out, sizeof out, Region::make2D(0, 0, 2, 1), 0));
    EXPECT_EQ(std::vector<uint16_t>(out, out + 8), std::vector<uint16_t>(in, in + 8));
    t->release();
}

TEST_F(GlMtlTexture, ASubRegionChangesOnlyItsPixels) {
    Texture* t = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatR8Unorm, 4, 4, false));
    ASSERT_NE(t, nullptr);
    std::vector<uint8_t> zeros(16, 0);
    ASSERT_TRUE(t->replaceRegion(Region::make2D(0, 0, 4, 4), 0, zeros.data(), 4));
    uint8_t block[4] = {1, 2, 3, 4};
    ASSERT_TRUE(t->replaceRegion(Region::make2D(1, 2, 2, 2), 0, block, 2));
    std::vector<uint8_t> out(16);
    ASSERT_TRUE(t->getBytes(out.data(), 4, Region::make2D(0, 0, 4, 4), 0));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}));
    t->release();
}

TEST_F(GlMtlTexture, CubeFacesAndArraySlicesHoldTheirOwnPixels) {
    Texture* cube = m_device->newTexture(TextureDescriptor::textureCube(PixelFormatRGBA8Unorm, 2, false));
    ASSERT_NE(cube, nullptr);
    TextureDescriptor ad = TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 2, 2, false);
    ad.textureType = TextureType::Type2DArray;
    ad.arrayLength = 3;
    Texture* array = m_device->newTexture(ad);
    ASSERT_NE(array, nullptr);
    for (auto [t, slices] : {std::pair{cube, 6}, std::pair{array, 3}}) {
        for (int s = 0; s < slices; ++s) {
            std::vector<uint8_t> px(16, uint8_t(10 * (s + 1)));
            ASSERT_TRUE(t->replaceRegion(Region::make2D(0, 0, 2, 2), 0, s, px.data(), 8, 0));
        }
        for (int s = 0; s < slices; ++s) {
            std::vector<uint8_t> out(16);
            ASSERT_TRUE(t->getBytes(out.data(), 8, 0, Region::make2D(0, 0, 2, 2), 0, s));
            EXPECT_EQ(out, std::vector<uint8_t>(16, uint8_t(10 * (s + 1)))) << "slice " << s;
        }
    }
    cube->release();
    array->release();
}

TEST_F(GlMtlTexture, BadDescriptorsAndRegionsAreRefused) {
    EXPECT_EQ(m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 0, 4, false)), nullptr);
    EXPECT_EQ(m_device->newTexture(TextureDescriptor::texture2D(12345u, 4, 4, false)), nullptr);
    TextureDescriptor tooManyLevels = TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 4, 4, false);
    tooManyLevels.mipmapLevelCount = 4;
    EXPECT_EQ(m_device->newTexture(tooManyLevels), nullptr);

    Texture* t = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 4, 4, true));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mipmapLevelCount(), 3);
    std::vector<uint8_t> px(4 * 4 * 4);
    const struct {
        Region region;
        int level;
        int slice;
        size_t stride;
    } bad[] = {
        {Region::make2D(1, 0, 4, 4), 0, 0, 16},  // past the right edge
        {Region::make2D(0, 0, 4, 4), 1, 0, 16},  // level 1 is 2×2
        {Region::make2D(0, 0, 1, 1), 3, 0, 16},  // no level 3
        {Region::make2D(0, 0, 1, 1), 0, 1, 16},  // no slice 1
        {Region::make2D(0, 0, 0, 1), 0, 0, 16},  // empty
        {Region::make2D(0, 0, 4, 4), 0, 0, 8},   // stride shorter than a row
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(t->replaceRegion(b.region, b.level, b.slice, px.data(), b.stride, 0));
        EXPECT_FALSE(t->getBytes(px.data(), b.stride, 0, b.region, b.level, b.slice));
    }
    t->release();
}

TEST_F(GlMtlTexture, GeneratedMipmapsAverageTheLevelAbove) {
    AutoreleasePool pool;
    Texture* t = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 2, 2, true));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->mipmapLevelCount(), 2);
    const uint8_t px[16] = {0, 0, 0, 255, 200, 0, 0, 255, 0, 100, 0, 255, 0, 0, 40, 255};
    ASSERT_TRUE(t->replaceRegion(Region::make2D(0, 0, 2, 2), 0, px, 8));
    CommandQueue* queue = m_device->newCommandQueue();
    CommandBuffer* cb = queue->commandBuffer();
    BlitCommandEncoder* blit = cb->blitCommandEncoder();
    ASSERT_NE(blit, nullptr);
    blit->generateMipmaps(t);
    blit->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    uint8_t out[4];
    ASSERT_TRUE(t->getBytes(out, 4, Region::make2D(0, 0, 1, 1), 1));
    EXPECT_NEAR(out[0], 50, 1);
    EXPECT_NEAR(out[1], 25, 1);
    EXPECT_NEAR(out[2], 10, 1);
    EXPECT_EQ(out[3], 255);
    queue->release();
    t->release();
}

}  // namespace
}  // namespace platform::mtl
