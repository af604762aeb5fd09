#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/modules/skeleton/src/KeyPointPostProc.h"

namespace vorpa {
namespace skeleton {
namespace {

constexpr int kW = 28, kH = 16, kUp = 4;

// Planar heat and PAF maps of 28 x 16 with blobs and limb fields painted in.
struct Maps {
    std::vector<float> heat = std::vector<float>(size_t(18) * kW * kH, 0.f);
    std::vector<float> paf = std::vector<float>(size_t(38) * kW * kH, 0.f);

    float& h(int c, int y, int x) { return heat[(size_t(c) * kH + y) * kW + x]; }
    float& p(int c, int y, int x) { return paf[(size_t(c) * kH + y) * kW + x]; }

    // A peak of 1 at (x, y) leaning right and down, so the upsampled
    // maximum is strict (no plateau between two equal cells).
    void blob(int c, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const float v = (dx == 0 && dy == 0) ? 1.f : (dx == 1 ? 0.5f : 0.4f) * (dy == 0 ? 1.f : dy == 1 ? 0.8f : 0.7f);
                h(c, y + dy, x + dx) = std::max(h(c, y + dy, x + dx), v);
            }
    }
    // A unit field along (x1, y1) -> (x2, y2) on the limb's PAF channels,
    // over every cell within one cell of the segment.
    void limb(int type, int x1, int y1, int x2, int y2, bool perpendicular = false) {
        float dx = float(x2 - x1), dy = float(y2 - y1);
        const float len = std::sqrt(dx * dx + dy * dy);
        dx /= len;
        dy /= len;
        const float u = perpendicular ? -dy : dx, v = perpendicular ? dx : dy;
        for (int k = 0; k <= 100; ++k) {
            const float f = float(k) / 100.f;
            const int cx = int(std::lround(x1 + f * (x2 - x1))), cy = int(std::lround(y1 + f * (y2 - y1)));
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    const int yy = cy + oy, xx = cx + ox;
                    if (yy < 0 || yy >= kH || xx < 0 || xx >= kW) continue;
                    p(limbPafChannels[type][0], yy, xx) = u;
                    p(limbPafChannels[type][1], yy, xx) = v;
                }
        }
    }
    std::vector<std::vector<float>> decode(bool single, float scale = 2.f, float pafScale = 1.f) {
        std::vector<std::vector<float>> out;
        EXPECT_EQ(1, KeypointPostProcessing(heat.data(), paf.data(), kW, kH, 18, 38, out, kUp, scale, pafScale,
                                            single));
        return out;
    }
};

// A decoded joint lies in the upsampled cell block of its network cell.
void expectJointAt(const std::vector<float>& person, int joint, int x, int y, float scale = 2.f) {
    const float ux = person[size_t(joint) * 3] / scale - 0.5f;
    const float uy = person[size_t(joint) * 3 + 1] / scale - 0.5f;
    EXPECT_GE(ux, kUp * x - 1) << "joint " << joint;
    EXPECT_LE(ux, kUp * x + kUp) << "joint " << joint;
    EXPECT_GE(uy, kUp * y - 1) << "joint " << joint;
    EXPECT_LE(uy, kUp * y + kUp) << "joint " << joint;
    EXPECT_GT(person[size_t(joint) * 3 + 2], 0.5f);
}

TEST(KeyPointPostProcTest, NothingAboveThresholdGivesNoPeopleOrBlankJoints) {
    Maps m;
    for (float& v : m.heat) v = 0.2f;  // at, not above, the coarse threshold
    m.h(3, 5, 5) = 0.2f;
    EXPECT_TRUE(m.decode(false).empty());
    const auto single = m.decode(true);
    ASSERT_EQ(1u, single.size());
    ASSERT_EQ(size_t(18 * 3), single[0].size());
    for (int j = 0; j < 18; ++j) {
        EXPECT_EQ(-1.f, single[0][size_t(j) * 3]);
        EXPECT_EQ(-1.f, single[0][size_t(j) * 3 + 1]);
        EXPECT_EQ(0.f, single[0][size_t(j) * 3 + 2]);
    }
}

TEST(KeyPointPostProcTest, CoarseMaximaSkipTopAndBottomRowsButFindEdgeColumns) {
    std::vector<float> map(size_t(6) * 5, 0.f);
    auto at = [&](int y, int x) -> float& { return map[size_t(y) * 6 + x]; };
    at(0, 2) = 0.9f;  // top row: never examined
    at(4, 3) = 0.9f;  // bottom row: never examined
    at(2, 0) = 0.5f;  // first column
    at(3, 5) = 0.6f;  // last column
    std::vector<max_xyc> maxima;
    std::vector<uint64_t> ids;
    uint64_t counter = 7;
    FindMaximums(map.data(), 5, 6, maxima, ids, counter, 4);
    ASSERT_EQ(2u, maxima.size());
    EXPECT_EQ(0, maxima[0].x);
    EXPECT_EQ(2, maxima[0].y);
    EXPECT_EQ(5, maxima[1].x);
    EXPECT_EQ(3, maxima[1].y);
    EXPECT_EQ(4, maxima[1].c);
    EXPECT_EQ((std::vector<uint64_t>{7, 8}), ids);
    EXPECT_EQ(9u, counter);
}

TEST(KeyPointPostProcTest, InteriorMaximumIsTheTruncatedCentroidOfItsCell) {
    std::vector<float> map(size_t(5) * 5, 0.f);
    auto at = [&](int y, int x) -> float& { return map[size_t(y) * 5 + x]; };
    at(2, 2) = 1.f;
    at(2, 3) = 1.f;  // equal right neighbour: still a maximum (>=), and so is (3, 2)
    at(3, 3) = 0.9f;
    std::vector<max_xyc> maxima;
    std::vector<uint64_t> ids;
    uint64_t counter = 0;
    FindMaximums(map.data(), 5, 5, maxima, ids, counter, 0);
    ASSERT_EQ(2u, maxima.size());
    // Cell of (2, 2): sum 2.9, x-weighted 2 + 3 + 2.7 = 7.7 -> 2.65 -> 2;
    // y-weighted 2 + 2 + 2.7 = 6.7 -> 2.31 -> 2.
    EXPECT_EQ(2, maxima[0].x);
    EXPECT_EQ(2, maxima[0].y);
}

TEST(KeyPointPostProcTest, PlateauIsCoarseMaximaButNoRefinedPeak) {
    const int rows = 6, cols = 8;
    std::vector<float> map(size_t(rows) * cols, 0.f);
    for (int y = 2; y <= 3; ++y)
        for (int x = 2; x <= 4; ++x) map[size_t(y) * cols + x] = 0.7f;
    std::vector<max_xyc> maxima;
    std::vector<uint64_t> ids;
    uint64_t counter = 0;
    FindMaximums(map.data(), rows, cols, maxima, ids, counter, 0);
    EXPECT_GE(maxima.size(), 2u);
    std::vector<int32_t> peaks;
    std::vector<uint64_t> peakIds;
    uint64_t peakCounter = 0;
    FindMaximumsByMask(map.data(), rows, cols, 0, rows, 0, cols, peaks, peakIds, peakCounter);
    EXPECT_TRUE(peaks.empty());
}

TEST(KeyPointPostProcTest, RefinedWindowEdgesHaveNoOutwardNeighbourTest) {
    // A ramp rising to the right is a peak at the window's last column only.
    const int rows = 5, cols = 10;
    std::vector<float> map(size_t(rows) * cols, 0.f);
    for (int x = 0; x < cols; ++x) map[size_t(2) * cols + x] = 0.2f + 0.05f * float(x);
    std::vector<int32_t> peaks;
    std::vector<uint64_t> ids;
    uint64_t counter = 0;
    FindMaximumsByMask(map.data(), rows, cols, 0, rows, 2, 6, peaks, ids, counter);
    EXPECT_EQ((std::vector<int32_t>{5, 2}), peaks);
}

TEST(KeyPointPostProcTest, TwoCoarseMaximaAreNotDecodedThreeAre) {
    // Peaks in the last column with PAF scale 0.3 lie just outside the
    // scaled PAF maps, so running the limb search announces itself.
    Maps m;
    m.blob(1, 26, 7);
    m.h(2, 10, 27) = 0.9f;
    m.h(2, 11, 27) = 0.5f;  // leaning down: a strict upsampled peak
    std::string log;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(m.decode(false, 2.f, 0.3f).empty());
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, log.find("point out of scope")) << log;

