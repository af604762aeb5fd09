#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "platform/corevideo/PixelBuffer.h"

namespace LustrinEngine {
namespace {

using calv_testing::EngineLogCapture;
namespace cv = platform::cv;

TEST(SharedPlaneFormats, EachSupportedPlaneHasItsGlStorageAndMetalFormat) {
    const struct {
        unsigned cv;
        unsigned long plane;
        bool bgra;
        unsigned format, type, internal;
        unsigned metal;
    } cases[] = {
        {cv::kPixelFormat32BGRA, 0, true, 0x80E1, GL_UNSIGNED_BYTE, 0x80E1, 80},
        {cv::kPixelFormat32BGRA, 0, false, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, 70},
        {cv::kPixelFormatOneComponent8, 0, false, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE, 1},
        {cv::kPixelFormat420YpCbCr8BiPlanarFullRange, 0, false, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE, 10},
        {cv::kPixelFormat420YpCbCr8BiPlanarVideoRange, 1, false, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
         GL_LUMINANCE_ALPHA, 30},
        {cv::kPixelFormat64RGBAHalf, 0, false, GL_RGBA, GL_HALF_FLOAT, GL_RGBA16F, 115},
        {cv::kPixelFormatDepthFloat32, 0, false, GL_RED, GL_FLOAT, GL_R32F, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.cv << " plane " << c.plane);
        unsigned f = 0, t = 0, i = 0, fourth = 1234;
        ASSERT_TRUE(getPlanePixelFormatGLES(c.cv, c.plane, f, t, i, fourth, c.bgra));
        EXPECT_EQ(f, c.format);
        EXPECT_EQ(t, c.type);
        EXPECT_EQ(i, c.internal);
        EXPECT_EQ(fourth, 1234u);  // never written
        EXPECT_EQ(getPlanePixelFormatMetal(c.cv, c.plane, c.bgra), c.metal);
    }
}

TEST(SharedPlaneFormats, UnsupportedBufferFormatsAreRefusedWithTheirLines) {
    EngineLogCapture log;
    unsigned f = 0, t = 0, i = 0, fourth = 0;
    EXPECT_FALSE(getPlanePixelFormatGLES(cv::kPixelFormatDisparityFloat16, 0, f, t, i, fourth, false));
    EXPECT_FALSE(getPlanePixelFormatGLES(cv::kPixelFormat32BGRA, 1, f, t, i, fourth, false));
    EXPECT_EQ(getPlanePixelFormatMetal(cv::kPixelFormat420YpCbCr8Planar, 0, false), 0u);
    EXPECT_EQ(log.count("getPlanePixelFormatGLES(): unsupported format!"), 2);
    EXPECT_EQ(log.count("getPlanePixelFormatMetal(): unsupported format!"), 1);
}

}  // namespace
}  // namespace LustrinEngine
