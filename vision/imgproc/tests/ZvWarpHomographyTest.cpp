#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "inference/core/tests/KernelForms.h"
#include "vision/imgproc/ZvWarpHomography.h"
#include "vision/imgproc/internal/ZvHomographyKernels.h"

namespace {

using brevalto::testing::KernelFormTest;

cv::Mat RandomImage(int rows, int cols, int type, unsigned seed) {
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

double MaxDiff(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

class ZvWarpPerspectiveTest : public KernelFormTest {};

TEST_P(ZvWarpPerspectiveTest, AgreesWithOpenCvsWarpWithinOneLevel) {
    const cv::Mat src = RandomImage(150, 210, CV_8UC3, 7);
    cv::Mat smooth;
    cv::GaussianBlur(src, smooth, cv::Size(5, 5), 1.5);
    const struct {
        const char* name;
        cv::Matx33d M;
        cv::Size size;
        int border;
    } cases[] = {
        {"identity", cv::Matx33d::eye(), cv::Size(210, 150), cv::BORDER_CONSTANT},
        {"rotation and scale", cv::Matx33d(0.9, -0.2, 20, 0.25, 1.1, -5, 0, 0, 1), cv::Size(200, 170),
         cv::BORDER_CONSTANT},
        {"perspective", cv::Matx33d(1.0, 0.1, 3, -0.05, 0.95, 8, 0.0004, -0.0007, 1), cv::Size(230, 140),
         cv::BORDER_CONSTANT},
        {"perspective replicated", cv::Matx33d(1.0, 0.1, 3, -0.05, 0.95, 8, 0.0004, -0.0007, 1), cv::Size(95, 61),
         cv::BORDER_REPLICATE},
    };
    for (const auto& c : cases) {
        cv::Mat want, got;
        cv::warpPerspective(smooth, want, cv::Mat(c.M), c.size, cv::INTER_LINEAR, c.border, cv::Scalar());
        cv::zv_warpPerspective_optimized(smooth, got, cv::Mat(c.M), c.size, cv::INTER_LINEAR, c.border, cv::Scalar(),
                                         0);
        ASSERT_EQ(got.size(), c.size) << c.name;
        EXPECT_LE(MaxDiff(got, want), 1.0) << c.name;
    }
    // No movement must mean no resampling error at all.
    cv::Mat same;
    cv::zv_warpPerspective_optimized(src, same, cv::Mat::eye(3, 3, CV_32F), src.size(), cv::INTER_LINEAR,
                                     cv::BORDER_CONSTANT, cv::Scalar(), 0);
    EXPECT_EQ(MaxDiff(same, src), 0.0);
}

TEST_P(ZvWarpPerspectiveTest, ThreePixelShiftMovesTheMap) {
    cv::Mat map(60, 80, CV_8UC1, cv::Scalar(0));
    cv::rectangle(map, cv::Rect(20, 15, 30, 20), cv::Scalar(255), cv::FILLED);
    const cv::Matx33f shift(1, 0, 3, 0, 1, 0, 0, 0, 1);
    cv::Mat out;
    cv::zv_warpPerspective_optimized(map, out, cv::Mat(shift), map.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                     cv::Scalar(0), 0);
    cv::Mat want(60, 80, CV_8UC1, cv::Scalar(0));
    cv::rectangle(want, cv::Rect(23, 15, 30, 20), cv::Scalar(255), cv::FILLED);
    EXPECT_EQ(MaxDiff(out, want), 0.0);
}

TEST_P(ZvWarpPerspectiveTest, InverseFlagEmptySizeAndSameBuffer) {
    const cv::Mat src = RandomImage(40, 52, CV_8UC4, 3);
    const cv::Matx33d M(1.1, 0.05, -2, -0.03, 0.9, 4, 0.001, 0.0005, 1);
    cv::Mat forward, inverse;
    cv::zv_warpPerspective_optimized(src, forward, cv::Mat(M), cv::Size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                     cv::Scalar(), 0);
    EXPECT_EQ(forward.size(), src.size());
    cv::zv_warpPerspective_optimized(src, inverse, cv::Mat(M.inv()), cv::Size(0, 0),
                                     cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(), 0);
    EXPECT_LE(MaxDiff(forward, inverse), 1.0);
    cv::Mat inPlace = src.clone();
    cv::zv_warpPerspective_optimized(inPlace, inPlace, cv::Mat(M), cv::Size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                     cv::Scalar(), 0);
    EXPECT_EQ(MaxDiff(inPlace, forward), 0.0);
    // Asking for area averaging gets the bilinear result.
    cv::Mat area;
    cv::zv_warpPerspective_optimized(src, area, cv::Mat(M), cv::Size(), cv::INTER_AREA, cv::BORDER_CONSTANT,
                                     cv::Scalar(), 0);
    EXPECT_EQ(MaxDiff(area, forward), 0.0);
}

TEST(ZvWarpPerspectiveErrorsTest, BadInputThrowsCvException) {
    cv::Mat out;
    const cv::Mat src(8, 8, CV_8UC1, cv::Scalar(1));
    EXPECT_THROW(cv::zv_warpPerspective_optimized(cv::Mat(), out, cv::Mat::eye(3, 3, CV_32F), cv::Size(8, 8),
                                                  cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(), 0),
                 cv::Exception);
    const cv::Mat bad[] = {cv::Mat::eye(2, 3, CV_32F), cv::Mat::eye(3, 3, CV_8U), cv::Mat::eye(3, 3, CV_32S)};
    for (const cv::Mat& M : bad) {
        EXPECT_THROW(cv::zv_warpPerspective_optimized(src, out, M, cv::Size(8, 8), cv::INTER_LINEAR,
                                                      cv::BORDER_CONSTANT, cv::Scalar(), 0),
                     cv::Exception);
    }
}

// Bit-exactness of the AVX2 kernel where rounding and limits bite: a zero
// or vanishing divisor, coordinates past 16 and 32 bits, and row lengths
// that leave every possible tail.
#if defined(__x86_64__)
TEST(ZvWarpPerspectiveKernelTest, VectorMapRowGivesThePortableBytes) {
    if (!brevalto::CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f), slope(-2.0f, 2.0f), w(-0.01f, 0.01f);
    const float specials[][6] = {
        {0, 0, 0, 1, 1, 0},          // W zero everywhere
        {1e9f, -1e9f, 1, 1, 1, 0},   // beyond 16 and 32 bits
        {5, 5, -3, 0, 0, 1},         // W crosses zero at column 3
        {std::numeric_limits<float>::infinity(), 1, 1, 0, 0, 0},
    };
    for (int round = 0; round < 200; ++round) {
        cv::zvpersp::MapRowArgs a;
        if (round < 4) {
            const float* s = specials[round];
            a.X0 = s[0], a.Y0 = s[1], a.W0 = s[2], a.M0 = s[3], a.M3 = s[4], a.M6 = s[5];
        } else {
            a.X0 = coord(rng), a.Y0 = coord(rng), a.W0 = 1.0f + w(rng) * 50, a.M0 = slope(rng), a.M3 = slope(rng);
            a.M6 = w(rng) * 0.1f;
        }
        a.count = 1 + round % 37;
        std::vector<int16_t> xy1(2 * a.count), xy2(2 * a.count);
        std::vector<uint16_t> f1(a.count), f2(a.count);
        a.xy = xy1.data();
        a.frac = f1.data();
        cv::zvpersp::MapRowPortable(a);
        a.xy = xy2.data();
        a.frac = f2.data();
        cv::zvpersp::MapRowAvx2(a);
        ASSERT_EQ(xy1, xy2) << round;
        ASSERT_EQ(f1, f2) << round;
    }
}

#endif

CALV_KERNEL_FORMS(ZvWarpPerspectiveTest);

}  // namespace
