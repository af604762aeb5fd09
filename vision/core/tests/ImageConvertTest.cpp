#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/ImageConvert.h"
#include "vision/core/Rotator.h"
#include "vision/imgproc/Nv12Convert.h"

namespace vorpa {
namespace {


bool Same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

cv::Mat RandomImage(int rows, int cols, int type, int seed) {
    cv::Mat m(rows, cols, type);
    cv::theRNG().state = static_cast<uint64_t>(seed);
    cv::randu(m, 0, 256);
    return m;
}

// What a frame of `from` looks like in `to`, converted first and resized after.
cv::Mat Expected(const cv::Mat& frame, int from, int to, cv::Size size) {
    static const int kCodes[4][4] = {
        {-1, cv::COLOR_RGBA2BGRA, cv::COLOR_RGBA2BGR, cv::COLOR_RGBA2RGB},
        {cv::COLOR_BGRA2RGBA, -1, cv::COLOR_BGRA2BGR, cv::COLOR_BGRA2RGB},
        {cv::COLOR_BGR2RGBA, cv::COLOR_BGR2BGRA, -1, cv::COLOR_BGR2RGB},
        {cv::COLOR_RGB2RGBA, cv::COLOR_RGB2BGRA, cv::COLOR_RGB2BGR, -1},
    };
    cv::Mat converted = frame;
    if (from != to && to <= 3) cv::cvtColor(frame, converted, kCodes[from][to]);
    cv::Mat out;
    cv::resize(converted, out, size, 0, 0, cv::INTER_LINEAR);
    return out;
}

struct Captured {
    int rc;
    std::string log;
};

template <class F>
Captured WithLog(F&& f) {
    ::testing::internal::CaptureStderr();
    const int rc = f();
    return {rc, ::testing::internal::GetCapturedStderr()};
}

TEST(CvtAndResizeTest, EveryPairOfFormats) {
    const int w = 40, h = 30;
    const cv::Mat rgba = RandomImage(h, w, CV_8UC4, 3);
    // NV12 bytes of the same size.
    std::vector<unsigned char> nv12(w * h + w * h / 2);
    cv::Mat(1, static_cast<int>(nv12.size()), CV_8UC1, nv12.data()).setTo(0);
    cv::randu(cv::Mat(1, static_cast<int>(nv12.size()), CV_8UC1, nv12.data()), 0, 256);
    for (cv::Size size : {cv::Size(w, h), cv::Size(17, 11)})
        for (bool cached : {false, true})
            for (int from = 0; from <= 5; ++from)
                for (int to = 0; to <= 5; ++to) {
                    SCOPED_TRACE(::testing::Message() << from << " -> " << to << " at " << size << (cached ? " cached" : ""));
                    cv::Mat frame;
                    const unsigned char* data;
                    int stride;
                    if (from == 4) {
                        data = nv12.data();
                        stride = w;
                    } else {
                        static const int kFromRgba[6] = {-1, cv::COLOR_RGBA2BGRA, cv::COLOR_RGBA2BGR,
                                                         cv::COLOR_RGBA2RGB, -1, cv::COLOR_RGBA2GRAY};
                        frame = from == 0 ? rgba : cv::Mat();
                        if (from != 0) cv::cvtColor(rgba, frame, kFromRgba[from]);
                        data = frame.data;
                        stride = static_cast<int>(frame.step);
                    }
                    cv::Mat out(3, 3, CV_8UC1, cv::Scalar(42)), cache;
                    const uchar* before = out.data;
                    const Captured r = WithLog([&] {
                        return CvtAndResizeWithCache(data, static_cast<PixelFormatType>(from), w, h, stride, out,
                                                     static_cast<PixelFormatType>(to), size.width, size.height,
                                                     cv::INTER_LINEAR, cached ? &cache : nullptr);
                    });
                    const std::string unsupported = "Format conversion not supported yet, src_fmt: " +
                                                    std::to_string(from) + ", dst_: " + std::to_string(to);
                    if (from == 5 || (from == 4 && to > 3)) {
                        EXPECT_EQ(r.rc, -7);
                        EXPECT_NE(r.log.find(unsupported), std::string::npos) << r.log;
                        EXPECT_EQ(out.data, before);
                        EXPECT_EQ(out.rows, 3);
                    } else if (from == 4) {
                        EXPECT_EQ(r.rc, 0);
                        const bool bgr = to == 1 || to == 2;
                        cv::Mat full(h, w, CV_8UC4);
                        if (bgr)
                            cv::nv12_to_bgra(nv12.data(), full.data, w, h);
                        else
                            cv::nv12_to_rgba(nv12.data(), full.data, w, h);
                        cv::Mat want;
                        cv::resize(full, want, size, 0, 0, cv::INTER_LINEAR);
                        if (to >= 2) cv::cvtColor(want, want, cv::COLOR_BGRA2BGR);
                        EXPECT_TRUE(Same(out, want));
                    } else if (to > 3) {
                        // Resized, but left in the source's order.
                        EXPECT_EQ(r.rc, -7);
                        EXPECT_NE(r.log.find(unsupported), std::string::npos) << r.log;
                        EXPECT_TRUE(Same(out, Expected(frame, from, from, size)));
                    } else {
                        EXPECT_EQ(r.rc, 0);
                        EXPECT_EQ(r.log, "");
                        EXPECT_TRUE(Same(out, Expected(frame, from, to, size)));
                    }
                }
}

TEST(CvtAndResizeTest, BadInputIsRefused) {
    const std::vector<unsigned char> pixels(64 * 4, 9);
    const struct {
        const char* what;
        const unsigned char* data;
        int width, height, stride, dst_w;
    } cases[] = {
        {"null buffer", nullptr, 8, 8, 32, 4}, {"width 0", pixels.data(), 0, 8, 32, 4},
        {"height 0", pixels.data(), 8, 0, 32, 4}, {"stride 0", pixels.data(), 8, 8, 0, 4},
        {"stride short of a row", pixels.data(), 8, 8, 31, 4}, {"no target size", pixels.data(), 8, 8, 32, 0},
    };
    for (const auto& c : cases) {
        cv::Mat out;
        const Captured r = WithLog([&] {
            return CvtAndResize(c.data, kPixelFormat_RGBA8888, c.width, c.height, c.stride, out, kPixelFormat_BGR888,
                                c.dst_w, 4, cv::INTER_LINEAR);
        });
        EXPECT_EQ(r.rc, -1) << c.what;
        EXPECT_EQ(r.log, "VORPA_E_LOG input data is not correct\n") << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(CvtAndResizeTest, Nv12ColoursFollowTheIntegerArithmetic) {
    // A 2 x 2 frame of one colour, to RGB at its own size.
    const unsigned char frames[2][6] = {{81, 81, 81, 81, 90, 240}, {100, 100, 100, 100, 50, 200}};
    const cv::Vec3b want[2] = {cv::Vec3b(235, 15, 15), cv::Vec3b(199, 76, 0)};
    for (int i = 0; i < 2; ++i) {
        cv::Mat out;
        ASSERT_EQ(CvtAndResize(frames[i], kPixelFormat_NV12, 2, 2, 2, out, kPixelFormat_RGB888, 2, 2, cv::INTER_NEAREST),
                  0);
        EXPECT_EQ(out.at<cv::Vec3b>(1, 1), want[i]);
    }
}

TEST(ImageWrapTest, FramesAreWrappedWithTheirStride) {
    // A 5 x 7 BGR frame in rows of 32 bytes.
    const int w = 7, h = 5, stride = 32;
    std::vector<unsigned char> buffer(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) buffer[y * stride + x] = static_cast<unsigned char>(y * 40 + x);
    InputParameter in;
    in.height = h;
    in.width = w;
    in.row_length = stride / 4;
    in.stride_bytes = stride;
    in.pixel_format = kPixelFormat_BGR888;
    cv::Mat img;
    ASSERT_TRUE(GetOriginImage(buffer.data(), in, img));
    EXPECT_EQ(img.size(), cv::Size(w, h));
    EXPECT_EQ(img.type(), CV_8UC3);
    EXPECT_EQ(img.data, buffer.data());
    EXPECT_EQ(img.at<cv::Vec3b>(4, 6), cv::Vec3b(4 * 40 + 18, 4 * 40 + 19, 4 * 40 + 20));
    // A packed RGBA frame described only by its row length keeps working.
    std::vector<unsigned char> rgba(4 * 6 * 3, 1);
    InputParameter packed;
    packed.height = 3;
    packed.width = 6;
    packed.row_length = 6;
    packed.pixel_format = kPixelFormat_RGBA8888;
    ASSERT_TRUE(GetOriginImage(rgba.data(), packed, img));
    EXPECT_EQ(img.size(), cv::Size(6, 3));
    EXPECT_EQ(img.step, 24u);
    // Other formats and short strides are refused without touching out.
    cv::Mat keep(2, 2, CV_8UC1);
    packed.pixel_format = kPixelFormat_NV12;
    EXPECT_FALSE(GetOriginImage(rgba.data(), packed, keep));
    packed.pixel_format = kPixelFormat_RGBA8888;
    packed.stride_bytes = 20;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(GetOriginImage(rgba.data(), packed, keep));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(keep.rows, 2);
    // GetImage wraps gray but not NV12.
    ASSERT_TRUE(GetImage(buffer.data(), 5, 4, stride, kPixelFormat_GRAY, img));
    EXPECT_EQ(img.type(), CV_8UC1);
    EXPECT_EQ(img.step, static_cast<size_t>(stride));
    EXPECT_FALSE(GetImage(buffer.data(), 4, 4, stride, kPixelFormat_NV12, keep));
    EXPECT_FALSE(GetImage(buffer.data(), 4, 4, stride, static_cast<PixelFormatType>(6), keep));
    EXPECT_EQ(keep.rows, 2);
}

TEST(ImageWrapTest, ConvertToBgrSharesBgrAndConvertsTheRest) {
    const cv::Mat rgba = RandomImage(6, 8, CV_8UC4, 21);
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    const struct {
        int format;
        int code;  // from RGBA to the format
    } cases[] = {{0, -1}, {1, cv::COLOR_RGBA2BGRA}, {3, cv::COLOR_RGBA2RGB}};
    for (const auto& c : cases) {
        cv::Mat in, out;
        if (c.code >= 0)
            cv::cvtColor(rgba, in, c.code);
        else
            in = rgba;
        ConvertToBGR(in, c.format, out);
        EXPECT_TRUE(Same(out, bgr)) << c.format;
    }
    cv::Mat shared;
    ConvertToBGR(bgr, kPixelFormat_BGR888, shared);
    EXPECT_EQ(shared.data, bgr.data);
    cv::Mat gray(3, 3, CV_8UC1, cv::Scalar(77)), out;
    ConvertToBGR(gray, kPixelFormat_GRAY, out);
    EXPECT_EQ(out.at<cv::Vec3b>(2, 2), cv::Vec3b(77, 77, 77));
    cv::Mat keep(1, 1, CV_8UC1);
    ConvertToBGR(gray, kPixelFormat_NV12, keep);
    ::testing::internal::CaptureStderr();
    ConvertToBGR(gray, kPixelFormat_RGBA8888, keep);  // not a 4-channel image
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(keep.cols, 1);
}

TEST(ImageWrapTest, RotatedBgrNeverTurnsTheCallersFrame) {
    const cv::Mat frame = RandomImage(4, 6, CV_8UC3, 8);
    const cv::Mat original = frame.clone();
    utils::Rotator rotator;
    for (int orient : {0, 1, 2, 3}) {
        InputParameter in;
        in.pixel_format = kPixelFormat_BGR888;
        in.orientation = static_cast<ScreenOrient>(orient);
        cv::Mat out;
        ConvertRotatedBGRImage(frame, in, out);
        EXPECT_TRUE(Same(frame, original)) << orient;
        EXPECT_NE(out.data, frame.data) << orient;
        cv::Mat copy = original.clone();
        EXPECT_TRUE(Same(out, rotator.Rotate(copy, in.orientation).clone())) << orient;
    }
    // RGBA converts, then turns.
    cv::Mat rgba;
    cv::cvtColor(original, rgba, cv::COLOR_BGR2RGBA);
    InputParameter in;
    in.pixel_format = kPixelFormat_RGBA8888;
    in.orientation = kClockwiseRotate_90;
    cv::Mat out;
    ConvertRotatedBGRImage(rgba, in, out);
    cv::Mat want;
    cv::rotate(original, want, cv::ROTATE_90_CLOCKWISE);
    EXPECT_TRUE(Same(out, want));
}

TEST(RotatorTest, CornersOfA480By640Frame) {
    cv::Mat image(480, 640, CV_8UC1);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) image.at<uchar>(y, x) = static_cast<uchar>((y * 7 + x * 3) % 251);
    const uchar tl = image.at<uchar>(0, 0), tr = image.at<uchar>(0, 639), bl = image.at<uchar>(479, 0),
                br = image.at<uchar>(479, 639);
    const struct {
        int orient;
        bool v2;
        cv::Size size;
        uchar top_left, top_right, bottom_left;
    } cases[] = {
        {1, false, {480, 640}, bl, tl, br},  // quarter turn clockwise
        {2, false, {640, 480}, br, bl, tr},
        {3, false, {480, 640}, br, tr, bl},  // anti-diagonal mirror
        {3, true, {480, 640}, tr, br, tl},   // quarter turn anticlockwise
        {1, true, {480, 640}, bl, tl, br},
    };
    for (const auto& c : cases) {
        utils::Rotator r;
        const cv::Mat out = c.v2 ? r.RotateV2(image, static_cast<ScreenOrient>(c.orient))
                                 : r.Rotate(image, static_cast<ScreenOrient>(c.orient));
        SCOPED_TRACE(::testing::Message() << c.orient << (c.v2 ? " v2" : ""));
        ASSERT_EQ(out.size(), c.size);
        EXPECT_EQ(out.at<uchar>(0, 0), c.top_left);
        EXPECT_EQ(out.at<uchar>(0, out.cols - 1), c.top_right);
        EXPECT_EQ(out.at<uchar>(out.rows - 1, 0), c.bottom_left);
    }
    utils::Rotator r;
    EXPECT_EQ(r.Rotate(image, kClockwiseRotate_0).data, image.data);
    EXPECT_EQ(r.Rotate(image, kClockwiseRotate_Unknown).data, image.data);
    const cv::Mat last = r.Rotate(image, kClockwiseRotate_90);
    EXPECT_EQ(r.Rotate(image, static_cast<ScreenOrient>(5)).data, last.data);
}

TEST(RotatorTest, TurningBackUndoesRotateForEveryOrientation) {
    const cv::Mat image = RandomImage(5, 9, CV_8UC3, 31);
    for (int orient : {0, 1, 2, 3, 99}) {
        SCOPED_TRACE(orient);
        utils::Rotator r;
        cv::Mat copy = image.clone();
        const cv::Mat turned = r.Rotate(copy, static_cast<ScreenOrient>(orient)).clone();
        cv::Mat back = turned.clone();
        r.RotateBackInplace(back, static_cast<ScreenOrient>(orient));
        EXPECT_TRUE(Same(back, image));
        // The same through a raw buffer that is turned where it lies.
        std::vector<unsigned char> bytes(turned.total() * 3);
        std::memcpy(bytes.data(), turned.data, bytes.size());
        r.RotateInPlace(bytes.data(), turned.rows, turned.cols, CV_8UC3, static_cast<ScreenOrient>(orient));
        EXPECT_TRUE(Same(cv::Mat(image.rows, image.cols, CV_8UC3, bytes.data()), image));
    }
    // A rotator's own result handed back to it.
    utils::Rotator r;
    cv::Mat copy = image.clone();
    cv::Mat once = r.Rotate(copy, kClockwiseRotate_90);
    const cv::Mat twice = r.Rotate(once, kClockwiseRotate_90).clone();
    cv::Mat want;
    cv::rotate(image, want, cv::ROTATE_180);
    EXPECT_TRUE(Same(twice, want));
}

TEST(CropImageRegionTest, SquaresAroundBoxes) {
    cv::Mat image(480, 640, CV_8UC1);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) image.at<uchar>(y, x) = static_cast<uchar>((x + 3 * y) % 256);
    const struct {
        cv::Rect_<float> box;
        float scale;
        cv::Rect want;
    } cases[] = {
        {{100, 100, 40, 20}, 1.0f, {100, 80, 40, 40}},   // shares the bottom edge
        {{100, 460, 40, 10}, 1.0f, {100, 460, 40, 20}},  // would leave the image: top edge, clipped
        {{100, 100, 20, 40}, 1.0f, {80, 100, 40, 40}},   // tall: shares the right edge
        {{630, 100, 10, 40}, 1.0f, {630, 100, 10, 40}},  // tall at the right border: left edge, clipped
        {{100, 100, 40, 40}, 1.5f, {90, 90, 60, 60}},
        {{-50, -50, 20, 20}, 1.0f, {0, 0, 0, 0}},       // no overlap: empty
        {{700, 100, 20, 20}, 1.0f, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.box << " x" << c.scale);
        cv::Mat out(1, 1, CV_8UC1);
        CropImageRegion(image, c.box, out, c.scale);
        if (c.want.area() == 0) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        EXPECT_TRUE(Same(out, image(c.want)));
        EXPECT_NE(out.data, image.data + c.want.y * image.step + c.want.x);  // a copy
    }
}

}  // namespace
}  // namespace vorpa
