#include <gtest/gtest.h>

#include <string>

#include "vision/modules/skeleton/src/KeypointTracker.h"
#include "vision/modules/skeleton/tests/SkeletonFixtures.h"

extern "C" int32_t SK_GetBackboneFeatandHeatmap(void* handle, float* feature, float* heatmap, int32_t* count,
                                                int32_t* featureLength, int32_t* heatmapLength);
extern "C" int32_t SK_CreateHandle(void** handle);
extern "C" int32_t SK_InitModelFromBuf(void* handle, const char* data, int64_t size);
extern "C" int32_t SK_SetParamF(void* handle, int32_t kind, float value);
extern "C" int32_t SK_ReleaseHandle(void* handle);

namespace vorpa {
namespace skeleton {
namespace {

using vorpa::testing::NetForm;
using namespace vorpa::skeleton::testing;

std::unique_ptr<KeypointTracker> loadedTracker(const KeypointTrackerParams& p = KeypointTrackerParams(),
                                               const std::string& netParam = "", bool feature = false) {
    auto t = std::make_unique<KeypointTracker>(p);
    const auto net = skeletonNet(NetForm::kInt8, true, 224, 128, feature);
    const std::string pkg = skeletonPackage(net, net, netParam);
    EXPECT_EQ(0, t->loadModelFromBuf("tracker", reinterpret_cast<const unsigned char*>(pkg.data()), int(pkg.size())));
    return t;
}

int step(KeypointTracker& t, const cv::Mat& frame, std::vector<KT_KeypointObject>& out) {
    return t.trackKeypoints(frame, kPixelFormat_BGR888, out, {});
}

TEST(KeypointTrackerTest, WithoutModelEveryStepIsMinusTen) {
    KeypointTracker t;
    std::vector<KT_KeypointObject> out;
    EXPECT_EQ(-10, step(t, figureFrame(128, 224, {{6, 8}}), out));
}

TEST(KeypointTrackerTest, OutputAfterDetectionDeliversTheNewPeopleAtOnce) {
    KeypointTrackerParams p;
    p.output_after_detection = 1;
    auto t = loadedTracker(p);
    std::vector<KT_KeypointObject> out;
    ASSERT_EQ(0, step(*t, figureFrame(128, 224, {{6, 8}}), out));
    EXPECT_EQ(int(KeypointTracker::KT_DETECT), t->trackingMode());
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(cv::Rect(0, 0, 128, 224), out[0].box);  // the whole-frame detector box
}

TEST(KeypointTrackerTest, RedetectionFollowsTheTargetCount) {
    const struct {
        int target;
        int detectStep;  // first tracking-phase step that detects again, -1 none
    } cases[] = {{1, -1}, {2, 31}};
    for (const auto& c : cases) {
        KeypointTracker t;
        ASSERT_EQ(0, t.setTargetNum(c.target));
        t.decideTrackMode();
        EXPECT_EQ(int(KeypointTracker::KT_DETECT), t.trackingMode());  // nobody yet
        KT_TrackedKeypointObject one;
        one.valid = 1;
        t.targets() = {one};
        int firstDetect = -1;
        for (int s = 1; s <= 40 && firstDetect < 0; ++s) {
            t.decideTrackMode();
            if (t.trackingMode() == KeypointTracker::KT_DETECT) firstDetect = s;
        }
        EXPECT_EQ(c.detectStep, firstDetect) << "target " << c.target;
    }
}

TEST(KeypointTrackerTest, OneTrackingBoxRefinesOnlyTheBestRewardedPerson) {
    auto t = loadedTracker();
    std::vector<KT_KeypointObject> out;
    ASSERT_EQ(0, step(*t, figureFrame(128, 224, {{5, 5}, {10, 17}}), out));
    ASSERT_EQ(2u, t->targets().size());
    t->targets()[1].reward = 5;  // the second person is tracked first
    const KeypointList before0 = t->targets()[0].keypoints;
    const int id1 = t->targets()[1].id;
    // Both people move one cell right; only the refined one follows.
    ASSERT_EQ(0, step(*t, figureFrame(128, 224, {{6, 5}, {11, 17}}), out));
    ASSERT_EQ(2u, t->targets().size());
    for (const auto& o : t->targets()) {
        if (o.id == id1) {
            EXPECT_GT(o.keypoints[1].x, 88);  // moved from about 84 towards 92
        } else {
            EXPECT_EQ(before0[1].x, o.keypoints[1].x);
            EXPECT_EQ(before0[1].y, o.keypoints[1].y);
        }
    }
}

TEST(KeypointTrackerTest, CallerBoxesAreTrackedDirectlyUpToTheBoxLimit) {
    auto t = loadedTracker();
    const cv::Mat frame = figureFrame(128, 224, {{5, 5}, {10, 17}});
    std::vector<KT_KeypointObject> out;
    const std::vector<cv::Rect> boxes = {{0, 0, 96, 96}, {40, 100, 88, 120}};
    ASSERT_EQ(0, t->trackKeypoints(frame, kPixelFormat_BGR888, out, boxes));
    EXPECT_EQ(int(KeypointTracker::KT_TRACK), t->trackingMode());
    ASSERT_EQ(1u, out.size());  // max_track_boxes_ 1: only the first box
    EXPECT_EQ(boxes[0], out[0].box);
    EXPECT_EQ(0, out[0].id);
    // A box outside the frame fails the step and drops everyone.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, t->trackKeypoints(frame, kPixelFormat_BGR888, out, {{100, 0, 40, 40}}));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("invalid box or center"));
    EXPECT_TRUE(t->targets().empty());
}

TEST(KeypointTrackerTest, BackboneFeaturesComeWithTypeThreeTracking) {
    auto lines = netParamLines(1, 0, 3);
    lines[8] = "feat";
    lines[9] = "64";
    auto t = loadedTracker(KeypointTrackerParams(), joinLines(lines), true);
    ASSERT_EQ(3, t->singleNetworkType());
    ASSERT_EQ(0, t->setExtractBackboneFeature(1));
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    std::vector<KT_KeypointObject> out;
    ASSERT_EQ(0, step(*t, frame, out));
    ASSERT_EQ(0, step(*t, frame, out));  // tracking: the single-person network ran
    std::vector<float> features, heatmaps;
    int count = 0, fl = 0, hl = 0;
    ASSERT_EQ(0, t->getBackboneFeatandHeatmap(features, heatmaps, count, fl, hl));
    ASSERT_EQ(1, count);
    // 144 x 192 input: heat maps pooled by 8 (18 x 24), features by 16 (9 x 12).
    EXPECT_EQ(9 * 12 * 64, fl);
    EXPECT_EQ(18 * 24 * 18, hl);
    EXPECT_EQ(size_t(fl), features.size());
}

TEST(KeypointTrackerTest, FeatureQueryWithNullBuffersReportsSizesOnly) {
    auto lines = netParamLines(1, 0, 3);
    lines[8] = "feat";
    lines[9] = "64";
    const auto net = skeletonNet(NetForm::kInt8, true, 224, 128, true);
    const std::string pkg = skeletonPackage(net, net, joinLines(lines));
    void* h = nullptr;
    ASSERT_EQ(0, SK_CreateHandle(&h));
    ASSERT_EQ(0, SK_InitModelFromBuf(h, pkg.data(), int64_t(pkg.size())));
    ASSERT_EQ(0, SK_SetParamF(h, 4, 1.f));
    int32_t n = -1, fl = -1, hl = -1;
    EXPECT_EQ(0, SK_GetBackboneFeatandHeatmap(h, nullptr, nullptr, &n, &fl, &hl));
    EXPECT_EQ(0, n);
    EXPECT_EQ(0, fl);
    EXPECT_EQ(0, hl);
    SK_ReleaseHandle(h);
}

}  // namespace
}  // namespace skeleton
}  // namespace vorpa
