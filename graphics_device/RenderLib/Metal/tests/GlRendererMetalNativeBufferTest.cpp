// Native pixel buffers as textures of both Metal generations: the format and
// colour-space tables (with their system-version branches), rebinding the
// buffer already bound, a bi-planar full-range buffer replacing a texture of
// another size under the same handle, and friend textures of GL textures.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/device/DeviceIdentity.h"

namespace LustrinEngine {
namespace {

using platform::cv::PixelBuffer;
using platform::cv::YCbCrMatrix;

struct Buffer {
    explicit Buffer(uint32_t format, int w = 4, int h = 4) : p(PixelBuffer::create(w, h, format)) {}
    ~Buffer() {
        if (p) p->release();
    }
    PixelBuffer* p;
};

class SystemVersion {
public:
    explicit SystemVersion(float version) { platform::overrideDeviceIdentity("iPhone13,2", version); }
    ~SystemVersion() { platform::clearDeviceIdentityOverride(); }
};

class GlRendererMetalNativeBuffer : public mtl_testing::MetalRendererFixture {};

TEST_P(GlRendererMetalNativeBuffer, PixelFormatsOfOnePlaneBuffers) {
    struct Case {
        uint32_t format;
        bool keepBGRA;
        float version;
        LTGPixelFormat want;
    };
    const Case cases[] = {
        {platform::cv::kPixelFormat32BGRA, true, 15.0f, LTGPixelFormat::BGRA8Unorm},
        {platform::cv::kPixelFormat32BGRA, false, 15.0f, LTGPixelFormat::RGBA8Unorm},
        {platform::cv::kPixelFormatOneComponent8, false, 15.0f, LTGPixelFormat::R8Unorm},
        {platform::cv::kPixelFormat64RGBAHalf, false, 15.0f, LTGPixelFormat::RGBA16Sfloat},
        {platform::cv::kPixelFormatDepthFloat32, false, 15.0f, LTGPixelFormat::R32Sfloat},
        {platform::cv::kPixelFormatDisparityFloat16, false, 15.0f, LTGPixelFormat::R16Sfloat},
        {platform::cv::kPixelFormat64RGBALE, false, 14.1f, LTGPixelFormat::Invalid},
        {platform::cv::kPixelFormat64RGBALE, false, 14.2f, LTGPixelFormat::RGBA16Unorm},
        {platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange, false, 15.0f, LTGPixelFormat::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&c.format), 4) + " " + std::to_string(c.version));
        SystemVersion version(c.version);
        Buffer b(c.format);
        ASSERT_NE(b.p, nullptr);
        EXPECT_EQ(RendererMetal::getPixelFormat(b.p, c.keepBGRA), c.want);
    }
    // Before 14.2 the conversion fails and the record stays empty.
    SystemVersion version(14.0f);
    Buffer b(platform::cv::kPixelFormat64RGBALE);
    MTL::Texture record;
    EXPECT_FALSE(m_r->convertBuffer(b.p, 0, RendererMetal::getPixelFormat(b.p, false), record));
    EXPECT_FALSE(record.m_texture);
}

TEST_P(GlRendererMetalNativeBuffer, ColourSpacesOfYuvBuffers) {
    const uint32_t video = platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange;
    const uint32_t full = platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange;
    struct Case {
        uint32_t format;
        YCbCrMatrix matrix;
        float version;
        HALColorSpace want;
    };
    using S = HALColorSpace;
    const Case cases[] = {
        {video, YCbCrMatrix::None, 15.0f, S::HALCOLORSPACE_BT601_VIDEO},
        {full, YCbCrMatrix::None, 15.0f, S::HALCOLORSPACE_BT601_VIDEO},
        {video, YCbCrMatrix::ITU_R_601_4, 15.0f, S::HALCOLORSPACE_BT601_VIDEO},
        {full, YCbCrMatrix::ITU_R_601_4, 15.0f, S::HALCOLORSPACE_BT601_FULL},
        {video, YCbCrMatrix::ITU_R_709_2, 15.0f, S::HALCOLORSPACE_BT709_VIDEO},
        {full, YCbCrMatrix::ITU_R_709_2, 15.0f, S::HALCOLORSPACE_BT709_FULL},
        {video, YCbCrMatrix::ITU_R_2020, 9.0f, S::HALCOLORSPACE_BT2020_VIDEO},
        {full, YCbCrMatrix::ITU_R_2020, 9.0f, S::HALCOLORSPACE_BT2020_FULL},
        {video, YCbCrMatrix::ITU_R_2020, 8.4f, S::HALCOLORSPACE_UNKNOWN},
        {full, YCbCrMatrix::Other, 15.0f, S::HALCOLORSPACE_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.matrix) * 100 + static_cast<int>(c.version));
        SystemVersion version(c.version);
        Buffer b(c.format);
        b.p->setYCbCrMatrix(c.matrix);
        EXPECT_EQ(RendererMetal::getColorSpace(b.p, c.format), c.want);
    }
}

