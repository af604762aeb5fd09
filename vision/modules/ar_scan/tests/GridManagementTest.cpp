// The grid search's states against a scripted matcher: candidate cycling,
// the vote thresholds, raw and refined outlines, and the tracking limit.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "vision/modules/ar_scan/src/core/GridManagement.h"
#include "vision/modules/ar_scan/testing/ArScanScenes.h"

namespace vorpa {
namespace grid {
namespace {

struct Script {
    std::deque<MatcherResult> results;
    std::deque<cv::Mat> homographies;
    int homographyCalls = 0;
    std::vector<bool> refineFlags;
};

class ScriptedMatcher : public TemplateMatcher {
public:
    explicit ScriptedMatcher(std::shared_ptr<Script> s) : script(std::move(s)) {}
    std::unique_ptr<TemplateMatcher> Clone() const override { return std::make_unique<ScriptedMatcher>(*this); }
    MatcherResult Match(const cv::Mat&) override {
        if (script->results.empty()) return MatcherResult();
        MatcherResult r = script->results.front();
        script->results.pop_front();
        return r;
    }
    cv::Mat GetHomography(const cv::Rect&, const cv::Size&, bool refine) override {
        ++script->homographyCalls;
        script->refineFlags.push_back(refine);
        if (script->homographies.empty()) return cv::Mat();
        cv::Mat h = script->homographies.front();
        script->homographies.pop_front();
        return h;
    }
    cv::Size GetTrainSizes(int) const override { return cv::Size(400, 300); }
    std::shared_ptr<Script> script;
};

// A vote of `count` for target 0 whose close matches span most of the window.
MatcherResult vote(int count) {
    MatcherResult r;
    r.matched_max_idx = count > 0 ? 0 : -1;
    r.matched_count = count;
    for (cv::Point2f p : {cv::Point2f(40, 50), {320, 60}, {50, 420}, {310, 430}}) {
        r.good_matches.push_back({cv::DMatch(int(r.query_keypoints.size()), 0, 0, 10.f)});
        r.query_keypoints.emplace_back(p, 7.f);
    }
    return r;
}

const cv::Mat kValid = (cv::Mat_<double>(3, 3) << 0.5, 0, 80, 0, 0.5, 100, 0, 0, 1);
const cv::Mat kFlat = (cv::Mat_<double>(3, 3) << 0.5, 0, 80, 0, 0, 100, 0, 0, 1);

class ArScanGridSearch : public ::testing::Test {
protected:
    ArScanGridSearch() : grid(ScriptedMatcher(script)) {
        grid.SetMatSize();
        grid.BuildCandidatesGrid();
        grid.SetObjectTracker(ObjectTracker());
        grid.InitSearchState();
    }
    MatcherResult step(MatcherResult r) {
        script->results.push_back(r);
        return grid.GridMatch(image);
    }
    void flags(bool match, bool track, bool refine) {
        EXPECT_EQ(grid.IsMatch(), match);
        EXPECT_EQ(grid.IsTrack(), track);
        EXPECT_EQ(grid.IsRefine(), refine);
    }
    // Searching, then matching (5), raw outline, refined outline: tracking.
    void toTracking() {
        step(vote(5));
        flags(true, false, false);
        script->homographies = {kValid, kValid};
        step(vote(13));
        flags(true, false, true);
        step(vote(13));
        flags(true, true, true);
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    cv::Mat image = arscan_testing::TargetPicture(3, 360, 480);
    GridManagement grid;
};

TEST_F(ArScanGridSearch, CandidatesCycleWithoutVotes) {
    const std::vector<cv::Rect> expected = {{0, 0, 360, 480},   {90, 120, 180, 240}, {120, 160, 120, 160},
                                            {135, 180, 90, 120}, {90, 120, 120, 160}, {150, 120, 120, 160},
                                            {90, 200, 120, 160}, {150, 200, 120, 160}, {0, 0, 359, 479}};
    ASSERT_EQ(grid.Candidates().size(), 8u);
    for (const cv::Rect& r : expected) {
        EXPECT_EQ(grid.GetSearchRect(), r);
        step(vote(-1));
        flags(false, false, false);
    }
}

TEST_F(ArScanGridSearch, FiveStartsMatchingFourDoesNot) {
    step(vote(4));
    flags(false, false, false);
    EXPECT_EQ(grid.GetSearchRect(), cv::Rect(90, 120, 180, 240));
    grid.InitSearchState();
    step(vote(5));
    flags(true, false, false);
    EXPECT_TRUE(grid.IsCurentGridValid());
}

TEST_F(ArScanGridSearch, MatchingVotes) {
    step(vote(5));
    for (int v : {9, 11}) {
        step(vote(v));
        flags(true, false, false);
    }
    EXPECT_EQ(script->homographyCalls, 0);
    step(vote(13));  // no homography: stays matching
    EXPECT_EQ(script->homographyCalls, 1);
    flags(true, false, false);
    step(vote(7));
    flags(false, false, false);
    EXPECT_EQ(grid.GetSearchRect(), cv::Rect(90, 120, 180, 240));
}

TEST_F(ArScanGridSearch, SecondInvalidOutlineTakesTheNextCandidate) {
    step(vote(5));
    script->homographies = {kFlat, kValid, kFlat};
    step(vote(13));  // first invalid outline: only zooms
    flags(true, false, false);
    EXPECT_EQ(grid.InvalidOutlineCount(), 1);
    step(vote(13));  // a valid raw outline in between
    flags(true, false, true);
    const MatcherResult r = step(vote(13));  // the second since start
    EXPECT_EQ(grid.InvalidOutlineCount(), 0);
    flags(false, false, false);
    EXPECT_EQ(script->refineFlags, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(r.target_rect, cv::Rect());
}

TEST_F(ArScanGridSearch, TrackingEndsAfterThreeHundredSteps) {
    toTracking();
    EXPECT_EQ(grid.Tracker().GetImgIdx(), 0);
    for (int i = 1; i <= 300; ++i) {
        const MatcherResult r = grid.GridMatch(image);
        ASSERT_TRUE(grid.IsTrack()) << i;
        ASSERT_EQ(r.matched_count, 666);
        ASSERT_EQ(r.matched_max_idx, 0);
    }
    const cv::Rect around = grid.GetSearchRect();
    EXPECT_EQ(around, grid.GetCropRect(GridManagement::GetRectFromBoundary(grid.GetObjectPosition(), 1.4f)));
    const MatcherResult r = grid.GridMatch(image);  // the 301st
    flags(true, false, false);
    EXPECT_EQ(r.matched_count, -1);
    EXPECT_EQ(grid.GetSearchRect(), around);
    EXPECT_EQ(grid.TimeRecorder().count("All matching time"), 0u);
    // Matching resumes inside that window.
    step(vote(9));
    flags(true, false, false);
}

TEST_F(ArScanGridSearch, Geometry) {
    EXPECT_EQ(GridManagement::GetRectFromBoundary({{10, 20}, {10, 60}, {50, 60}, {50, 20}}, 1.5f),
              cv::Rect(0, 10, 60, 60));
    try {
        GridManagement::GetRectFromBoundary({{1, 1}, {2, 2}, {3, 3}}, 1.f);
        ADD_FAILURE();
    } catch (const cv::Exception& e) {
        EXPECT_EQ(e.code, -215);
        EXPECT_NE(e.err.find("points.size() == 4"), std::string::npos);
    }
    EXPECT_TRUE(GridManagement::GetBoundary(cv::Mat(), {400, 300}).empty());
    const std::vector<cv::Point2f> outline = GridManagement::GetBoundary(kValid, {400, 300});
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_EQ(outline[1], cv::Point2f(80, 249.5f));  // bottom-left second
    EXPECT_TRUE(GridManagement::IsHomographyValid(outline));
    EXPECT_FALSE(GridManagement::IsHomographyValid(GridManagement::GetBoundary(kFlat, {400, 300})));
    grid.UpdateSearchRect(cv::Rect(-5, 10, 400, 600));
    EXPECT_EQ(grid.GetSearchRect(), cv::Rect(0, 10, 359, 469));
    EXPECT_EQ(grid.GetCropRect(cv::Rect(300, -4, 100, 50)), cv::Rect(300, 0, 60, 50));
    grid.UpdateSearchRect(cv::Rect(0, 0, 360, 480));
    EXPECT_EQ(grid.GetFocusRect(7), cv::Rect(4, 4, 351, 468));
    EXPECT_EQ(grid.GetFocusRect(9), cv::Rect(3, 3, 353, 470));
    EXPECT_EQ(grid.GetFocusRect(10), cv::Rect(2, 2, 355, 473));
}

}  // namespace
}  // namespace grid
}  // namespace vorpa