    m.h(5, 3, 27) = 0.9f;
    m.h(5, 4, 27) = 0.5f;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(m.decode(false, 2.f, 0.3f).empty());  // 3 joints: too few to keep
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("VORPA_E_LOG error: point out of scope\n")) << log;
}

TEST(KeyPointPostProcTest, MultiPersonDecodesTwoPeopleAlongTheirLimbs) {
    Maps m;
    // Two people: neck (joint 2), right shoulder (3), right elbow (4), left
    // shoulder (6), left elbow (7).
    const int people[2][5][2] = {{{6, 4}, {4, 5}, {3, 9}, {8, 5}, {9, 9}},
                                 {{20, 4}, {18, 5}, {17, 9}, {22, 5}, {23, 9}}};
    const int channels[5] = {1, 2, 3, 5, 6};
    for (const auto& person : people) {
        for (int j = 0; j < 5; ++j) m.blob(channels[j], person[j][0], person[j][1]);
        m.limb(0, person[0][0], person[0][1], person[1][0], person[1][1]);  // neck - right shoulder
        m.limb(1, person[0][0], person[0][1], person[3][0], person[3][1]);  // neck - left shoulder
        m.limb(2, person[1][0], person[1][1], person[2][0], person[2][1]);  // right upper arm
        m.limb(4, person[3][0], person[3][1], person[4][0], person[4][1]);  // left upper arm
    }
    const auto out = m.decode(false);
    ASSERT_EQ(2u, out.size());
    for (size_t p = 0; p < 2; ++p) {
        ASSERT_EQ(size_t(18 * 3), out[p].size());
        // Group order follows the limb search; match by neck position.
        const int who = out[p][3] / 2.f < kUp * 13 ? 0 : 1;
        for (int j = 0; j < 5; ++j) expectJointAt(out[p], channels[j], people[who][j][0], people[who][j][1]);
        EXPECT_EQ(-1.f, out[p][0]);  // the nose is missing
        EXPECT_EQ(-1.f, out[p][2]);
    }
}