TEST_P(GlRendererMetalNativeBuffer, UpdatingWithTheBoundBufferChangesNothing) {
    Buffer b(platform::cv::kPixelFormat32BGRA);
    texture_from_nativeBuffer_create_info info;
    info.buffer = b.p;
    DeviceTexture t = m_r->createTextureFromNativeBuffer(&info);
    MTL::Texture* record = m_r->registeredTexture(t);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->m_texture);
    EXPECT_EQ(record->m_pixelFormat, static_cast<int32_t>(LTGPixelFormat::RGBA8Unorm));
    platform::mtl::Texture* bound = record->m_texture.get();
    EXPECT_TRUE(m_r->updateTextureWithNativeBuffer(t, b.p, false));
    EXPECT_EQ(record->m_texture.get(), bound);
    EXPECT_EQ(record->m_nativeBuffer, b.p);
    Buffer other(platform::cv::kPixelFormat32BGRA, 8, 2);
    EXPECT_TRUE(m_r->updateTextureWithNativeBuffer(t, other.p, false));
    EXPECT_EQ(record->m_nativeBuffer, other.p);
    EXPECT_EQ(record->getWidth(), 8);
    MTL::Texture stranger;
    EXPECT_FALSE(m_r->updateTextureWithNativeBuffer(DeviceTexture(&stranger), b.p, false));
    m_r->destroyTexture(t);
}

// A '420f' buffer of uniform grey (Y 128, U = V = 128) on a 4×4 RGBA8
// texture: the handle keeps its record, which now shows 16×8 grey.
TEST_P(GlRendererMetalNativeBuffer, AFullRangeYuvUpdateReplacesATextureOfAnotherSizeUnderTheSameHandle) {
    Buffer b(platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange, 16, 8);
    for (size_t plane = 0; plane < 2; ++plane) {
        b.p->lock();
        auto* base = static_cast<uint8_t*>(b.p->baseAddressOfPlane(plane));
        std::memset(base, 128, b.p->bytesPerRowOfPlane(plane) * static_cast<size_t>(b.p->heightOfPlane(plane)));
        b.p->unlock();
    }
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 4;
    DeviceTexture t = m_r->createTexture(&info);
    MTL::Texture* record = m_r->registeredTexture(t);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(m_r->updateTextureWithNativeBuffer(t, b.p, false));
    EXPECT_EQ(m_r->registeredTexture(t), record);
    EXPECT_EQ(record->getWidth(), 16);
    EXPECT_EQ(record->getHeight(), 8);
    EXPECT_EQ(record->m_nativeBuffer, b.p);
    std::vector<uint8_t> pixels(16 * 8 * 4);
    record->m_texture->getBytes(pixels.data(), 64, platform::mtl::Region::make2D(0, 0, 16, 8), 0);
    // Colour space 1 (no attachment): 1.164 × (128/255 − 16/255) ≈ 0.511.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_NEAR(pixels[i], 130, 2) << i / 4;
        ASSERT_NEAR(pixels[i + 1], 130, 2) << i / 4;
        ASSERT_NEAR(pixels[i + 2], 130, 2) << i / 4;
    }
    m_r->destroyTexture(t);
}

