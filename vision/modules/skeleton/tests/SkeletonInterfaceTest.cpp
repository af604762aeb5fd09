#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/core.hpp>

#include "vision/api/ModuleRegistry.h"
#include "vision/api/SkeletonApi.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/skeleton/src/KeypointTracker.h"
#include "vision/modules/skeleton/tests/SkeletonFixtures.h"

extern "C" {
int32_t SK_CreateHandle(void** handle);
int32_t SK_InitModelFromBuf(void* handle, const char* data, int64_t size);
int32_t SK_InitModel(void* handle, const char* path);
int32_t SK_SetParam(void* handle, int32_t width, int32_t height);
int32_t SK_SetSmoothSigma(void* handle, float sigma);
int32_t SK_SetTargetNum(void* handle, int32_t count);
int32_t SK_SetParamF(void* handle, int32_t kind, float value);
int32_t SK_DoSkeletonTracking(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                              int32_t stride, int32_t rotation, vision::SkeletonOutput* output);
int32_t SK_DoSkeletonEstimationInImage(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                       int32_t stride, int32_t rotation, vision::SkeletonOutput* output,
                                       int32_t passes);
int32_t SK_GetBackboneFeatandHeatmap(void* handle, float* feature, float* heatmap, int32_t* count,
                                     int32_t* featureLength, int32_t* heatmapLength);
int32_t SK_ReleaseHandle(void* handle);
int32_t SK_DoSkeletonEstimationSinglePerson(void* handle, const void* pixels, int32_t format, int32_t width,
                                            int32_t height, int32_t stride, int32_t rotation,
                                            const ZVKeyPoint** points, const AIRect** boxes, int32_t* count,
                                            int32_t* pointsPerPerson);
}

namespace vorpa {
namespace skeleton {
namespace {

using vorpa::testing::NetForm;
using namespace vorpa::skeleton::testing;

const std::string& package() {
    static const std::string bytes = skeletonPackage(skeletonNet(NetForm::kInt8), skeletonNet(NetForm::kInt8));
    return bytes;
}

class SkeletonHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, SK_CreateHandle(&m_handle));
        ASSERT_EQ(0, SK_InitModelFromBuf(m_handle, package().data(), int64_t(package().size())));
    }
    void TearDown() override { SK_ReleaseHandle(m_handle); }

    int32_t track(const cv::Mat& frame, vision::SkeletonOutput& out, int rotation = 0) {
        return SK_DoSkeletonTracking(m_handle, frame.data, 2, frame.cols, frame.rows, int32_t(frame.step), rotation,
                                     &out);
    }
    // People with at least one found point.
    static int found(const vision::SkeletonOutput& out) {
        int n = 0;
        for (int p = 0; p < out.count; ++p) {
            const vision::SkeletonKeyPoint* k = out.points + size_t(p) * size_t(out.points_per_person);
            if (std::any_of(k, k + out.points_per_person, [](const auto& q) { return q.detected != 0; })) ++n;
        }
        return n;
    }

    void* m_handle = nullptr;
};

TEST_F(SkeletonHandleTest, PeopleOfADetectionStepArriveWithTheNextCall) {
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    vision::SkeletonOutput out{};
    ASSERT_EQ(0, track(frame, out));
    EXPECT_EQ(0, out.count);
    ASSERT_EQ(0, track(frame, out));
    ASSERT_EQ(1, out.count);
    EXPECT_EQ(18, out.points_per_person);
    EXPECT_EQ(0, out.ids[0]);
    // The neck is the figure's: cell (6, 8) centre.
    EXPECT_NEAR(52.f, out.points[1].x, 6.f);
    EXPECT_NEAR(68.f, out.points[1].y, 6.f);
    EXPECT_EQ(1, out.points[1].detected);

    // With extra passes the same call already delivers them.
    SK_SetParamF(m_handle, 1, 0.f);
    ASSERT_EQ(0, SK_SetParamF(m_handle, 3, 1.f));
    ASSERT_EQ(0, track(frame, out));
    EXPECT_EQ(1, out.count);
}

