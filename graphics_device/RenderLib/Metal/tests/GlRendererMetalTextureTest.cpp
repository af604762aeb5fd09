#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"
#include "platform/metal/Device.h"

namespace LustrinEngine {
namespace {

using calv_testing::EngineLogCapture;

class GlRendererMetalTexture : public mtl_testing::MetalRendererFixture {
protected:
    std::vector<uint8_t> read(DeviceTexture t, int w, int h, int slice = 0, int level = 0, int bpp = 4) {
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * bpp);
        m_r->registeredTexture(t)->m_texture->getBytes(out.data(), static_cast<size_t>(w) * bpp, 0,
                                                       platform::mtl::Region::make2D(0, 0, w, h), level, slice);
        return out;
    }
};

TEST_P(GlRendererMetalTexture, ThreeChannelDataReadsBackWithOpaqueAlpha) {
    const int w = 3, h = 2;
    std::vector<uint8_t> rgb(w * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(10 + i);
    const void* levels[1] = {rgb.data()};
    tex_create_info info;
    info.type = ImageType::Texture2D;
    info.format = LTGPixelFormat::RGB8Unorm;
    info.width = w;
    info.height = h;
    info.levels = levels;
    DeviceTexture t = m_r->createTexture(&info);
    ASSERT_TRUE(m_r->checkValid(t));
    EXPECT_EQ(m_r->registeredTexture(t)->m_texture->pixelFormat(), platform::mtl::PixelFormatRGBA8Unorm);
    EXPECT_EQ(t.texture->getPixelFormat(), LTGPixelFormat::RGB8Unorm);  // recorded as asked
    std::vector<uint8_t> px = read(t, w, h);
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(px[i * 4 + 0], rgb[i * 3 + 0]);
        EXPECT_EQ(px[i * 4 + 2], rgb[i * 3 + 2]);
        EXPECT_EQ(px[i * 4 + 3], 255);
    }
    m_r->destroyTexture(t);
    EXPECT_FALSE(m_r->checkValid(t));
}

TEST_P(GlRendererMetalTexture, ACubeFillsSixFacesFromConsecutiveImages) {
    std::vector<uint8_t> faces(6 * 2 * 2 * 4);
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 16; ++i) faces[f * 16 + i] = static_cast<uint8_t>(f * 40 + 1);
    const void* levels[1] = {faces.data()};
    tex_create_info info;
    info.type = static_cast<ImageType>(5);
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 2;
    info.levels = levels;
    DeviceTexture t = m_r->createTexture(&info);
    ASSERT_TRUE(m_r->checkValid(t));
    EXPECT_EQ(m_r->registeredTexture(t)->m_memorySize, 2 * 2 * 4 * 6);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(read(t, 2, 2, f), std::vector<uint8_t>(16, uint8_t(f * 40 + 1))) << f;
}

TEST_P(GlRendererMetalTexture, ImageTypeElevenAndUnmappedFormatsGiveEmptyHandles) {
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 2;
    info.type = static_cast<ImageType>(11);
    EngineLogCapture log;
    EXPECT_EQ(m_r->createTexture(&info).texture, nullptr);
    EXPECT_EQ(log.count("Create Texture Failed! Invalid Format: 11"), 1);
    info.type = ImageType::Texture2D;
    info.format = LTGPixelFormat::LA8Unorm;
    EXPECT_EQ(m_r->createTexture(&info).texture, nullptr);
}

TEST_P(GlRendererMetalTexture, AutomaticMipmapsBuildTheUpperLevelsFromLevelZero) {
    std::vector<uint8_t> px = {0, 0, 0, 255, 200, 0, 0, 255, 0, 100, 0, 255, 0, 0, 40, 255};
    const void* levels[2] = {px.data(), nullptr};
    tex_create_info info;
    info.type = ImageType::Texture2D;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 2;
    info.mipLevels = 2;
    info.autoGenMipmap = true;
    info.levels = levels;
    DeviceTexture t = m_r->createTexture(&info);
    ASSERT_TRUE(m_r->checkValid(t));
    std::vector<uint8_t> top = read(t, 1, 1, 0, 1);
    EXPECT_NEAR(top[0], 50, 1);
    EXPECT_NEAR(top[1], 25, 1);
    // One level only: the generation still runs and leaves level 0 alone.
    info.mipLevels = 1;
    DeviceTexture single = m_r->createTexture(&info);
    ASSERT_TRUE(m_r->checkValid(single));
    EXPECT_EQ(read(single, 2, 2), px);
}