TEST(KeyPointPostProcTest, SinglePersonTakesTheStrongestPeakPerChannel) {
    Maps m;
    m.blob(4, 5, 5);
    m.blob(4, 20, 10);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) m.h(4, 10 + dy, 20 + dx) *= 0.8f;  // the weaker one
    const auto out = m.decode(true, 1.f);
    ASSERT_EQ(1u, out.size());
    expectJointAt(out[0], 4, 5, 5, 1.f);
    EXPECT_EQ(-1.f, out[0][0]);
    EXPECT_EQ(0.f, out[0][2]);
}

TEST(KeyPointPostProcTest, AffinityScoresAFieldAlongTheLimbNotAcrossIt) {
    const struct {
        bool perpendicular;
        size_t limbs;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        Maps m;
        m.limb(0, 4, 4, 12, 8, c.perpendicular);
        std::vector<cv::Mat> paf;
        for (int ch = 0; ch < 38; ++ch)
            paf.push_back(cv::Mat(kH, kW, CV_32FC1, m.paf.data() + size_t(ch) * kW * kH).clone());
        const std::vector<int32_t> peaks = {4, 4, 12, 8};
        std::vector<std::vector<uint64_t>> ids(18);
        ids[1] = {0};
        ids[2] = {1};
        std::vector<std::vector<Limb>> limbs;
        FindCandLimbs(paf, peaks, ids, limbs, 1.f);
        ASSERT_EQ(size_t(kLimbCount), limbs.size());
        EXPECT_EQ(c.limbs, limbs[0].size()) << "perpendicular " << c.perpendicular;
        if (c.limbs) {
            // A perfect field, less the penalty for a limb longer than half
            // the map height: 0.5 x 16 / sqrt(80) - 1.
            EXPECT_NEAR(0.5f * 16.f / std::sqrt(80.f), limbs[0][0].score, 1e-5f);
            EXPECT_EQ(0u, limbs[0][0].idxA);
            EXPECT_EQ(1u, limbs[0][0].idxB);
        }
    }
}

