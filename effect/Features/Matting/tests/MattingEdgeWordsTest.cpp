// The band round the person built from the mask: resampling, holes, the
// offset side, the near-parallel rule, the cut at the image border, and the
// mask's own size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/OutlineFilter.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"

namespace {

using VQE::MattingUtil;
using Contours = std::vector<std::vector<cv::Point>>;

std::vector<unsigned char> disc(int w, int h, double cx, double cy, double r) {
    std::vector<unsigned char> m(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(x - cx, y - cy) <= r) m[static_cast<size_t>(y * w + x)] = 255;
    return m;
}

TEST(MattingEdgeWords, AStraightEdgeOfThreeGapsGivesThreePointsAGapApart) {
    const Contours in{{{10, 10}, {10, 40}, {30, 40}, {30, 10}}};
    const std::vector<cv::Vec4i> hierarchy{{-1, -1, -1, -1}};
    Contours out;
    cv::Mat region;
    ASSERT_EQ(MattingUtil::recombConsWithGapLens(64, 64, 1, 10, 2, in, hierarchy, out, region), 0);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_GE(out[0].size(), 4u);
    EXPECT_EQ(out[0][0], cv::Point(10, 10));
    EXPECT_EQ(out[0][1], cv::Point(10, 20));
    EXPECT_EQ(out[0][2], cv::Point(10, 30));
    EXPECT_EQ(out[0][3], cv::Point(10, 40));
    EXPECT_EQ(out[0].back(), cv::Point(20, 10));  // the closing point is not repeated
    EXPECT_EQ(region.at<unsigned char>(25, 20), 255);
    EXPECT_EQ(region.at<unsigned char>(50, 50), 0);
    // Bad arguments.
    EXPECT_EQ(MattingUtil::recombConsWithGapLens(64, 64, 1, 0, 2, in, hierarchy, out, region), -1);
    EXPECT_EQ(MattingUtil::recombConsWithGapLens(64, 64, 1, 10, 2, in, {}, out, region), -1);
}

TEST(MattingEdgeWords, NarrowHolesAreDroppedAndWideOnesCutOut) {
    const int t = 5;
    auto run = [&](int semiMinor) {
        std::vector<cv::Point> hole;
        cv::ellipse2Poly(cv::Point(50, 50), cv::Size(20, semiMinor), 0, 0, 360, 5, hole);
        const Contours in{{{5, 5}, {5, 95}, {95, 95}, {95, 5}}, hole};
        const std::vector<cv::Vec4i> hierarchy{{-1, -1, 1, -1}, {-1, -1, -1, 0}};
        Contours out;
        cv::Mat region;
        EXPECT_EQ(MattingUtil::recombConsWithGapLens(100, 100, 1, 4, t, in, hierarchy, out, region), 0);
        return std::make_pair(out.size(), static_cast<int>(region.at<unsigned char>(50, 50)));
    };
    const auto narrow = run(t + 2);  // minor axis 2t + 4
    EXPECT_EQ(narrow.first, 1u);
    EXPECT_EQ(narrow.second, 255);
    const auto wide = run(t + 4);
    EXPECT_EQ(wide.first, 2u);
    EXPECT_EQ(wide.second, 0);
    // A hole of one or two points stays in the region.
    const Contours specks{{{5, 5}, {5, 95}, {95, 95}, {95, 5}}, {{50, 50}, {51, 50}}};
    Contours out;
    cv::Mat region;
    EXPECT_EQ(MattingUtil::recombConsWithGapLens(100, 100, 1, 4, t, specks,
                                                 {{-1, -1, 1, -1}, {-1, -1, -1, 0}}, out, region),
              0);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(region.at<unsigned char>(50, 50), 255);
}

TEST(MattingEdgeWords, NearlyParallelSegmentsAreNotIntersected) {
    cv::Point2f cross(-1, -1);
    const float rad10 = static_cast<float>(10.0 * M_PI / 180.0), rad30 = static_cast<float>(30.0 * M_PI / 180.0);
    EXPECT_FALSE(MattingUtil::_getCross(0, 0, 10, 0, 10, 0, 10 + 10 * std::cos(rad10), 10 * std::sin(rad10), cross));
    ASSERT_TRUE(MattingUtil::_getCross(0, 0, 10, 0, 10, 1, 10 + 10 * std::cos(rad30), 1 + 10 * std::sin(rad30),
                                       cross));
    EXPECT_NEAR(cross.y, 0.f, 1e-3f);
    EXPECT_NEAR(cross.x, 10.f - 1.f / std::tan(rad30), 1e-2f);
    // A vertical line takes the steep stand-in slope.
    ASSERT_TRUE(MattingUtil::_getCross(5, 0, 5, 10, 0, 3, 10, 3, cross));
    EXPECT_NEAR(cross.x, 5.f, 1e-3f);
    EXPECT_NEAR(cross.y, 3.f, 1e-3f);
}

TEST(MattingEdgeWords, NoPersonGivesNoStripsAndSucceeds) {
    std::vector<unsigned char> faint(128 * 224, 204);
    Contours strips{{{1, 1}}};
    EXPECT_TRUE(MattingUtil::getEdgeWords(faint.data(), 128, 224, 64, 112, strips, 4, 4));
    EXPECT_TRUE(strips.empty());
    EXPECT_FALSE(MattingUtil::getEdgeWords(nullptr, 128, 224, 64, 112, strips, 4, 4));
    EXPECT_FALSE(MattingUtil::getEdgeWords(faint.data(), 0, 224, 64, 112, strips, 4, 4));
}

TEST(MattingEdgeWords, ADiscGivesOneClosedStripAThicknessOutside) {
    const int t = 6;
    const double r = 20;
    const std::vector<unsigned char> mask = disc(64, 64, 32, 32, r);
    Contours strips;
    ASSERT_TRUE(MattingUtil::getEdgeWords(mask.data(), 64, 64, 64, 64, strips, 4, t));
    ASSERT_EQ(strips.size(), 1u);
    const std::vector<cv::Point>& s = strips[0];
    ASSERT_GE(s.size(), 20u);
    EXPECT_EQ(s[0], s[s.size() - 2]);  // closed: the first pair again at the end
    for (size_t k = 0; k + 1 < s.size(); k += 2) {
        const double outer = std::hypot(s[k].x - 32, s[k].y - 32);
        const double inner = std::hypot(s[k + 1].x - 32, s[k + 1].y - 32);
        EXPECT_NEAR(outer - inner, t, 1.5) << k;
        EXPECT_NEAR(inner, r, 2.5) << k;  // resampled on chords, truncated
    }
}

TEST(MattingEdgeWords, APersonTouchingTheBottomLeavesTheBandOpenThere) {
    const int W = 64, H = 64;
    std::vector<unsigned char> mask(W * H, 0);
    for (int y = 20; y < H; ++y)
        for (int x = 16; x < 48; ++x) mask[static_cast<size_t>(y * W + x)] = 255;
    Contours strips;
    ASSERT_TRUE(MattingUtil::getEdgeWords(mask.data(), W, H, W, H, strips, 4, 4));
    ASSERT_EQ(strips.size(), 1u);
    const std::vector<cv::Point>& s = strips[0];
    EXPECT_NE(s.front(), s[s.size() - 2]);  // not closed
    int alongBottom = 0;
    for (size_t k = 0; k + 1 < s.size(); k += 2)
        if (s[k].y >= H - 6 && s[k + 1].y >= H - 6) ++alongBottom;
    EXPECT_LE(alongBottom, 2);  // at most the run's last pair at each end
    // Both ends of the strip are at the bottom, where the band was cut.
    EXPECT_GE(s.front().y, H - 12);
    EXPECT_GE(s.back().y, H - 12);
}

TEST(MattingEdgeWords, ALargeMaskIsReadAtItsOwnSize) {
    const std::vector<unsigned char> mask = disc(256, 448, 128, 224, 80);
    Contours strips;
    ASSERT_TRUE(MattingUtil::getEdgeWords(mask.data(), 256, 448, 128, 224, strips, 4, 4));
    ASSERT_EQ(strips.size(), 1u);
    for (const cv::Point& p : strips[0]) {
        EXPECT_NEAR(std::hypot(p.x - 64, p.y - 112), 42, 6);
    }
}

TEST(MattingEdgeWords, TheMovingDashRunsAlongTheBandOfTheMask) {
    auto result = std::make_unique<algorithm_result_matting_st>();
    result->mask_width = 64;
    result->mask_height = 64;
    const std::vector<unsigned char> mask = disc(64, 64, 32, 32, 20);
    std::copy(mask.begin(), mask.end(), result->mask);
    VQE::OutlineUVFilter filter;
    filter.setWorkingSize(64, 64);
    filter.setBorderWidth(4);
    filter.updateVertex(result.get());
    ASSERT_EQ(filter.positions().size(), 6u);  // one image: L = 2, one quad
    for (const VRC::Vec3& p : filter.positions()) EXPECT_NEAR(std::hypot(p.x - 32, p.y - 32), 22, 4);
    EXPECT_EQ(filter.dashOffset(), 2);
}

}  // namespace
