#include <gtest/gtest.h>

#include "inference/core/CpuFeatures.h"
#include "vision/modules/ar_scan/src/DBoW3/DescManip.h"
#include "vision/modules/ar_scan/src/DBoW3/HammingKernel.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace {

using namespace DBoW3;

// Bit by bit, the yardstick.
uint64_t BitByBit(const uint8_t* a, const uint8_t* b, size_t words) {
    uint64_t n = 0;
    for (size_t i = 0; i < words * 8; ++i)
        for (int bit = 0; bit < 8; ++bit) n += ((a[i] ^ b[i]) >> bit) & 1;
    return n;
}

TEST(ArScanHamming, BothFormsCountEveryDifferingBit) {
    cv::Mat a = arscan_test::RandomDescriptors(64, 1);
    cv::Mat b = arscan_test::RandomDescriptors(64, 2);
    a.row(0).setTo(0xFF);
    b.row(0).setTo(0x00);
    for (int r = 0; r < a.rows; ++r) {
        for (size_t words : {size_t(0), size_t(1), size_t(3), size_t(4)}) {
            const uint64_t expected = BitByBit(a.ptr(r), b.ptr(r), words);
            EXPECT_EQ(kernels::HammingWordsPortable(a.ptr(r), b.ptr(r), words), expected);
            if (brevalto::CpuHasAvx2Fma()) EXPECT_EQ(kernels::HammingWordsAvx2(a.ptr(r), b.ptr(r), words), expected);
        }
    }
    EXPECT_EQ(DescManip::distance_8uc1(a.row(0), b.row(0)), 256u);
    // Descriptors at odd addresses (rows of a matrix with an odd step).
    cv::Mat wide(2, 33, CV_8U, cv::Scalar(0));
    wide.at<uint8_t>(1, 1) = 0x0F;
    EXPECT_EQ(DescManip::distance_8uc1(wide.row(0).colRange(1, 33), wide.row(1).colRange(1, 33)), 4u);
}

TEST(ArScanHamming, DistanceOfDescriptorsOfOtherKindsOrLengths) {
    const cv::Mat binary = cv::Mat(1, 32, CV_8U, cv::Scalar(0xFF));
    const cv::Mat shorter = cv::Mat(1, 8, CV_8U, cv::Scalar(0x00));
    EXPECT_EQ(DescManip::distance(binary, shorter), 64.0);
    const cv::Mat f = (cv::Mat_<float>(1, 2) << 1, 2);
    const cv::Mat g = (cv::Mat_<float>(1, 2) << 4, 6);
    EXPECT_EQ(DescManip::distance(f, g), 25.0);
    EXPECT_EQ(DescManip::distance(f, binary), std::numeric_limits<double>::max());
    EXPECT_EQ(DescManip::getDescSizeBytes(f), 8u);
}

}  // namespace
}  // namespace vorpa