TEST(KeyPointPostProcTest, AffinityRefusesEndPointsOutsideTheMaps) {
    cv::Mat x = cv::Mat::ones(4, 4, CV_32FC1), y = cv::Mat::zeros(4, 4, CV_32FC1);
    float score = 0.f, length = 0.f;
    std::vector<float> samples;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, ComputeAffinity(x, y, 0, 0, 4, 0, score, samples, length));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("point out of scope"));
    EXPECT_EQ(1, ComputeAffinity(x, y, 0, 1, 3, 1, score, samples, length));
    EXPECT_FLOAT_EQ(1.f, score);
    EXPECT_FLOAT_EQ(3.f, length);
}

JointGroup groupWith(const std::vector<std::pair<size_t, uint64_t>>& joints) {
    JointGroup g;
    g.joints.assign(18, kNoIndex);
    g.limbChoice.assign(kLimbCount, kNoIndex);
    for (const auto& j : joints) g.joints[j.first] = j.second;
    return g;
}

TEST(KeyPointPostProcTest, FilterKeepsStrongGroupsAndLetsNearDuplicatesDonate) {
    // Peaks: 0..3 the kept person's joints, 4 a joint near peak 0, 5 a
    // donated joint, 6 a joint 2 pixels from peak 0.
    const std::vector<int32_t> peaks = {10, 10, 20, 20, 30, 30, 40, 40, 11, 9, 50, 50, 12, 10};
    const struct {
        size_t joints;
        float score;
        bool kept;
    } cases[] = {{4, 0.4f, true}, {3, 0.9f, false}, {4, 0.39f, false}, {5, 0.4f, true}};
    for (const auto& c : cases) {
        std::vector<std::pair<size_t, uint64_t>> js;
        for (size_t j = 0; j < c.joints; ++j) js.push_back({j, j < 4 ? j : 3});
        std::vector<JointGroup> groups = {groupWith(js)};
        std::vector<float> scores = {c.score};
        EXPECT_EQ(1, FilterJointGroups(groups, scores, peaks));
        EXPECT_EQ(c.kept ? 1u : 0u, groups.size()) << c.joints << " joints at " << c.score;
    }

    const struct {
        uint64_t nearPeak;
        bool donates;
    } donors[] = {{4, true}, {6, false}};
    for (const auto& d : donors) {
        std::vector<JointGroup> groups = {groupWith({{0, 0}, {1, 1}, {2, 2}, {3, 3}}),
                                          groupWith({{0, d.nearPeak}, {7, 5}})};
        std::vector<float> scores = {0.8f, 0.1f};
        EXPECT_EQ(1, FilterJointGroups(groups, scores, peaks));
        ASSERT_EQ(1u, groups.size());
        EXPECT_EQ(d.donates ? 5u : kNoIndex, groups[0].joints[7]);
        EXPECT_EQ(0u, groups[0].joints[0]);  // filled slots are never replaced
    }

    std::vector<JointGroup> groups = {groupWith({{0, 0}})};
    std::vector<float> scores;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, FilterJointGroups(groups, scores, peaks));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("did not match"));
}