// Friend textures need the context-sink mode, with a GL device sharing the
// Metal device's resource manager.
TEST_P(GlRendererMetalNativeBuffer, FriendsFromTheManagerAreRememberedFriendsFromAPlaneAreNew) {
    s_gl_device_enable = 1;
    GPDeviceImpl* metalDevice = GPDeviceImpl::createDevice(RendererType::Metal, 8);
    auto* metal = dynamic_cast<RendererMetal*>(metalDevice);
    ASSERT_NE(metal, nullptr);
    metal->init();
    ASSERT_TRUE(metal->contextSink());
    GPDeviceImpl* glMade = GPDeviceImpl::createDevice(RendererType::GLES2, metal, 8);
    auto* gl = dynamic_cast<RendererGLES2*>(glMade);
    ASSERT_NE(gl, nullptr);
    SharePtr<SharedResourceManager> manager = metal->getSharedResourceManager();

    std::vector<uint8_t> data(3 * 2 * 4, 9);
    const void* levels[1] = {data.data()};
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = 3;
    info.height = 2;
    info.levels = levels;
    DeviceTexture shared = manager->createTexture(&info, RendererType::GLES2);
    ASSERT_NE(shared.texture, nullptr);
    DeviceTexture first = metal->getFriendTexture(shared, false);
    ASSERT_TRUE(metal->checkValid(first));
    EXPECT_NE(first.texture, shared.texture);
    EXPECT_EQ(metal->getFriendTexture(shared, true).texture, first.texture);

    // A foreign texture over a pixel buffer the manager never saw (an
    // unregistered record stands in for another device's texture).
    Buffer b(platform::cv::kPixelFormat32BGRA);
    MTL::Texture stranger;
    stranger.m_nativeBuffer = b.p;
    stranger.m_pixelFormat = static_cast<int32_t>(LTGPixelFormat::RGBA8Unorm);
    DeviceTexture foreign(&stranger);
    DeviceTexture a = metal->getFriendTexture(foreign, false);
    DeviceTexture c = metal->getFriendTexture(foreign, false);
    EXPECT_TRUE(metal->checkValid(a));
    EXPECT_TRUE(metal->checkValid(c));
    EXPECT_NE(a.texture, c.texture);
    EXPECT_EQ(a.texture->getNativeBuffer(), b.p);
    EXPECT_EQ(metal->getFriendTexture(first, false).texture, first.texture);  // its own textures come back as they are

    EXPECT_EQ(b.p->retainCount(), 3);  // each binding holds the buffer
    for (DeviceTexture t : {first, a, c}) metal->destroyTexture(t);
    EXPECT_EQ(b.p->retainCount(), 1);
    EXPECT_TRUE(manager->releaseTexture(shared));
    delete shared.texture;  // the manager forgets the record; its maker deletes it
    delete glMade;
    metal->deinit();
    delete metalDevice;
    s_gl_device_enable = 0;
}

TEST_P(GlRendererMetalNativeBuffer, FriendsOutsideTheContextSinkModeAreRefused) {
    MTL::Texture stranger;
    EXPECT_EQ(m_r->getFriendTexture(DeviceTexture(&stranger), false).texture, &stranger);
}

// In the context-sink mode every binding holds its pixel buffer, YUV outputs
// included: rebinding and destroying give every reference back.
TEST_P(GlRendererMetalNativeBuffer, YuvOutputsHoldTheirBufferUntilReboundOrDestroyed) {
    s_gl_device_enable = 1;
    GPDeviceImpl* made = GPDeviceImpl::createDevice(RendererType::Metal, 8);
    auto* metal = dynamic_cast<RendererMetal*>(made);
    ASSERT_NE(metal, nullptr);
    metal->init();
    ASSERT_TRUE(metal->contextSink());
    Buffer first(platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange, 8, 8);
    Buffer second(platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange, 8, 8);
    texture_from_nativeBuffer_create_info info;
    info.buffer = first.p;
    DeviceTexture t = metal->createTextureFromNativeBuffer(&info);
    ASSERT_TRUE(metal->checkValid(t));
    EXPECT_EQ(first.p->retainCount(), 2);
    EXPECT_TRUE(metal->updateTextureWithNativeBuffer(t, second.p, false));
    EXPECT_EQ(first.p->retainCount(), 1);
    EXPECT_EQ(second.p->retainCount(), 2);
    EXPECT_TRUE(metal->updateTextureWithNativeBuffer(t, second.p, false));
    EXPECT_EQ(second.p->retainCount(), 2);
    metal->destroyTexture(t);
    EXPECT_EQ(second.p->retainCount(), 1);
    metal->deinit();
    delete made;
    s_gl_device_enable = 0;
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalNativeBuffer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
