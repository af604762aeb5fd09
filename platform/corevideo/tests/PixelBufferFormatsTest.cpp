// The one-plane formats of the pixel-buffer stand-in and its YCbCr-matrix tag.

#include <gtest/gtest.h>

#include "platform/corevideo/PixelBuffer.h"

namespace {

using namespace platform::cv;

TEST(PixelBufferFormats, OnePlaneFormatsHaveTheirPixelSize) {
    struct Case {
        uint32_t format;
        size_t minRowBytes;
    };
    const Case cases[] = {{kPixelFormatOneComponent8, 10},
                          {kPixelFormatDisparityFloat16, 20},
                          {kPixelFormatDepthFloat32, 40},
                          {kPixelFormat64RGBAHalf, 80}};
    for (const Case& c : cases) {
        PixelBuffer* buffer = PixelBuffer::create(10, 3, c.format);
        ASSERT_NE(buffer, nullptr) << c.format;
        EXPECT_EQ(buffer->planeCount(), 1u);
        EXPECT_GE(buffer->bytesPerRow(), c.minRowBytes);
        EXPECT_EQ(buffer->widthOfPlane(0), 10);
        buffer->release();
    }
    int status = 0;
    EXPECT_EQ(PixelBuffer::create(4, 4, fourCC('n', 'o', 'p', 'e'), ExtendedPixels(), &status), nullptr);
    EXPECT_EQ(status, kStatusInvalidPixelFormat);
}

TEST(PixelBufferFormats, TheYCbCrMatrixIsNoneUntilTagged) {
    PixelBuffer* buffer = PixelBuffer::create(4, 4, kPixelFormat420YpCbCr8BiPlanarVideoRange);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->yCbCrMatrix(), YCbCrMatrix::None);
    buffer->setYCbCrMatrix(YCbCrMatrix::ITU_R_709_2);
    EXPECT_EQ(buffer->yCbCrMatrix(), YCbCrMatrix::ITU_R_709_2);
    buffer->release();
}

}  // namespace
