// The algorithm image of caller frames and the mapping of its points back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/ar_scan/src/core/ImageHandler.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace grid {
namespace {

using arscan_test::CaptureStdout;

bool ingest(ImageHandler& h, const cv::Mat& m, ARScanPixelFormatType f, ARScanImageOrient o = ARSCAN_ORIENT_0) {
    return h.IngestImage(m.data, m.cols, m.rows, int(m.step), f, o, 0, 0, m.cols, m.rows);
}

TEST(ArScanImageHandler, CropScaleAndMappedPoints) {
    struct Row {
        int w, h;
        int ox, oy;
        float scale;
        cv::Point2f far;  // where (359, 479) lands
    } rows[] = {
        {360, 480, 0, 0, 1.0f, {359, 479}},
        {720, 1280, 0, 160, 2.0f, {718, 1118}},
        {1080, 1920, 0, 240, 3.0f, {1077, 1677}},
        {1280, 720, 370, 0, 1.5f, {370 + 538.5f, 718.5f}},
        {960, 1280, 0, 0, 960.0f / 360.0f, {359 * 960.0f / 360.0f, 479 * 960.0f / 360.0f}},
    };
    for (const Row& row : rows) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h) + (mirrored ? " mirrored" : ""));
            cv::Mat frame(row.h, row.w, CV_8UC4, cv::Scalar(10, 20, 30, 255));
            ImageHandler h;
            ASSERT_TRUE(ingest(h, frame, ARSCAN_PIX_FMT_RGBA8888,
                               mirrored ? ARSCAN_ORIENT_MIRROR_0 : ARSCAN_ORIENT_0));
            const cv::Mat a = h.GetAlgorithmInputMat();
            EXPECT_EQ(a.size(), cv::Size(360, 480));
            EXPECT_EQ(a.type(), CV_8UC1);
            EXPECT_EQ(h.offsetX(), row.ox);
            EXPECT_EQ(h.offsetY(), row.oy);
            EXPECT_FLOAT_EQ(h.scale(), row.scale);
            std::vector<cv::Point2f> out;
            h.TransformPoints({{0, 0}, {359, 479}, {10, 20}}, out);
            ASSERT_EQ(out.size(), 3u);
            const cv::Point2f origin(float(row.ox), float(row.oy));
            const cv::Point2f first = mirrored ? cv::Point2f(row.far.x, origin.y) : origin;
            const cv::Point2f last = mirrored ? cv::Point2f(origin.x, row.far.y) : row.far;
            EXPECT_NEAR(out[0].x, first.x, 1e-3);
            EXPECT_NEAR(out[0].y, first.y, 1e-3);
            EXPECT_NEAR(out[1].x, last.x, 1e-3);
            EXPECT_NEAR(out[1].y, last.y, 1e-3);
            TargetArea area;
            h.TransformAndNormalizedPoints({{0, 0}, {0, 479}, {359, 479}, {359, 0}}, area);
            EXPECT_NEAR(area.top_left.x, first.x / float(row.w), 1e-6);
            EXPECT_NEAR(area.bottom_right.y, last.y / float(row.h), 1e-6);
            EXPECT_NEAR(area.bottom_left.y, last.y / float(row.h), 1e-6);
            EXPECT_NEAR(area.top_right.y, first.y / float(row.h), 1e-6);
        }
    }
    // The small case of the table: (10, 20) at full size, mirrored to 349.
    cv::Mat frame(480, 360, CV_8UC4, cv::Scalar::all(0));
    ImageHandler h;
    ASSERT_TRUE(ingest(h, frame, ARSCAN_PIX_FMT_RGBA8888, ARSCAN_ORIENT_MIRROR_0));
    h.GetAlgorithmInputMat();
    std::vector<cv::Point2f> out;
    h.TransformPoints({{10, 20}}, out);
    EXPECT_EQ(out[0], cv::Point2f(349, 20));
}

TEST(ArScanImageHandler, MirrorFlipsWithoutRotating) {
    cv::Mat frame(480, 360, CV_8UC1, cv::Scalar(0));
    frame(cv::Rect(0, 0, 10, 20)).setTo(200);  // a mark at the top left
    for (ARScanImageOrient o : {ARSCAN_ORIENT_1, ARSCAN_ORIENT_MIRROR_1}) {
        ImageHandler h;
        ASSERT_TRUE(ingest(h, frame, ARSCAN_PIX_FMT_GRAY8, o));
        const cv::Mat a = h.GetAlgorithmInputMat();
        const bool mirrored = o == ARSCAN_ORIENT_MIRROR_1;
        EXPECT_EQ(a.at<uchar>(5, mirrored ? 355 : 5), 200);
        EXPECT_EQ(a.at<uchar>(5, mirrored ? 5 : 355), 0);
    }
}