TEST_F(SkeletonHandleTest, StillImageRunsItsPassesAndRestoresTheExtraPassCount) {
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    vision::SkeletonOutput out{};
    EXPECT_EQ(-104, SK_DoSkeletonEstimationInImage(m_handle, frame.data, 2, 128, 224, 384, 0, &out, 0));
    // One pass: detection only, whose delivery is the (empty) state before it.
    ASSERT_EQ(0, SK_DoSkeletonEstimationInImage(m_handle, frame.data, 2, 128, 224, 384, 0, &out, 1));
    EXPECT_EQ(0, out.count);
    ASSERT_EQ(0, SK_DoSkeletonEstimationInImage(m_handle, frame.data, 2, 128, 224, 384, 0, &out, 2));
    EXPECT_EQ(1, out.count);
    // The handle's own extra-pass count (0) is back: tracking goes on normally.
    ASSERT_EQ(0, track(frame, out));
    EXPECT_EQ(1, out.count);
}

TEST_F(SkeletonHandleTest, ThreeFiguresWithTargetTwoKeepTheFirstTwoAsIdsZeroAndOne) {
    const cv::Mat frame = figureFrame(128, 224, {{5, 4}, {10, 13}, {5, 22}});
    vision::SkeletonOutput out{};
    ASSERT_EQ(0, track(frame, out));
    ASSERT_EQ(0, track(frame, out));
    ASSERT_EQ(2, found(out));
    EXPECT_EQ(0, out.ids[0]);
    EXPECT_EQ(1, out.ids[1]);
}

TEST_F(SkeletonHandleTest, ASizeChangeDropsEveryone) {
    vision::SkeletonOutput out{};
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    ASSERT_EQ(0, track(frame, out));
    ASSERT_EQ(0, track(frame, out));
    ASSERT_EQ(1, out.count);
    const cv::Mat larger = figureFrame(136, 224, {{6, 8}});
    ASSERT_EQ(0, track(larger, out));
    EXPECT_EQ(0, out.count);  // dropped; detection runs again
    ASSERT_EQ(0, track(larger, out));
    EXPECT_EQ(1, out.count);
    EXPECT_EQ(0, out.ids[0]);
}

TEST_F(SkeletonHandleTest, ShortFormReportsFoundFlagsAndBoxes) {
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    const ZVKeyPoint* points = nullptr;
    const AIRect* boxes = nullptr;
    int32_t count = -1, per = -1;
    ASSERT_EQ(0, SK_DoSkeletonEstimationSinglePerson(m_handle, frame.data, 2, 128, 224, 384, 0, &points, &boxes, &count,
                                                     &per));
    EXPECT_EQ(0, count);
    ASSERT_EQ(0, SK_DoSkeletonEstimationSinglePerson(m_handle, frame.data, 2, 128, 224, 384, 0, &points, &boxes, &count,
                                                     &per));
    ASSERT_EQ(1, count);
    EXPECT_EQ(18, per);
    EXPECT_TRUE(points[1].is_detect);
    EXPECT_FALSE(points[9].is_detect);  // no knees
    EXPECT_GT(boxes[0].right, boxes[0].left);  // the tracking box the person was refined in
    EXPECT_LE(boxes[0].right, 128);
    EXPECT_EQ(-3, SK_DoSkeletonEstimationSinglePerson(m_handle, frame.data, 2, 128, 224, 384, 0, nullptr, &boxes,
                                                      &count, &per));
}

TEST_F(SkeletonHandleTest, EmptyFrameGivesNoPeople) {
    const cv::Mat frame = figureFrame(128, 224, {});
    vision::SkeletonOutput out{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, track(frame, out));
        EXPECT_EQ(0, out.count);
    }
}

