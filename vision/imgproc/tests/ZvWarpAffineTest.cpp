#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/core/tests/KernelForms.h"
#include "vision/imgproc/ZvWarpAffine.h"

namespace {

using brevalto::testing::KernelFormTest;

int16_t Fixed(float v) {
    const long long q = static_cast<long long>(std::nearbyint(v));
    return static_cast<int16_t>(static_cast<uint16_t>((q + 512) >> 10));
}

// The warp written out plainly: inverse in single precision, 10-bit fixed
// point coordinates, nearest pixel, zero outside.
cv::Mat Reference(const cv::Mat& src, const cv::Mat& M, cv::Size size) {
    const float a00 = M.at<float>(0, 0), a01 = M.at<float>(0, 1), a02 = M.at<float>(0, 2);
    const float a10 = M.at<float>(1, 0), a11 = M.at<float>(1, 1), a12 = M.at<float>(1, 2);
    const float D = a00 * a11 - a01 * a10;
    const float invD = D != 0.0f ? static_cast<float>(1.0 / D) : 0.0f;
    const float A00 = a11 * invD, A01 = -a01 * invD, A10 = -a10 * invD, A11 = a00 * invD;
    const float c0 = A01 * a12, c1 = A11 * a12;
    cv::Mat out(size, src.type(), cv::Scalar::all(0));
    const int n = static_cast<int>(src.elemSize());
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const float dx = static_cast<float>(x) - a02, fy = 1024.0f * static_cast<float>(y);
            const int sx = Fixed(1024.0f * (A00 * dx - c0)) + Fixed(fy * A01);
            const int sy = Fixed(1024.0f * (A10 * dx - c1)) + Fixed(fy * A11);
            if (sx >= 0 && sx < src.cols && sy >= 0 && sy < src.rows)
                std::memcpy(out.ptr(y, x), src.ptr(sy, sx), static_cast<size_t>(n));
        }
    return out;
}

cv::Mat Affine(float a00, float a01, float a02, float a10, float a11, float a12) {
    return (cv::Mat_<float>(2, 3) << a00, a01, a02, a10, a11, a12);
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

class ZvWarpAffineTest : public KernelFormTest {
protected:
    cv::Mat Random(int rows, int cols, int type, unsigned seed) {
        cv::Mat m(rows, cols, type);
        cv::theRNG().state = seed;
        cv::randu(m, 0, 256);
        return m;
    }
};

TEST_P(ZvWarpAffineTest, RandomTransformsMatchThePlainLoop) {
    std::mt19937 rng(103);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), scale(0.3f, 2.5f), shift(-80.0f, 80.0f);
    for (int type : {CV_8UC3, CV_8UC4}) {
        const cv::Mat src = Random(97, 131, type, 5);
        for (int i = 0; i < 20; ++i) {
            const float a = angle(rng), s = scale(rng);
            const cv::Mat M = Affine(s * std::cos(a), -s * std::sin(a), shift(rng), s * std::sin(a), s * std::cos(a),
                                     shift(rng));
            const cv::Size size(37 + 13 * i, 29 + 7 * i);
            cv::Mat dst;
            cv::zv_warpAffine(src, dst, M, size);
            EXPECT_TRUE(Same(dst, Reference(src, M, size))) << "type " << type << " case " << i;
        }
        // A shear too, which no similarity gives.
        const cv::Mat M = Affine(1.3f, 0.4f, -5.0f, -0.2f, 0.7f, 12.0f);
        cv::Mat dst;
        cv::zv_warpAffine(src, dst, M, cv::Size(150, 90));
        EXPECT_TRUE(Same(dst, Reference(src, M, cv::Size(150, 90))));
    }
}

