// Native pixel buffers on the GLES2 device with a real context: single-plane
// buffers as textures (BGRA kept or typed as RGBA), updates that keep the
// caller's handle, two-plane 4:2:0 buffers converted in the colour space of
// their matrix tag, and single planes.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"
#include "graphics_device/RenderLib/GraphicDevice/HALColorSpace.h"
#include "platform/corevideo/PixelBuffer.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererFixture;
using gles_testing::nameOf;
namespace cv = platform::cv;

// A buffer whose every pixel of plane p holds the bytes of fill[p].
cv::PixelBuffer* filled(int w, int h, uint32_t type, const std::vector<std::vector<unsigned char>>& fill,
                        cv::YCbCrMatrix matrix = cv::YCbCrMatrix::None) {
    cv::PixelBuffer* buffer = cv::PixelBuffer::create(w, h, type);
    if (!buffer) return nullptr;
    buffer->setYCbCrMatrix(matrix);
    buffer->lock();
    for (size_t p = 0; p < buffer->planeCount(); ++p) {
        auto* base = static_cast<unsigned char*>(buffer->baseAddressOfPlane(p));
        const std::vector<unsigned char>& px = fill[p];
        for (int y = 0; y < buffer->heightOfPlane(p); ++y)
            for (int x = 0; x < buffer->widthOfPlane(p); ++x)
                std::memcpy(base + y * buffer->bytesPerRowOfPlane(p) + x * px.size(), px.data(), px.size());
    }
    buffer->unlock();
    return buffer;
}

class GlRendererNativeBuffers : public GlRendererFixture {
protected:
    DeviceTexture fromBuffer(cv::PixelBuffer* buffer, bool keepBGRA) {
        texture_from_nativeBuffer_create_info info;
        info.buffer = buffer;
        info.keepBGRA = keepBGRA;
        return device->createTextureFromNativeBuffer(&info);
    }
    std::vector<unsigned char> firstPixel(DeviceTexture texture) {
        const std::vector<unsigned char> pixels = readColor(GL_TEXTURE_2D, nameOf(texture), 0, texture.texture->getWidth(),
                                                            texture.texture->getHeight());
        return pixels.empty() ? pixels : std::vector<unsigned char>(pixels.begin(), pixels.begin() + 4);
    }
};

TEST_F(GlRendererNativeBuffers, BgraBuffersSampleAsBgraWithTheFlagAndAsTypedRgbaWithout) {
    cv::PixelBuffer* buffer = filled(2, 2, cv::kPixelFormat32BGRA, {{10, 20, 200, 255}});
    const DeviceTexture kept = fromBuffer(buffer, true);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept.texture->getPixelFormat(), LTGPixelFormat::BGRA8Unorm);
    EXPECT_EQ(firstPixel(kept), (std::vector<unsigned char>{200, 20, 10, 255}));
    device->destroyTexture(kept);
    const DeviceTexture typed = fromBuffer(buffer, false);
    EXPECT_EQ(typed.texture->getPixelFormat(), LTGPixelFormat::RGBA8Unorm);
    EXPECT_EQ(firstPixel(typed), (std::vector<unsigned char>{10, 20, 200, 255}));  // red and blue exchanged
    EXPECT_EQ(typed.texture->getNativeBuffer(), buffer);
    device->destroyTexture(typed);
    buffer->release();
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererNativeBuffers, UpdatesKeepTheHandleAndSkipTheBufferTheyHave) {
    cv::PixelBuffer* first = filled(2, 2, cv::kPixelFormatOneComponent8, {{40}});
    cv::PixelBuffer* second = filled(4, 2, cv::kPixelFormatOneComponent8, {{90}});
    const DeviceTexture texture = fromBuffer(first, false);
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(texture.texture->getPixelFormat(), LTGPixelFormat::L8Unorm);
    const uint64_t name = texture.texture->getId();
    EXPECT_TRUE(device->updateTextureWithNativeBuffer(texture, first, false));
    EXPECT_EQ(texture.texture->getId(), name);
    EXPECT_TRUE(device->updateTextureWithNativeBuffer(texture, second, false));
    EXPECT_EQ(texture.texture->getNativeBuffer(), second);
    EXPECT_EQ(texture.texture->getWidth(), 4);
    EXPECT_TRUE(device->checkValid(texture));
    {
        EngineLogCapture log;
        EXPECT_FALSE(device->updateTextureWithNativeBuffer(texture, nullptr, false));
        EXPECT_EQ(log.count("updateTextureWithNativeBuffer(): nativeBuffer is empty!"), 1);
        EXPECT_FALSE(device->updateTextureWithNativeBuffer(DeviceTexture(), second, false));
        EXPECT_EQ(log.count("updateTextureWithNativeBuffer(): Unknown input DeviceTexture!"), 1);
        EXPECT_TRUE(fromBuffer(nullptr, false).isNull());
        EXPECT_EQ(log.count("createTextureFromNativeBuffer(): nativeBuffer is empty!"), 1);
        cv::PixelBuffer* planar = cv::PixelBuffer::create(4, 4, cv::kPixelFormat420YpCbCr8Planar);
        EXPECT_TRUE(fromBuffer(planar, false).isNull());
        EXPECT_EQ(log.count("unsupported nativeBuffer format"), 1);
        planar->release();
    }
    device->destroyTexture(texture);
    first->release();
    second->release();
    CALV_EXPECT_NO_GL_ERROR();
}

