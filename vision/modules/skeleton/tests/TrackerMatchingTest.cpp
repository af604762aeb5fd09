#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vision/modules/skeleton/src/KeypointTracker.h"

namespace vorpa {
namespace skeleton {
namespace {

// A person of 18 "cpm" points spread over a 100 x 200 box at (x0, y0); the
// first `found` points are detected.
KeypointList body(int x0, int y0, int found = 18, float score = 0.9f) {
    KeypointList k(18);
    for (int i = 0; i < found; ++i) k[size_t(i)] = {x0 + (i % 4) * 25, y0 + (i / 4) * 40, score, 1};
    return k;
}

KT_TrackedKeypointObject tracked(int id, const KeypointList& k, cv::Rect box = cv::Rect(0, 0, 100, 200)) {
    KT_TrackedKeypointObject o;
    o.id = id;
    o.keypoints = k;
    o.trackBox = o.resultBox = box;
    o.valid = 1;
    return o;
}

TEST(TrackerMatchingTest, OksNeedsTheMinimumOfCommonPoints) {
    const std::vector<float> sigmas(18, 0.05f);
    const struct {
        int found;
        float oks;
    } cases[] = {{5, 0.f}, {6, 1.f}, {18, 1.f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.oks, computeOKS(body(10, 10, c.found), body(10, 10), sigmas, 6, 200.f)) << c.found;
    // One sigma-scale step in x on every point: exp(-0.5).
    KeypointList moved = body(20, 10);
    EXPECT_NEAR(std::exp(-0.5f), computeOKS(body(10, 10), moved, std::vector<float>(18, 0.1f), 6, 100.f), 1e-6f);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1.f, computeOKS(body(0, 0), KeypointList(17), sigmas, 6, 1.f));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("keypoint number mismathced"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1.f, computePartialOKS(body(0, 0), body(0, 0), {0, 30}, {0.1f, 0.1f}, 1, 1.f));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("keypoint index out of scope"));
}

TEST(TrackerMatchingTest, WeakPointsSurviveOnlyWhenSeenBefore) {
    const struct {
        float score;
        int before;
        int kept;
    } cases[] = {{0.3f, 1, 1}, {0.3f, 0, 0}, {0.19f, 1, 0}, {0.5f, 0, 1}, {0.49f, 0, 0}};
    for (const auto& c : cases) {
        KeypointList now = {{10, 10, c.score, 1}};
        KeypointList prev = {{10, 10, 0.9f, c.before}};
        ASSERT_EQ(0, estimateKeypoints(now, prev));
        EXPECT_EQ(c.kept, now[0].is_detect) << c.score << " before " << c.before;
        if (!c.kept) {
            EXPECT_EQ(-1, now[0].x);
            EXPECT_EQ(0.f, now[0].score);
        }
    }
}

TEST(TrackerMatchingTest, SmoothingWeighsMovementAndScore) {
    // Sigma 0.03 and size 200: 6 pixels is one unit, w = score (1 - 1/e).
    KeypointList now = {{106, 50, 1.f, 1}, {106, 50, 0.5f, 1}, {300, 50, 1.f, 1}};
    const KeypointList prev = {{100, 50, 0.9f, 1}, {100, 50, 0.9f, 1}, {100, 50, 0.9f, 0}};
    ASSERT_EQ(0, smoothKeypoints(now, prev, 200.f, 0.03f));
    const float w = 1.f - std::exp(-1.f);
    EXPECT_EQ(int(w * 106.f + (1.f - w) * 100.f), now[0].x);  // about 63 % of the way
    EXPECT_EQ(103, now[0].x);
    EXPECT_EQ(int(0.5f * w * 106.f + (1.f - 0.5f * w) * 100.f), now[1].x);
    EXPECT_EQ(300, now[2].x);  // not found before: untouched
}

TEST(TrackerMatchingTest, MovementIsTheSoftThresholdedMedianAveragedWithTheLast) {
    reset_move_estimate();
    KeypointList prev = body(0, 0), now = body(3, -5);
    cv::Point2f m = estimate_move(prev, now);
    EXPECT_FLOAT_EQ(0.f, m.x);    // exactly 3: inside the dead band
    EXPECT_FLOAT_EQ(-1.f, m.y);   // (-5 + 3) / 2
    m = estimate_move(prev, body(13, 0));
    EXPECT_FLOAT_EQ(5.f, m.x);    // (0 + 10) / 2
    EXPECT_FLOAT_EQ(-0.5f, m.y);
    m = estimate_move(prev, KeypointList(18));
    EXPECT_FLOAT_EQ(2.5f, m.x);   // nothing common: (0, 0) joins the average
    reset_move_estimate();
}

TEST(TrackerMatchingTest, AssociationTakesTheBestPositiveOksAndNewIdsOtherwise) {
    KeypointTracker t;
    t.targets() = {tracked(0, body(10, 10)), tracked(1, body(300, 10))};
    std::vector<KT_TrackedKeypointObject> created;
    const std::vector<KeypointList> found = {body(302, 12), body(1000, 500), body(12, 10, 5)};
    const std::vector<cv::Rect> boxes(3, cv::Rect(0, 0, 100, 200));
    ASSERT_EQ(0, t.createNewTrackedObjects(found, boxes, {}, {}, {}, created));
    ASSERT_EQ(0, t.associateTrackedObjects(created));
    EXPECT_EQ(1, created[0].prevIdx);
    EXPECT_EQ(1, created[0].id);
    EXPECT_EQ(-1, created[1].prevIdx);  // far away: OKS 0
    EXPECT_EQ(-1, created[2].prevIdx);  // 5 common points: OKS 0
    EXPECT_EQ(1, t.targets()[1].matched);
}

TEST(TrackerMatchingTest, CreationChecksCountsAndPreviousIndices) {
    KeypointTracker t;
    t.targets() = {tracked(-1, body(0, 0))};
    std::vector<KT_TrackedKeypointObject> created;
    const struct {
        std::vector<int> idxs;
        size_t boxes;
        const char* line;
    } cases[] = {{{}, 2, "data numbers mismatched"},
                 {{1}, 1, "prev_idx out of number of prev_objs"},
                 {{0}, 1, "invalid trakcing id: -1"}};
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(-1, t.createNewTrackedObjects({body(0, 0)}, std::vector<cv::Rect>(c.boxes), c.idxs, {}, {},
                                                created));
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(c.line)) << c.line;
    }
}