TEST(KeyPointPostProcTest, GroupingMergesDisjointGroupsOnlyAndScoresByChosenLimbs) {
    // Peaks: 0 neck, 1 right shoulder, 2 right elbow, 3 left shoulder,
    // 4 a second neck.
    std::vector<std::vector<Limb>> limbs(kLimbCount);
    limbs[0] = {{0, 0, 1, 0.9f}};  // neck - right shoulder: new group 0
    limbs[4] = {{4, 3, 2, 0.5f}};  // left shoulder - ... (joint 7 slot): new group 1
    limbs[1] = {{1, 0, 3, 0.7f}};  // neck - left shoulder: joins 0 and 1 (disjoint) -> merged
    std::vector<JointGroup> groups;
    std::vector<float> scores;
    GroupJointsByLimbs(limbs, groups, 5, 18, scores);
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(0u, groups[0].joints[1]);
    EXPECT_EQ(1u, groups[0].joints[2]);
    EXPECT_EQ(3u, groups[0].joints[5]);
    EXPECT_EQ(2u, groups[0].joints[6]);
    EXPECT_NEAR((0.9f + 0.5f + 0.7f) / 3.f, scores[0], 1e-6f);

    // Two groups that both have a neck: the joining limb changes nothing.
    limbs.assign(kLimbCount, {});
    limbs[0] = {{0, 0, 1, 0.9f}};  // group 0: neck 0, right shoulder 1
    limbs[1] = {{1, 4, 3, 0.8f}};  // group 1: neck 4, left shoulder 3
    limbs[17] = {{17, 1, 2, 0.6f}};  // right shoulder - ear: puts peak 2 in slot 16 of group 0
    limbs[18] = {{18, 3, 2, 0.6f}};  // left shoulder (group 1) - ear peak 2 (group 0): shared neck slot
    GroupJointsByLimbs(limbs, groups, 5, 18, scores);
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(0u, groups[0].joints[1]);
    EXPECT_EQ(2u, groups[0].joints[16]);
    EXPECT_EQ(4u, groups[1].joints[1]);
    EXPECT_EQ(kNoIndex, groups[1].joints[17]);
    EXPECT_EQ(kNoIndex, groups[1].joints[16]);
}

TEST(KeyPointPostProcTest, PafIndexMappingMatchesNearestNeighbourResizing) {
    for (const auto& size : {std::pair<int, int>{28, 112}, {16, 64}, {28, 58}, {16, 20}, {28, 9}, {13, 97}}) {
        cv::Mat ramp(1, size.first, CV_32FC1);
        for (int i = 0; i < size.first; ++i) ramp.at<float>(0, i) = float(i);
        cv::Mat resized;
        cv::resize(ramp, resized, cv::Size(size.second, 1), 0, 0, cv::INTER_NEAREST);
        const std::vector<int> idx = NearestResizeIndices(size.first, size.second);
        ASSERT_EQ(size_t(size.second), idx.size());
        for (int i = 0; i < size.second; ++i)
            EXPECT_EQ(int(resized.at<float>(0, i)), idx[size_t(i)]) << size.first << " -> " << size.second << " at " << i;
    }
}

TEST(KeyPointPostProcTest, MultiPersonNeedsTheChannelsItsLimbTableReads) {
    Maps m;
    std::vector<std::vector<float>> out;
    EXPECT_EQ(0, KeypointPostProcessing(m.heat.data(), m.paf.data(), kW, kH, 18, 37, out, kUp, 2.f, 1.f, false));
    EXPECT_EQ(0, KeypointPostProcessing(m.heat.data(), m.paf.data(), kW, kH, 17, 38, out, kUp, 2.f, 1.f, false));
    EXPECT_EQ(0, KeypointPostProcessing(m.heat.data(), nullptr, kW, kH, 18, 38, out, kUp, 2.f, 1.f, false));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace skeleton
}  // namespace vorpa