TEST_F(SkeletonHandleTest, ATurnedFrameIsReportedInTheCallersCoordinates) {
    const cv::Mat upright = figureFrame(128, 224, {{6, 8}});
    vision::SkeletonOutput out{};
    ASSERT_EQ(0, track(upright, out));
    ASSERT_EQ(0, track(upright, out));
    ASSERT_EQ(1, out.count);
    const std::vector<vision::SkeletonKeyPoint> straight(out.points, out.points + 18);

    // The caller's frame is the upright one turned back a quarter; orientation
    // 1 asks the module to turn it clockwise before looking.
    void* turnedHandle = nullptr;
    ASSERT_EQ(0, SK_CreateHandle(&turnedHandle));
    ASSERT_EQ(0, SK_InitModelFromBuf(turnedHandle, package().data(), int64_t(package().size())));
    cv::Mat caller;
    cv::rotate(upright, caller, cv::ROTATE_90_COUNTERCLOCKWISE);
    ASSERT_EQ(0, SK_DoSkeletonTracking(turnedHandle, caller.data, 2, caller.cols, caller.rows, int32_t(caller.step), 1,
                                       &out));
    ASSERT_EQ(0, SK_DoSkeletonTracking(turnedHandle, caller.data, 2, caller.cols, caller.rows, int32_t(caller.step), 1,
                                       &out));
    ASSERT_EQ(1, out.count);
    for (int k = 0; k < 18; ++k) {
        ASSERT_EQ(straight[size_t(k)].detected, out.points[k].detected) << k;
        if (!out.points[k].detected) {
            EXPECT_EQ(-1.f, out.points[k].x);
            continue;
        }
        // Upright (x, y) sits at (y, 127 - x) in the caller's frame.
        EXPECT_NEAR(straight[size_t(k)].y, out.points[k].x, 1.5f) << k;
        EXPECT_NEAR(127.f - straight[size_t(k)].x, out.points[k].y, 1.5f) << k;
    }
    EXPECT_LE(out.boxes[0].right, caller.cols);
    EXPECT_LE(out.boxes[0].bottom, caller.rows);
    SK_ReleaseHandle(turnedHandle);
}

TEST_F(SkeletonHandleTest, HandFootResultsNeedHandFootDetectors) {
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    vision::SkeletonOutput out{};
    ASSERT_EQ(0, SK_SetParamF(m_handle, 5, 1.f));
    ASSERT_EQ(0, track(frame, out));  // nobody to deliver yet
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, track(frame, out));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("conversion index is out of range"));
    EXPECT_EQ(-1, SK_SetParamF(m_handle, 5, 2.f));
}