TEST(ArScanImageHandler, GreyRowsWithALargerStepAndColourCodes) {
    std::vector<uchar> buffer(size_t(500) * 480, 7);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 360; ++x) buffer[size_t(y) * 500 + size_t(x)] = uchar((x + y) & 0xff);
    ImageHandler h;
    ASSERT_TRUE(h.IngestImage(buffer.data(), 360, 480, 500, ARSCAN_PIX_FMT_GRAY8, ARSCAN_ORIENT_0, 0, 0, 360, 480));
    EXPECT_EQ(h.GetOriginMat().data, buffer.data());  // a view, not a copy
    const cv::Mat a = h.GetAlgorithmInputMat();
    EXPECT_TRUE(a.isContinuous());
    EXPECT_EQ(a.at<uchar>(100, 200), uchar(300 & 0xff));
    // Red-first and blue-first pixels give the same grey through their codes.
    const cv::Mat rgb(480, 360, CV_8UC3, cv::Scalar(200, 50, 10));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    ImageHandler a1, a2;
    ASSERT_TRUE(ingest(a1, rgb, ARSCAN_PIX_FMT_RGB888));
    ASSERT_TRUE(ingest(a2, bgr, ARSCAN_PIX_FMT_BGR888));
    EXPECT_EQ(cv::norm(a1.GetAlgorithmInputMat(), a2.GetAlgorithmInputMat(), cv::NORM_INF), 0);
}

TEST(ArScanImageHandler, MinLengthResize) {
    EXPECT_EQ(ImageHandler::ImageMinLengthResize(cv::Mat(240, 180, CV_8U), 360).size(), cv::Size(360, 480));
    EXPECT_EQ(ImageHandler::ImageMinLengthResize(cv::Mat(180, 240, CV_8U), 360).size(), cv::Size(480, 360));
    cv::Mat dst;
    ImageHandler::ImageMinLengthResize(cv::Mat(100, 100, CV_8U), dst, 360);
    EXPECT_EQ(dst.size(), cv::Size(360, 360));
}

TEST(ArScanImageHandler, RectMappingAndItsVerboseLine) {
    cv::Mat frame(1280, 720, CV_8UC1, cv::Scalar(0));
    ImageHandler h;
    ASSERT_TRUE(ingest(h, frame, ARSCAN_PIX_FMT_GRAY8));
    h.GetAlgorithmInputMat();
    EXPECT_EQ(h.TransformRect(cv::Rect(10, 20, 30, 40)), cv::Rect(20, 200, 60, 80));
    cv::Mat square(1280, 960, CV_8UC1, cv::Scalar(0));
    ASSERT_TRUE(ingest(h, square, ARSCAN_PIX_FMT_GRAY8, ARSCAN_ORIENT_MIRROR_0));
    h.GetAlgorithmInputMat();
    SetVisionVerbose(true);
    CaptureStdout out;
    // Mirrored back first: x = 359 - 10 - 30.
    EXPECT_EQ(h.TransformRect(cv::Rect(10, 0, 30, 3)), cv::Rect(850, 0, 80, 8));
    EXPECT_EQ(out.text(), "TransformRect result is equal to rect");
    SetVisionVerbose(false);
}

TEST(ArScanImageHandler, IngestFailuresPrintEveryMessage) {
    std::vector<uchar> pixels(size_t(480) * 640 * 4, 0);
    struct Row {
        const unsigned char* data;
        int w, h, step, format, orient, roi_x;
        std::vector<std::string> messages;
    } rows[] = {
        {pixels.data(), 480, 640, 1920, 4, 0, 0, {"unsupported image format"}},
        {pixels.data(), 480, 640, 1920, 0, 8, 0, {"unsupported orientation type"}},
        {pixels.data(), 359, 640, 1920, 0, 0, 0, {"The input width 359 is smaller than output width 360\n"}},
        {pixels.data(), 480, 479, 1920, 0, 0, 0, {"The input height 479 is smaller than output height 480\n"}},
        {nullptr, 480, 640, 1920, 0, 0, 0, {"The input mat is empty"}},
        {pixels.data(), 480, 640, 1919, 0, 0, 0, {"bytes per row 1919"}},
        {pixels.data(), 480, 640, 1920, 0, 0, 3, {"region of interest"}},
        {nullptr, 100, 100, 400, 9, -1, 0,
         {"unsupported image format", "unsupported orientation type", "input width 100", "input height 100",
          "The input mat is empty"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.messages.front());
        ImageHandler h;
        CaptureStdout out;
        EXPECT_FALSE(h.IngestImage(row.data, row.w, row.h, row.step, ARScanPixelFormatType(row.format),
                                   ARScanImageOrient(row.orient), row.roi_x, 0, row.w, row.h));
        EXPECT_TRUE(h.GetOriginMat().empty());
        const std::string text = out.text();
        for (const std::string& m : row.messages) EXPECT_NE(text.find(m), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace grid
}  // namespace vorpa