TEST(TrackerMatchingTest, IdsCountUpInMode0AndReuseThePoolInMode1) {
    KeypointTrackerParams p;
    p.target_num = 3;
    p.id_mode = 0;
    KeypointTracker counter(p);
    counter.targets() = {tracked(-1, body(0, 0)), tracked(-1, body(0, 0))};
    ASSERT_EQ(0, counter.assignNewId());
    counter.targets()[0].valid = 0;
    counter.eliminateInvalidTracked();
    counter.targets().push_back(tracked(-1, body(0, 0)));
    ASSERT_EQ(0, counter.assignNewId());
    EXPECT_EQ(1, counter.targets()[0].id);
    EXPECT_EQ(2, counter.targets()[1].id);  // 0 is never handed out again

    p.id_mode = 1;
    KeypointTracker pool(p);
    pool.targets() = {tracked(-1, body(0, 0)), tracked(-1, body(0, 0)), tracked(-1, body(0, 0))};
    ASSERT_EQ(0, pool.assignNewId());
    pool.targets()[0].valid = 0;
    pool.eliminateInvalidTracked();
    EXPECT_EQ(0, pool.idPool().at(0));
    pool.targets().push_back(tracked(-1, body(0, 0)));
    ASSERT_EQ(0, pool.assignNewId());
    EXPECT_EQ(0, pool.targets()[2].id);  // the smallest free id
    pool.targets().push_back(tracked(-1, body(0, 0)));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, pool.assignNewId());
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("id_pool exhausted"));
}

TEST(TrackerMatchingTest, FilterCollapsesDuplicatesAndKeepsTheTargetCount) {
    KeypointTracker t;  // target 2
    KeypointList nearDup = body(10, 10);
    nearDup[17].x += 1;
    t.targets() = {tracked(-1, body(10, 10)), tracked(-1, nearDup), tracked(-1, body(300, 10)),
                   tracked(-1, body(600, 10))};
    ASSERT_EQ(0, t.filterTargets());
    EXPECT_EQ(1, t.targets()[0].valid);
    EXPECT_EQ(0, t.targets()[1].valid);  // OKS above 0.95 with the first
    EXPECT_EQ(1, t.targets()[2].valid);
    EXPECT_EQ(0, t.targets()[3].valid);  // beyond the target count

    // Same head, different body: the head-only OKS removes it.
    KeypointList sameHead = body(400, 300);
    const KeypointList first = body(10, 10);
    for (int i : {0, 14, 15, 16, 17}) sameHead[size_t(i)] = first[size_t(i)];
    t.targets() = {tracked(-1, first), tracked(-1, sameHead)};
    ASSERT_EQ(0, t.filterTargets());
    EXPECT_EQ(0, t.targets()[1].valid);
}

TEST(TrackerMatchingTest, MergingReplacesMatchedPeopleAndAppendsNewOnes) {
    KeypointTracker t;
    t.targets() = {tracked(0, body(0, 0)), tracked(1, body(300, 0))};
    std::vector<KT_TrackedKeypointObject> created = {tracked(1, body(305, 0)), tracked(-1, body(600, 0))};
    created[0].prevIdx = 1;
    ASSERT_EQ(0, t.updateTrackedTargets(created, true));
    ASSERT_EQ(3u, t.targets().size());
    EXPECT_EQ(305, t.targets()[1].keypoints[0].x);
    EXPECT_EQ(600, t.targets()[2].keypoints[0].x);
    created = {tracked(1, body(305, 0))};
    created[0].prevIdx = 7;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, t.updateTrackedTargets(created, true));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("prev_idx out of targets number"));
}

}  // namespace
}  // namespace skeleton
}  // namespace vorpa