TEST(SkeletonInterfaceTest, ArgumentAndOrderErrors) {
    EXPECT_EQ(-3, SK_CreateHandle(nullptr));
    void* h = nullptr;
    ASSERT_EQ(0, SK_CreateHandle(&h));
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    vision::SkeletonOutput out{7, nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(-10, SK_DoSkeletonTracking(h, frame.data, 2, 128, 224, 384, 0, &out));
    EXPECT_EQ(7, out.count);  // untouched
    EXPECT_EQ(-1, SK_SetParam(h, 64, 64));  // no detectors yet
    EXPECT_EQ(-1, SK_SetParamF(h, 4, 1.f));
    EXPECT_EQ(-104, SK_SetParamF(h, 4, 0.5f));
    EXPECT_EQ(-104, SK_SetParamF(h, 9, 0.f));
    EXPECT_EQ(-104, SK_SetParamF(h, 2, 1e20f));  // no integer to truncate to
    EXPECT_EQ(-104, SK_SetParamF(h, 3, std::nanf("")));
    EXPECT_EQ(-108, SK_SetParamF(nullptr, 1, 0.f));
    EXPECT_EQ(-1, SK_SetTargetNum(nullptr, 2));
    EXPECT_EQ(-1, SK_DoSkeletonTracking(nullptr, frame.data, 2, 128, 224, 384, 0, &out));
    EXPECT_EQ(-108, SK_DoSkeletonEstimationInImage(nullptr, frame.data, 2, 128, 224, 384, 0, &out, 1));
    EXPECT_EQ(-3, SK_InitModelFromBuf(h, nullptr, 4));
    EXPECT_EQ(-3, SK_InitModel(h, nullptr));
    EXPECT_EQ(-1, SK_InitModel(h, "/nonexistent/skeleton.model"));
    EXPECT_EQ(-5, SK_InitModelFromBuf(h, "garbage", 7));
    EXPECT_EQ(-3, SK_SetSmoothSigma(nullptr, 0.1f));
    int32_t n = 0, fl = 0, hl = 0;
    EXPECT_EQ(-3, SK_GetBackboneFeatandHeatmap(nullptr, nullptr, nullptr, &n, &fl, &hl));
    EXPECT_EQ(-1, SK_GetBackboneFeatandHeatmap(h, nullptr, nullptr, &n, &fl, &hl));  // single type 1
    const std::string& pkg = package();
    ASSERT_EQ(0, SK_InitModelFromBuf(h, pkg.data(), int64_t(pkg.size())));
    EXPECT_EQ(-1, SK_SetParamF(h, 4, 1.f));  // single network type 1 has no feature output
    EXPECT_EQ(0, SK_SetParamF(h, 4, 0.f));
    EXPECT_EQ(-1, SK_DoSkeletonTracking(h, frame.data, 5, 128, 224, 384, 0, &out));
    EXPECT_EQ(-1, SK_DoSkeletonTracking(h, frame.data, 2, 128, 224, 100, 0, &out));
    EXPECT_EQ(0, SK_ReleaseHandle(h));
    EXPECT_EQ(0, SK_ReleaseHandle(nullptr));
}

TEST(SkeletonInterfaceTest, NetParamLinesAreCheckedBeforeAnythingIsBuilt) {
    const auto net = skeletonNet(NetForm::kInt8);
    auto lines = netParamLines();
    auto with = [&](std::vector<std::string> l) { return skeletonPackage(net, net, joinLines(l)); };
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int code;
    };
    std::vector<Case> cases = {{"valid", lines, 0}};
    auto changed = [&](size_t i, const std::string& v) {
        auto l = lines;
        l[i] = v;
        return l;
    };
    cases.push_back({"19 lines", std::vector<std::string>(lines.begin(), lines.end() - 1), -107});
    cases.push_back({"non-numeric channels", changed(3, "18x"), -107});
    cases.push_back({"input width 0", changed(16, "0"), -107});
    cases.push_back({"input height 5000", changed(19, "5000"), -107});
    cases.push_back({"2000 channels", changed(5, "2000"), -107});
    cases.push_back({"bit type 4", changed(14, "4"), -107});
    cases.push_back({"65 key points", changed(13, "65"), -107});
    cases.push_back({"single type 9", changed(1, "9"), -104});
    for (const Case& c : cases) {
        void* h = nullptr;
        ASSERT_EQ(0, SK_CreateHandle(&h));
        const std::string pkg = with(c.lines);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.code, SK_InitModelFromBuf(h, pkg.data(), int64_t(pkg.size()))) << c.what;
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.code == -107) {
            EXPECT_NE(std::string::npos, log.find("Invalid net_param config\n")) << c.what;
        }
        SK_ReleaseHandle(h);
    }
}

TEST(SkeletonInterfaceTest, ConfiguredPackageTracksThroughTheRegisteredTable) {
    vision::registerSkeletonModule();
    const vision::SkeletonApi* api = vision::ModuleRegistry<vision::SkeletonApi>::get();
    ASSERT_NE(nullptr, api);
    const auto net = skeletonNet(NetForm::kInt16);
    const std::string pkg = skeletonPackage(net, net, joinLines(netParamLines(2)));
    void* h = nullptr;
    ASSERT_EQ(0, api->SK_CreateHandle(&h));
    ASSERT_EQ(0, api->SK_InitModelFromBuf(h, pkg.data(), int64_t(pkg.size())));
    // The package's detectors deliver "cpm_hand_foot"; the result set is "cpm".
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    vision::SkeletonOutput out{};
    ASSERT_EQ(0, api->SK_DoSkeletonTracking(h, frame.data, 2, 128, 224, 384, 0, &out));
    ASSERT_EQ(0, api->SK_DoSkeletonTracking(h, frame.data, 2, 128, 224, 384, 0, &out));
    ASSERT_EQ(1, out.count);
    EXPECT_EQ(18, out.points_per_person);
    EXPECT_EQ(1, out.points[1].detected);
    EXPECT_EQ(0, api->SK_ReleaseHandle(h));
    vision::ModuleRegistry<vision::SkeletonApi>::set(nullptr);
}

}  // namespace
}  // namespace skeleton
}  // namespace vorpa
