// The template matcher's vote, its close matches and its homography.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vision/modules/ar_scan/src/core/TemplateMatcher.h"
#include "vision/modules/ar_scan/tests/ArScanTestUtil.h"

namespace vorpa {
namespace grid {
namespace {

using arscan_test::RandomDescriptors;

// The row with its first `bits` bits flipped.
cv::Mat flipped(const cv::Mat& row, int bits) {
    cv::Mat out = row.clone();
    for (int b = 0; b < bits; ++b) out.at<uchar>(0, b / 8) ^= uchar(1 << (b % 8));
    return out;
}

std::vector<cv::KeyPoint> keypointsAt(const std::vector<cv::Point2f>& points) {
    std::vector<cv::KeyPoint> out;
    for (const cv::Point2f& p : points) out.emplace_back(p, 7.f);
    return out;
}

// One target of one stored row: its vocabulary has one word, so every query
// row finds that row at its Hamming distance.
TemplateMatcher oneRowMatcher(const cv::Mat& row) {
    TemplateMatcher m;
    m.SetTrainData({row}, {keypointsAt({{5, 5}})}, {cv::Size(40, 30)});
    return m;
}

TEST(ArScanTemplateMatcher, UniformWindowHasNoWinnerAndNoDescriptors) {
    TemplateMatcher m = oneRowMatcher(RandomDescriptors(1, 1));
    const MatcherResult r = m.Match(cv::Mat(480, 360, CV_8U, cv::Scalar(90)));
    EXPECT_EQ(r.matched_max_idx, -1);
    EXPECT_EQ(r.matched_count, -1);
    EXPECT_TRUE(r.query_descriptors.empty());
    EXPECT_TRUE(r.good_matches.empty());
}

TEST(ArScanTemplateMatcher, VotesCountOneThenTwoMore) {
    const cv::Mat stored = RandomDescriptors(1, 3);
    for (auto [n, votes] : {std::pair<int, int>{1, 1}, {3, 5}, {7, 13}}) {
        SCOPED_TRACE(n);
        TemplateMatcher m = oneRowMatcher(stored);
        cv::Mat query;
        std::vector<cv::Point2f> points;
        for (int i = 0; i < n; ++i) {
            query.push_back(flipped(stored, i));
            points.emplace_back(float(i), 0.f);
        }
        const MatcherResult r = m.MatchDescriptors(keypointsAt(points), query);
        EXPECT_EQ(r.matched_max_idx, 0);
        EXPECT_EQ(r.matched_count, votes);
        EXPECT_EQ(int(r.matched_keypoints.size()), n);
    }
}

TEST(ArScanTemplateMatcher, CloseMatchesStopAtDistanceEighty) {
    const cv::Mat stored = RandomDescriptors(1, 5);
    TemplateMatcher m = oneRowMatcher(stored);
    cv::Mat query;
    query.push_back(flipped(stored, 79));
    query.push_back(flipped(stored, 80));
    const MatcherResult r = m.MatchDescriptors(keypointsAt({{1, 1}, {2, 2}}), query);
    ASSERT_EQ(r.good_matches.size(), 1u);
    ASSERT_EQ(r.good_matches[0].size(), 1u);
    EXPECT_EQ(r.good_matches[0][0].queryIdx, 0);
    EXPECT_EQ(r.good_matches[0][0].trainIdx, 0);
    EXPECT_EQ(r.good_matches[0][0].imgIdx, 0);
    EXPECT_FLOAT_EQ(r.good_matches[0][0].distance, 80.f);
    EXPECT_EQ(r.matched_keypoints.size(), 2u);
}

TEST(ArScanTemplateMatcher, NoStoredNeighbourIsNoWinner) {
    TemplateMatcher empty;
    empty.SetTrainData({}, {}, {});
    arscan_test::CaptureStdout out;
    const MatcherResult r = empty.MatchDescriptors(keypointsAt({{1, 1}}), RandomDescriptors(1, 9));
    EXPECT_EQ(r.matched_max_idx, -1);
    EXPECT_EQ(r.matched_count, -1);
    EXPECT_EQ(out.text(), "");  // the informational line waits for the verbose switch
}

TEST(ArScanTemplateMatcher, HomographyNeedsFivePairs) {
    for (int pairs : {4, 5}) {
        SCOPED_TRACE(pairs);
        const cv::Mat train = RandomDescriptors(pairs, 21);
        const std::vector<cv::Point2f> where = {{10, 10}, {200, 20}, {30, 250}, {220, 240}, {120, 130}};
        std::vector<cv::Point2f> src(where.begin(), where.begin() + pairs), dst;
        for (const cv::Point2f& p : src) dst.emplace_back(p.x + 50, p.y + 30);
        TemplateMatcher m;
        m.SetTrainData({train}, {keypointsAt(src)}, {cv::Size(300, 300)});
        MatcherResult last;
        last.matched_max_idx = 0;
        last.query_keypoints = keypointsAt(dst);
        last.query_descriptors = train.clone();
        m.SetLastResult(last);
        // The whole image as the window maps window points unchanged.
        const cv::Mat H = m.GetHomography(cv::Rect(0, 0, 360, 480), cv::Size(360, 480), false);
        if (pairs == 4) {
            EXPECT_TRUE(H.empty());
        } else {
            ASSERT_EQ(H.size(), cv::Size(3, 3));
            EXPECT_NEAR(H.at<double>(0, 2) / H.at<double>(2, 2), 50, 1e-3);
            EXPECT_NEAR(H.at<double>(1, 2) / H.at<double>(2, 2), 30, 1e-3);
            EXPECT_FALSE(m.GetHomography(cv::Rect(0, 0, 360, 480), cv::Size(360, 480), true).empty());
            EXPECT_EQ(m.TimeRecorder().count("compute raw homoG"), 1u);
            EXPECT_EQ(m.TimeRecorder().count("compute better homoG"), 1u);
            m.ClearTimeRecorder();
            EXPECT_TRUE(m.TimeRecorder().empty());
        }
    }
}

TEST(ArScanTemplateMatcher, RatioTestAndBestFifty) {
    auto pair = [](int q, float d1, float d2) {
        return std::vector<cv::DMatch>{cv::DMatch(q, 0, d1), cv::DMatch(q, 1, d2)};
    };
    const std::vector<cv::DMatch> kept =
        TemplateMatcher::SelectPairs({pair(0, 90, 100), pair(1, 89, 100), pair(2, 101, 200), {cv::DMatch(3, 0, 1)},
                                      pair(4, 10, 100)});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].queryIdx, 4);  // best ratio first
    EXPECT_EQ(kept[1].queryIdx, 1);
    std::vector<std::vector<cv::DMatch>> many;
    for (int i = 0; i < 70; ++i) many.push_back(pair(i, float(i), 100));
    const std::vector<cv::DMatch> fifty = TemplateMatcher::SelectPairs(many);
    ASSERT_EQ(fifty.size(), 50u);
    EXPECT_EQ(fifty.back().queryIdx, 49);
}

TEST(ArScanTemplateMatcher, WindowPointsToTheAlgorithmImage) {
    // A 180 by 240 window was scaled to 360 by 480: halve and shift.
    EXPECT_EQ(TemplateMatcher::ConvertPointFromRectToScreen({100, 200}, cv::Rect(90, 120, 180, 240), {360, 480}),
              cv::Point2f(140, 220));
    // A wide window: its height became 360.
    EXPECT_EQ(TemplateMatcher::ConvertPointFromRectToScreen({90, 36}, cv::Rect(10, 20, 100, 50), {360, 480}),
              cv::Point2f(10 + 100 * 90 / 720.f, 20 + 5));
}

TEST(ArScanTemplateMatcher, TrainIndicesOutOfRange) {
    TemplateMatcher m = oneRowMatcher(RandomDescriptors(1, 2));
    EXPECT_EQ(m.GetTrainSizes(0), cv::Size(40, 30));
    struct Row {
        const char* message;
        std::function<void()> call;
    } rows[] = {{"\n\tIndex out range for train_sizes_", [&] { m.GetTrainSizes(1); }},
                {"\n\tIndex out range for train_despritors_", [&] { m.GetTrainDescriptor(-1); }},
                {"\n\tIndex out range for train_keypoints_", [&] { m.GetTrainKeypoints(1); }}};
    for (const Row& row : rows) {
        try {
            row.call();
            ADD_FAILURE() << "no error for " << row.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

}  // namespace
}  // namespace grid
}  // namespace vorpa
