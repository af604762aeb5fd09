#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <random>
#include <tuple>
#include <vector>

#include "vision/modules/nail/src/NailComponents.h"

namespace vorpa {
namespace module {
namespace nail {
namespace {

cv::Mat MaskOf(const std::vector<std::string>& rows) {
    cv::Mat m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), CV_8U, cv::Scalar(0));
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            if (rows[y][x] == '#') m.at<unsigned char>(y, x) = 255;
    return m;
}

TEST(NailComponentsTest, ShapesTable) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<cv::Rect> boxes;
    } cases[] = {
        {"corner touch", {"##...", "##...", "..##.", "..##."}, {cv::Rect(0, 0, 4, 4)}},
        {"two columns apart", {"#.#", "#.#", "#.#"}, {cv::Rect(0, 0, 1, 3), cv::Rect(2, 0, 1, 3)}},
        {"U joined below", {"#...#", "#...#", "#...#", "#####"}, {cv::Rect(0, 0, 5, 4)}},
        {"larger first", {"#....", ".....", "..###", "..###"}, {cv::Rect(2, 2, 3, 2), cv::Rect(0, 0, 1, 1)}},
        {"other values are background", {"#", "."}, {cv::Rect(0, 0, 1, 1)}},
    };
    ComponentLabeller labeller;
    for (const auto& c : cases) {
        std::vector<cv::Rect> out;
        labeller.connectedComponentsWithStats_8(MaskOf(c.rows), out);
        EXPECT_EQ(out, c.boxes) << c.name;
    }
    cv::Mat grey = MaskOf({"##"});
    grey.at<unsigned char>(0, 1) = 200;
    std::vector<cv::Rect> out;
    labeller.connectedComponentsWithStats_8(grey, out);
    EXPECT_EQ(out, std::vector<cv::Rect>({cv::Rect(0, 0, 1, 1)}));
}

TEST(NailComponentsTest, EqualAreasAreBothReported) {
    ComponentLabeller labeller;
    std::vector<cv::Rect> out;
    labeller.connectedComponentsWithStats_8(MaskOf({"##..##", "......", "..##.."}), out);
    ASSERT_EQ(out.size(), 3u);
    for (const cv::Rect& r : out) EXPECT_EQ(r.area(), 2);
}

TEST(NailComponentsTest, SortIsDescendingAndCarriesCompanions) {
    std::vector<int> v = {3, 9, 1, 9, 4, 7, 0, 5}, c = {0, 1, 2, 3, 4, 5, 6, 7};
    QS(v, c, 0, 7);
    EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend()));
    const std::vector<int> orig = {3, 9, 1, 9, 4, 7, 0, 5};
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(orig[c[i]], v[i]);
    std::vector<double> d = {0.5, 2.5, 1.5};
    std::vector<int> dc = {0, 1, 2};
    QS_double(d, dc, 0, 2);
    EXPECT_EQ(d, std::vector<double>({2.5, 1.5, 0.5}));
    EXPECT_EQ(dc, std::vector<int>({1, 2, 0}));
}

// The boxes (with their areas) of OpenCV's 8-connected labelling on seeded
// random masks of blobs.
TEST(NailComponentsTest, BoxesMatchOpenCvOnRandomMasks) {
    ComponentLabeller labeller;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        const int side = seed % 2 ? 112 : 97;
        cv::Mat m(side, side, CV_8U, cv::Scalar(0));
        for (int i = 0; i < 25; ++i)
            cv::ellipse(m, cv::Point(rng() % side, rng() % side), cv::Size(1 + rng() % 9, 1 + rng() % 6),
                        rng() % 180, 0, 360, cv::Scalar(255), cv::FILLED);
        for (int i = 0; i < 60; ++i) m.at<unsigned char>(rng() % side, rng() % side) = 255;
        std::vector<cv::Rect> ours;
        labeller.connectedComponentsWithStats_8(m, ours);
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids, 8);
        std::vector<std::tuple<int, int, int, int>> theirs, mine;
        for (int i = 1; i < n; ++i)
            theirs.emplace_back(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                                stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        for (const cv::Rect& r : ours) mine.emplace_back(r.x, r.y, r.width, r.height);
        std::sort(theirs.begin(), theirs.end());
        std::sort(mine.begin(), mine.end());
        EXPECT_EQ(mine, theirs) << "seed " << seed;
    }
}

}  // namespace
}  // namespace nail
}  // namespace module
}  // namespace vorpa