TEST_P(GlRendererMetalTexture, ReleaseResourcesFreesTheRecordsAndKeptHandlesFailCheckValid) {
    tex_create_info info;
    info.type = ImageType::Texture2D;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 4;
    DeviceTexture t = m_r->createTexture(&info);
    ASSERT_TRUE(m_r->checkValid(t));
    platform::mtl::Texture* storage = m_r->registeredTexture(t)->m_texture.get();
    storage->retain();
    m_r->releaseResources(false);
    EXPECT_FALSE(m_r->checkValid(t));
    EXPECT_EQ(storage->retainCount(), 1u);  // the record was freed with its texture reference
    storage->release();
    // Operations on the stale handle do nothing.
    texture_update_info u;
    u.width = u.height = 1;
    uint8_t bytes[4] = {};
    u.data = bytes;
    m_r->updateTexture(t, &u);
    m_r->destroyTexture(t);
}

// Image type 6 is a texture buffer; its initial row reaches it like 1D data.
TEST_P(GlRendererMetalTexture, ImageTypeSixIsATextureBufferThatKeepsItsData) {
    std::vector<uint8_t> row(6 * 4);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(3 * i + 1);
    const void* levels[1] = {row.data()};
    tex_create_info info;
    info.type = static_cast<ImageType>(6);
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = 6;
    info.height = 1;
    info.levels = levels;
    DeviceTexture t = m_r->createTexture(&info);
    ASSERT_TRUE(m_r->checkValid(t));
    EXPECT_EQ(m_r->registeredTexture(t)->m_texture->textureType(), platform::mtl::TextureType::TypeTextureBuffer);
    EXPECT_EQ(read(t, 6, 1), row);
    m_r->destroyTexture(t);
}

// Every texture carries a real sampler of its settings; the setters rebuild it.
TEST_P(GlRendererMetalTexture, SamplersFollowTheTexturesSettings) {
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 2;
    info.magFilter = LTGFilterMode::LINEAR;
    info.wrapS = LTGWrapMode::REPEAT;
    info.wrapT = static_cast<LTGWrapMode>(3);  // mirror
    info.compareEnable = true;
    info.compareFunc = 3;
    DeviceTexture t = m_r->createTexture(&info);
    MTL::Texture* record = m_r->registeredTexture(t);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->m_sampler);
    platform::mtl::SamplerDescriptor d = record->m_sampler->descriptor();
    EXPECT_EQ(d.magFilter, platform::mtl::SamplerMinMagFilter::Linear);
    EXPECT_EQ(d.sAddressMode, platform::mtl::SamplerAddressMode::Repeat);
    EXPECT_EQ(d.tAddressMode, platform::mtl::SamplerAddressMode::MirrorRepeat);
    EXPECT_TRUE(d.compareEnabled);
    EXPECT_EQ(d.compareFunction, platform::mtl::CompareFunction::LessEqual);
    platform::mtl::SamplerState* before = record->m_sampler.get();

    texture_create_info wraps;
    wraps.wrapS = static_cast<LTGWrapMode>(2);
    wraps.wrapT = LTGWrapMode::CLAMP;
    wraps.wrapR = LTGWrapMode::CLAMP;
    m_r->setTextureWrapMode(t, &wraps);
    ASSERT_TRUE(record->m_sampler);
    EXPECT_NE(record->m_sampler.get(), before);
    d = record->m_sampler->descriptor();
    EXPECT_EQ(d.sAddressMode, platform::mtl::SamplerAddressMode::ClampToZero);
    EXPECT_EQ(d.magFilter, platform::mtl::SamplerMinMagFilter::Linear);  // kept
    EXPECT_FALSE(d.compareEnabled);  // rebuilt samplers do not compare

    MTL::Texture stranger;
    m_r->setTextureFilterMode(DeviceTexture(&stranger), &wraps);  // another renderer's texture: nothing
    EXPECT_FALSE(stranger.m_sampler);
    m_r->destroyTexture(t);
}

// An external texture wraps the platform texture given through ids, unregistered.
TEST_P(GlRendererMetalTexture, ExternalTexturesWrapTheGivenTextureWithoutRegistering) {
    platform::mtl::Texture* platformTexture =
        m_r->device()->newTexture(platform::mtl::TextureDescriptor::texture2D(platform::mtl::PixelFormatRGBA8Unorm, 3, 2, false));
    ASSERT_NE(platformTexture, nullptr);
    int buffer = 0;
    unsigned int ids[2];
    std::memcpy(ids, &platformTexture, sizeof(platformTexture));
    DeviceTexture t = m_r->createTextureFromExternalTexture(ids, &buffer, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm,
                                                            3, 2, false, false, "external");
    auto* record = dynamic_cast<MTL::Texture*>(t.texture);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_texture.get(), platformTexture);
    EXPECT_EQ(record->getNativeBuffer(), &buffer);
    EXPECT_EQ(record->getWidth(), 3);
    EXPECT_FALSE(m_r->checkValid(t));
    EXPECT_EQ(platformTexture->retainCount(), 2u);
    delete record;
    EXPECT_EQ(platformTexture->retainCount(), 1u);
    platformTexture->release();
    EXPECT_EQ(m_r->createTextureFromExternalTexture(nullptr, nullptr, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm,
                                                    1, 1, false, false, "none").texture,
              nullptr);
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalTexture, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