TEST(NativeBufferColourSpace, ComesFromTheMatrixTagAndTheRange) {
    struct Case {
        cv::YCbCrMatrix matrix;
        uint32_t type;
        HALColorSpace want;
    };
    const uint32_t v = cv::kPixelFormat420YpCbCr8BiPlanarVideoRange, f = cv::kPixelFormat420YpCbCr8BiPlanarFullRange;
    const Case cases[] = {
        {cv::YCbCrMatrix::None, v, HALColorSpace::HALCOLORSPACE_BT601_VIDEO},
        {cv::YCbCrMatrix::None, f, HALColorSpace::HALCOLORSPACE_BT601_VIDEO},
        {cv::YCbCrMatrix::ITU_R_601_4, v, HALColorSpace::HALCOLORSPACE_BT601_VIDEO},
        {cv::YCbCrMatrix::ITU_R_601_4, f, HALColorSpace::HALCOLORSPACE_BT601_FULL},
        {cv::YCbCrMatrix::ITU_R_709_2, v, HALColorSpace::HALCOLORSPACE_BT709_VIDEO},
        {cv::YCbCrMatrix::ITU_R_709_2, f, HALColorSpace::HALCOLORSPACE_BT709_FULL},
        {cv::YCbCrMatrix::ITU_R_2020, v, HALColorSpace::HALCOLORSPACE_BT2020_VIDEO},
        {cv::YCbCrMatrix::ITU_R_2020, f, HALColorSpace::HALCOLORSPACE_BT2020_FULL},
        {cv::YCbCrMatrix::Other, v, HALColorSpace::HALCOLORSPACE_UNKNOWN},
    };
    for (const Case& c : cases) {
        cv::PixelBuffer* buffer = cv::PixelBuffer::create(2, 2, c.type);
        buffer->setYCbCrMatrix(c.matrix);
        EXPECT_EQ(RendererGLES2::getColorSpace(buffer, c.type), c.want) << static_cast<int>(c.matrix);
        buffer->release();
    }
}

// A flat 4:2:0 frame converts to the one colour of the formula.
TEST_F(GlRendererNativeBuffers, YuvBuffersConvertInTheirColourSpaceAndUpdatesReplaceUnderTheSameHandle) {
    const unsigned char Y = 100, U = 60, V = 200;
    auto expected = [&](HALColorSpace space) {
        const HALColorSpaceCoefficients& k = *getHALColorSpaceCoefficients(space);
        const float y = Y / 255.0f - k.yOffset, u = U / 255.0f - 0.5f, v = V / 255.0f - 0.5f;
        auto unorm = [](float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
        return std::vector<int>{unorm(k.a * y + k.b * v), unorm(k.a * y + k.c * u + k.d * v), unorm(k.a * y + k.e * u)};
    };
    auto expectColour = [&](DeviceTexture texture, HALColorSpace space) {
        const std::vector<unsigned char> got = firstPixel(texture);
        ASSERT_EQ(got.size(), 4u);
        const std::vector<int> want = expected(space);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1) << c;
        EXPECT_EQ(got[3], 255);
    };
    cv::PixelBuffer* video = filled(8, 8, cv::kPixelFormat420YpCbCr8BiPlanarVideoRange, {{Y}, {U, V}},
                                    cv::YCbCrMatrix::ITU_R_709_2);
    cv::PixelBuffer* full = filled(8, 8, cv::kPixelFormat420YpCbCr8BiPlanarFullRange, {{Y}, {U, V}},
                                   cv::YCbCrMatrix::ITU_R_709_2);
    const DeviceTexture texture = fromBuffer(video, false);
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(texture.texture->getPixelFormat(), LTGPixelFormat::RGBA8Unorm);
    expectColour(texture, HALColorSpace::HALCOLORSPACE_BT709_VIDEO);
    const size_t held = device->textureCount();

    // Into a texture of another size: replaced, the handle stays.
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 4;
    const DeviceTexture small = device->createTexture(&info);
    EXPECT_TRUE(device->updateTextureWithNativeBuffer(small, full, false));
    EXPECT_TRUE(device->checkValid(small));
    EXPECT_EQ(small.texture->getWidth(), 8);
    expectColour(small, HALColorSpace::HALCOLORSPACE_BT709_FULL);
    EXPECT_EQ(device->textureCount(), held + 1);  // no plane or replaced texture left behind

    // Single planes as textures of a chosen format.
    nativeBuffer_convert_info plane;
    plane.buffer = video;
    plane.plane = 1;
    const DeviceTexture chroma = device->createTextureFromPlane(LTGPixelFormat::LA8Unorm, &plane);
    ASSERT_FALSE(chroma.isNull());
    EXPECT_EQ(chroma.texture->getWidth(), 4);
    EXPECT_EQ(chroma.texture->getPixelFormat(), LTGPixelFormat::LA8Unorm);
    plane.plane = 2;
    EXPECT_TRUE(device->createTextureFromPlane(LTGPixelFormat::LA8Unorm, &plane).isNull());
    // Without context sink a friend texture is the texture itself.
    EXPECT_EQ(device->getFriendTexture(chroma, true), chroma);

    for (DeviceTexture t : {texture, small, chroma}) device->destroyTexture(t);
    video->release();
    full->release();
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