TEST_P(ZvWarpAffineTest, TranslationsAndScalesRoundToTheNearestPixel) {
    const cv::Mat src = Random(20, 24, CV_8UC4, 9);
    cv::Mat dst;
    cv::zv_warpAffine(src, dst, Affine(1, 0, 0, 0, 1, 0), src.size());
    EXPECT_TRUE(Same(dst, src)) << "identity";
    cv::zv_warpAffine(src, dst, Affine(1, 0, 0.4f, 0, 1, 0), src.size());
    EXPECT_TRUE(Same(dst, src)) << "+0.4";
    cv::zv_warpAffine(src, dst, Affine(1, 0, 0.6f, 0, 1, 0), src.size());
    EXPECT_EQ(cv::countNonZero(dst.reshape(1).colRange(0, 4)), 0) << "first column zero";
    EXPECT_TRUE(Same(dst.colRange(1, 24), src.colRange(0, 23))) << "+0.6 shifts one to the right";
    // Scale 2: destination (x, y) samples source (x / 2, y / 2), halves up.
    cv::zv_warpAffine(src, dst, Affine(2, 0, 0, 0, 2, 0), cv::Size(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(dst.at<cv::Vec4b>(y, x), src.at<cv::Vec4b>((y + 1) / 2, (x + 1) / 2)) << x << "," << y;
    // Sources left of or above the image are zero like those past its end.
    cv::zv_warpAffine(src, dst, Affine(1, 0, 5, 0, 1, 3), src.size());
    EXPECT_EQ(cv::countNonZero(dst(cv::Rect(0, 0, 24, 3)).reshape(1)), 0);
    EXPECT_EQ(cv::countNonZero(dst(cv::Rect(0, 0, 5, 20)).reshape(1)), 0);
}

TEST_P(ZvWarpAffineTest, RegionsOfInterestAndThreeChannelsGiveTheSameBytes) {
    const cv::Mat big = Random(60, 70, CV_8UC4, 11);
    const cv::Mat roi = big(cv::Rect(7, 5, 41, 33));
    ASSERT_FALSE(roi.isContinuous());
    const cv::Mat M = Affine(0.9f, -0.3f, 4.0f, 0.3f, 0.9f, -2.0f);
    cv::Mat from_roi, from_copy;
    cv::zv_warpAffine(roi, from_roi, M, cv::Size(45, 38));
    cv::zv_warpAffine(roi.clone(), from_copy, M, cv::Size(45, 38));
    EXPECT_TRUE(Same(from_roi, from_copy));
    cv::Mat bgr, from_bgr, first3;
    cv::Mat parts[4];
    cv::split(roi.clone(), parts);
    cv::merge(parts, 3, bgr);
    cv::zv_warpAffine(bgr, from_bgr, M, cv::Size(45, 38));
    cv::split(from_copy, parts);
    cv::merge(parts, 3, first3);
    EXPECT_TRUE(Same(from_bgr, first3));
    // The source's last pixel, gathered alone (its word would end past the image).
    const cv::Mat tiny = Random(3, 5, CV_8UC3, 2);
    cv::Mat corner;
    cv::zv_warpAffine(tiny, corner, Affine(1, 0, -4, 0, 1, -2), cv::Size(9, 1));
    EXPECT_EQ(corner.at<cv::Vec3b>(0, 0), tiny.at<cv::Vec3b>(2, 4));
    EXPECT_EQ(corner.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 0));
}

TEST_P(ZvWarpAffineTest, SingularEmptyAndNarrowSources) {
    const cv::Mat src = Random(10, 12, CV_8UC3, 4);
    cv::Mat dst;
    cv::zv_warpAffine(src, dst, Affine(1, 2, 3, 2, 4, 6), cv::Size(9, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.at<cv::Vec3b>(y, x), src.at<cv::Vec3b>(0, 0));
    // One and two channels leave dst as it was.
    for (int type : {CV_8UC1, CV_8UC2}) {
        cv::Mat keep(3, 3, CV_8UC1, cv::Scalar(77));
        const uchar* before = keep.data;
        cv::zv_warpAffine(cv::Mat(10, 10, type, cv::Scalar::all(5)), keep, Affine(1, 0, 0, 0, 1, 0), cv::Size(4, 4));
        EXPECT_EQ(keep.data, before);
        EXPECT_EQ(keep.rows, 3);
        EXPECT_EQ(cv::countNonZero(keep != 77), 0);
    }
    // Five channels: zeros, not what the allocation held.
    cv::Mat five, five_src(6, 6, CV_8UC(5));
    five_src.reshape(1).setTo(9);
    cv::zv_warpAffine(five_src, five, Affine(1, 0, 0, 0, 1, 0), cv::Size(6, 6));
    EXPECT_EQ(cv::countNonZero(five.reshape(1)), 0);
    // An empty source is the library's assertion error.
    try {
        cv::zv_warpAffine(cv::Mat(), dst, Affine(1, 0, 0, 0, 1, 0), cv::Size(4, 4));
        ADD_FAILURE() << "no error";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(e.code, cv::Error::StsAssert);
        EXPECT_EQ(e.err, "src.data");
        EXPECT_EQ(e.func, "zv_warpAffine");
    }
    // A matrix without six values is refused the same way instead of being read past.
    EXPECT_THROW(cv::zv_warpAffine(src, dst, cv::Mat::eye(2, 2, CV_32F), cv::Size(4, 4)), cv::Exception);
}

TEST_P(ZvWarpAffineTest, DoubleMatricesAreReadAsFloatsAndLeftAsTheyWere) {
    const cv::Mat src = Random(30, 30, CV_8UC4, 12);
    cv::Mat Md = (cv::Mat_<double>(2, 3) << 0.8, 0.1, 3.3, -0.1, 0.8, 2.2);
    cv::Mat Mf;
    Md.convertTo(Mf, CV_32F);
    cv::Mat a, b;
    cv::zv_warpAffine(src, a, Md, cv::Size(25, 25));
    cv::zv_warpAffine(src, b, Mf, cv::Size(25, 25));
    EXPECT_TRUE(Same(a, b));
    EXPECT_EQ(Md.type(), CV_64F);
}

CALV_KERNEL_FORMS(ZvWarpAffineTest);

}  // namespace
