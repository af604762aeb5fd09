// The same bi-planar YUV pixel buffer through the Metal renderer (both
// generations) and the GLES2 renderer gives the same RGBA within one step in
// every colour space: both sample the half-size chroma linearly, clamped to
// the edge, and apply the one coefficient table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/device/DeviceIdentity.h"

namespace LustrinEngine {
namespace {

namespace cv = platform::cv;

class GlMetalYuvAgainstGl : public gles_testing::GlRendererFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        gles_testing::GlRendererFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ThreadContext::init();
        registerMetalDeviceCreators();
        m_saved = RendererDevice::getMetalRefactorEnable();
        RendererDevice::setMetalRefactorEnable(GetParam());
        m_metalDevice = GPDeviceImpl::createDevice(RendererType::Metal, 0);
        m_metal = dynamic_cast<RendererMetal*>(m_metalDevice);
        ASSERT_NE(m_metal, nullptr);
        m_metal->init();
    }
    void TearDown() override {
        if (m_metal) m_metal->deinit();
        delete m_metalDevice;
        RendererDevice::setMetalRefactorEnable(m_saved);
        gles_testing::GlRendererFixture::TearDown();
    }
    GPDeviceImpl* m_metalDevice = nullptr;
    RendererMetal* m_metal = nullptr;
    bool m_saved = false;
};

TEST_P(GlMetalYuvAgainstGl, EveryColourSpaceGivesTheGlPathsPixelsWithinOneStep) {
    constexpr int W = 16, H = 8;
    struct Case {
        uint32_t format;
        cv::YCbCrMatrix matrix;
    };
    const uint32_t video = cv::kPixelFormat420YpCbCr8BiPlanarVideoRange, full = cv::kPixelFormat420YpCbCr8BiPlanarFullRange;
    const Case cases[] = {{video, cv::YCbCrMatrix::ITU_R_601_4}, {full, cv::YCbCrMatrix::ITU_R_601_4},
                          {video, cv::YCbCrMatrix::ITU_R_709_2}, {full, cv::YCbCrMatrix::ITU_R_709_2},
                          {video, cv::YCbCrMatrix::ITU_R_2020},  {full, cv::YCbCrMatrix::ITU_R_2020}};
    // BT.2020 tags are read from system version 9 on.
    platform::overrideDeviceIdentity("iPhone13,2", 15.0f);
    std::mt19937 random(21);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.matrix) * 2 + (c.format == full));
        cv::PixelBuffer* buffer = cv::PixelBuffer::create(W, H, c.format);
        ASSERT_NE(buffer, nullptr);
        buffer->setYCbCrMatrix(c.matrix);
        buffer->lock();
        for (size_t p = 0; p < 2; ++p) {
            auto* base = static_cast<uint8_t*>(buffer->baseAddressOfPlane(p));
            for (int y = 0; y < buffer->heightOfPlane(p); ++y)
                for (size_t x = 0; x < static_cast<size_t>(buffer->widthOfPlane(p)) * (p + 1); ++x)
                    base[static_cast<size_t>(y) * buffer->bytesPerRowOfPlane(p) + x] = static_cast<uint8_t>(byte(random));
        }
        buffer->unlock();
        texture_from_nativeBuffer_create_info info;
        info.buffer = buffer;
        DeviceTexture gl = device->createTextureFromNativeBuffer(&info);
        DeviceTexture metal = m_metal->createTextureFromNativeBuffer(&info);
        ASSERT_FALSE(gl.isNull());
        ASSERT_NE(m_metal->registeredTexture(metal), nullptr);
        const std::vector<unsigned char> want = readColor(GL_TEXTURE_2D, gles_testing::nameOf(gl), 0, W, H);
        std::vector<unsigned char> got(W * H * 4);
        m_metal->registeredTexture(metal)->m_texture->getBytes(got.data(), W * 4,
                                                               platform::mtl::Region::make2D(0, 0, W, H), 0);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_LE(std::abs(int(got[i]) - int(want[i])), 1) << "pixel " << i / 4 << " channel " << i % 4;
        device->destroyTexture(gl);
        m_metal->destroyTexture(metal);
        buffer->release();
    }
    platform::clearDeviceIdentityOverride();
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlMetalYuvAgainstGl, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
