#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/hand/src/HandSDK.h"
#include "vision/modules/hand/tests/HandTestNets.h"

namespace vorpa {
namespace hand {
namespace {

using vorpa::testing::NetForm;
using vorpa::testing::Tap;
using vorpa::testing::TestNet;
using vorpa::testing::TestNetBuilder;

std::string Pack(const std::vector<std::pair<std::string, TestNet>>& models, const std::string& key) {
    return testing::PackModels(models, key);
}

struct Packages {
    std::string detect = Pack({{"hand_det", testing::DetectorNet()}}, "hand.detect");
    std::string box = Pack({{"hand_box_reg", testing::BoxNet(160, 40.0f, 0.0f, -0.3125f)},
                            {"hand_box_reg_128", testing::BoxNet(128, 40.0f, 0.0f, -0.3125f)}},
                           "hand.box_reg");
};

const Packages& Pkgs() {
    static const Packages p;
    return p;
}

int Load(HandSDK& sdk) {
    int rc = sdk.InitDetectModelFromBuf(Pkgs().detect.data(), static_cast<int>(Pkgs().detect.size()));
    if (rc != 0) return rc;
    return sdk.InitBoxRegModelFromBuf(Pkgs().box.data(), static_cast<int>(Pkgs().box.size()));
}

// A 640 x 480 BGRA frame, dark, with a blue hand square.
cv::Mat Frame(cv::Rect hand = cv::Rect(260, 180, 100, 100)) {
    cv::Mat f(480, 640, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    if (hand.area() > 0) f(hand).setTo(cv::Scalar(255, 0, 0, 255));
    return f;
}

InputParameter Param() {
    InputParameter p;
    p.width = 640;
    p.height = 480;
    p.row_length = 640;
    p.stride_bytes = 640 * 4;
    p.pixel_format = kPixelFormat_BGRA8888;
    return p;
}

int Tracked(const HandSDK& sdk) {
    int n = 0;
    for (int i = 0; i < sdk.maxHands(); ++i) n += sdk.slots()[static_cast<size_t>(i)].tracked;
    return n;
}

TEST(HandPipelineTest, NothingRunsBeforeDetectionAndBoxRegressionAreLoaded) {
    HandSDK sdk;
    ASSERT_EQ(sdk.init(), 0);
    const cv::Mat f = Frame();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sdk.Tracking(f.data, Param(), 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG vorpa HandSDK Tracking error, hand_detector_ is nullptr \n");
    ASSERT_EQ(sdk.InitDetectModelFromBuf(Pkgs().detect.data(), static_cast<int>(Pkgs().detect.size())), 0);
    EXPECT_EQ(sdk.Tracking(f.data, Param(), 0), -1) << "box regression missing";
}

TEST(HandPipelineTest, OneHandIsDetectedOnceThenTracked) {
    HandSDK sdk;
    ASSERT_EQ(sdk.init(), 0);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(sdk), 0);
    ::testing::internal::GetCapturedStdout();
    const cv::Mat f = Frame();
    const cv::Mat before = f.clone();
    cv::Rect first;
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(sdk.Tracking(f.data, Param(), 0), 0);
        ASSERT_EQ(Tracked(sdk), 1) << "frame " << i;
        const HandSlot& s = sdk.slots()[0];
        EXPECT_EQ(s.id, 0);
        if (i == 0) first = s.rect;
        EXPECT_EQ(s.rect, first) << "the box keeps its place and size";
    }
    EXPECT_EQ(sdk.detections(), 1) << "one slot, tracked: never detects again";
    EXPECT_TRUE(first.contains(cv::Point(310, 230))) << first;
    EXPECT_EQ(cv::norm(f, before, cv::NORM_INF), 0.0);
}

TEST(HandPipelineTest, CadenceWhileASlotIsFree) {
    HandSDK sdk;
    sdk.init();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(sdk), 0);
    ::testing::internal::GetCapturedStdout();
    sdk.SetMaxDetectNum(2);
    sdk.detectInterval = 3;
    const cv::Mat f = Frame();
    std::vector<int> detectedOn;
    for (int i = 0; i < 8; ++i) {
        const int before = sdk.detections();
        ASSERT_EQ(sdk.Tracking(f.data, Param(), 0), 0);
        if (sdk.detections() > before) detectedOn.push_back(i);
        // The detection over the tracked hand starts no second track.
        EXPECT_EQ(Tracked(sdk), 1);
    }
    EXPECT_EQ(detectedOn, (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(sdk.slots()[0].id, 0);
}

TEST(HandPipelineTest, ABigHandLeavesNoRoomForASecond) {
    HandSDK sdk;
    sdk.init();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(sdk), 0);
    ::testing::internal::GetCapturedStdout();
    sdk.SetMaxDetectNum(2);
    sdk.cropScale = 1.6f;
    // Found first, then the tracked box is widened past 70 % of the frame.
    const cv::Mat f = Frame();
    ASSERT_EQ(sdk.Tracking(f.data, Param(), 0), 0);
    ASSERT_EQ(Tracked(sdk), 1);
    HandSlot& s = const_cast<HandSlot&>(sdk.slots()[0]);
    s.box.width = 0.71f * 640;
    EXPECT_FALSE(sdk.is_detect(1, 1));
    s.box.width = 0.69f * 640;
    EXPECT_TRUE(sdk.is_detect(1, 1));
    EXPECT_FALSE(sdk.is_detect(2, 1));
}

TEST(HandPipelineTest, ShrinkingFreesTheSlotAndIdsAreNotReused) {
    HandSDK sdk;
    sdk.init();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(sdk), 0);
    ::testing::internal::GetCapturedStdout();
    sdk.SetMaxDetectNum(2);
    const cv::Mat f = Frame();
    ASSERT_EQ(sdk.Tracking(f.data, Param(), 0), 0);
    ASSERT_TRUE(sdk.slots()[0].tracked);
    sdk.SetMaxDetectNum(1);
    EXPECT_EQ(sdk.maxHands(), 1);
    EXPECT_FALSE(sdk.slots()[1].tracker) << "slot 1's tracker is gone at once";
    ASSERT_EQ(sdk.Tracking(f.data, Param(), 0), 0);
    EXPECT_FALSE(sdk.slots()[1].tracked);
    sdk.SetMaxDetectNum(2);
    EXPECT_TRUE(sdk.slots()[1].tracker) << "growing gives a fresh tracker";
    // A new track on a free slot takes a new id.
    sdk.SetMaxDetectNum(1);
    HandSDK other;
    other.init();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(other), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(other.Tracking(f.data, Param(), 0), 0);
    EXPECT_EQ(other.slots()[0].id, 0);
    ASSERT_EQ(other.Tracking(Frame(cv::Rect()).data, Param(), 0), 0);
    EXPECT_EQ(other.slots()[0].id, 0);
}

TEST(HandPipelineTest, OverlappingTracksKeepTheLowerSlot) {
    // Boxes of 100 x 100 shifted by dx overlap with IoU (100 - dx) / (100 + dx).
    const struct {
        int dx;
        bool secondKept;
    } cases[] = {{25, false} /* IoU 0.6 */, {43, true} /* IoU 0.40 */};
    for (const auto& c : cases) {
        HandSDK sdk;
        sdk.init();
        sdk.SetMaxDetectNum(3);
        auto& slots = const_cast<std::vector<HandSlot>&>(sdk.slots());
        slots[0].tracked = false;  // a free lower slot takes no part
        slots[1].tracked = true;
        slots[1].rect = cv::Rect(100, 100, 100, 100);
        slots[2].tracked = true;
        slots[2].rect = cv::Rect(100 + c.dx, 100, 100, 100);
        sdk.DropDuplicateTracks();
        EXPECT_TRUE(sdk.slots()[1].tracked) << c.dx;
        EXPECT_EQ(sdk.slots()[2].tracked, c.secondKept) << c.dx;
    }
}

TEST(HandPipelineTest, LimitsOfTheSlotCount) {
    HandSDK sdk;
    sdk.init();
    sdk.SetMaxDetectNum(0);
    EXPECT_EQ(sdk.maxHands(), 1);
    sdk.SetMaxDetectNum(9);
    EXPECT_EQ(sdk.maxHands(), 5);
    EXPECT_EQ(sdk.slots().size(), 5u);
    for (const HandSlot& s : sdk.slots()) {
        EXPECT_TRUE(s.tracker);
        EXPECT_EQ(s.leftProbability, -1.0f);
        EXPECT_EQ(s.ring.size(), 96u);
    }
}

TEST(HandPipelineTest, AFailedLoaderLeavesItsBitClearAndARetryLoads) {
    HandSDK sdk;
    sdk.init();
    const std::string junk(200, 'x');
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sdk.InitBoxRegModelFromBuf(junk.data(), static_cast<int>(junk.size())), -5);
    EXPECT_EQ(sdk.InitDetectModelFromBuf(junk.data(), static_cast<int>(junk.size())), -5);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sdk.loaded(), 0u);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Load(sdk), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sdk.loaded(), uint64_t{kHandDetect | kHandBoxReg});
    // A package under another key fails without counting as loaded.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sdk.InitGestureModelFromBuf(Pkgs().box.data(), static_cast<int>(Pkgs().box.size())), -5);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("VORPA_E_LOG InitModel fails\n"), std::string::npos);
    EXPECT_EQ(sdk.loaded() & kHandGesture, 0u);
}

TEST(HandPipelineTest, NarutoGesturesOnlyWhenAdmitted) {
    HandSDK sdk;
    sdk.set_naruto_gesture(false);
    for (int c = 34; c <= 44; ++c) EXPECT_EQ(sdk.allowedGestures().count(c), 0u) << c;
    EXPECT_EQ(sdk.allowedGestures().count(47), 1u);
    EXPECT_EQ(sdk.allowedGestures().count(33), 1u);
    sdk.set_naruto_gesture(true);
    EXPECT_EQ(sdk.allowedGestures().size(), 48u);
}

TEST(HandPipelineTest, RegionOfInterestGreysOnlyOurCopy) {
    HandSDK sdk;
    sdk.init();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(sdk), 0);
    ::testing::internal::GetCapturedStdout();
    // The hand lies outside the region: greyed out, never found.
    sdk.SetROI(0.0f, 0.0f, 0.3f, 0.3f);
    const cv::Mat f = Frame();
    const cv::Mat before = f.clone();
    ASSERT_EQ(sdk.Tracking(f.data, Param(), 0), 0);
    EXPECT_EQ(Tracked(sdk), 0);
    EXPECT_EQ(cv::norm(f, before, cv::NORM_INF), 0.0) << "the caller's frame is untouched";
    // The trackers read 128 outside the region (x, y < 192, 144) and the frame inside it.
    const cv::Mat& input = sdk.trackerInput();
    ASSERT_EQ(input.size(), f.size());
    for (const cv::Point p : {cv::Point(300, 200), cv::Point(639, 0), cv::Point(0, 479), cv::Point(192, 144)})
        EXPECT_EQ(input.at<cv::Vec4b>(p), cv::Vec4b(128, 128, 128, 128)) << p;
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(191, 143)})
        EXPECT_EQ(input.at<cv::Vec4b>(p), f.at<cv::Vec4b>(p)) << p;

    HandSDK wide;
    wide.init();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(wide), 0);
    ::testing::internal::GetCapturedStdout();
    wide.SetROI(0.5f, 0.0f, 0.9f, 0.5f);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(wide.Tracking(f.data, Param(), 0), -104);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG invalid roi (0.50,0.00,1.40,0.50) \n");
}

TEST(HandPipelineTest, ClapAndFistFlags) {
    HandSDK sdk;
    sdk.init();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(Load(sdk), 0);
    ::testing::internal::GetCapturedStdout();
    const cv::Mat f = Frame();
    ASSERT_EQ(sdk.Tracking(f.data, Param(), 0), 0);
    HandSlot& s = const_cast<HandSlot&>(sdk.slots()[0]);
    const struct {
        std::vector<int> history;
        bool clap;
    } claps[] = {{{}, false}, {{9}, true}, {{31}, true}, {{5}, false}, {{5, 9}, true}, {{9, 9}, false}};
    for (const auto& c : claps) {
        s.history = c.history;
        sdk.clapping_recognizer();
        EXPECT_EQ(s.clap, c.clap) << c.history.size();
    }
    // A fist over 60 % of the width raises the flag on its first frame only.
    s.gesture = 11;
    s.box.width = 0.65f * 640;
    s.box.height = 100;
    sdk.punching_recognizer(1.15f, 11, 0.6f);
    EXPECT_TRUE(s.punchFlags[11]);
    sdk.punching_recognizer(1.15f, 11, 0.6f);
    EXPECT_FALSE(s.punchFlags[11]) << "the latch keeps the ratio result";
    s.box.width = 0.5f * 640;
    sdk.punching_recognizer(1.15f, 11, 0.6f);
    EXPECT_FALSE(s.punchFlags[11]);
    // For the fist only its size counts: a fist growing 20 % but small is no punch.
    s.box.height = 120;
    sdk.punching_recognizer(1.15f, 11, 0.6f);
    EXPECT_FALSE(s.punchFlags[11]);
    // An open hand growing by more than 15 % between frames is a palm push.
    s.gesture = 5;
    s.box.height = 100;
    sdk.punching_recognizer(1.15f, 5, 0.2f);
    EXPECT_FALSE(s.punchFlags[5]);
    s.box.height = 120;
    sdk.punching_recognizer(1.15f, 5, 0.2f);
    EXPECT_TRUE(s.punchFlags[5]);
    s.box.height = 125;
    sdk.punching_recognizer(1.15f, 5, 0.2f);
    EXPECT_FALSE(s.punchFlags[5]);
}

TEST(HandPipelineTest, RingMaskSizes) {
    const struct {
        int w, h, mw, mh;
    } cases[] = {{1280, 720, 640, 360}, {720, 1280, 360, 640}, {200, 300, 200, 300}, {300, 200, 300, 200}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        HandSDK::GetRingMaskSize(c.w, c.h, 0, w, h);
        EXPECT_EQ(w, c.mw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.mh) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace hand
}  // namespace vorpa

namespace vorpa {
namespace hand {
namespace {

std::string WriteFile(const std::string& name, const std::string& bytes) {
    // Tagged with the process id: ctest runs tests as parallel processes.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

TEST(HandPipelineTest, FileLoadersReadTheWholeFileAndReportUnreadableOnes) {
    HandSDK sdk;
    ASSERT_EQ(sdk.init(), 0);
    const std::string detect = WriteFile("hand_detect.model", Pkgs().detect);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(sdk.InitDetectModel(detect.c_str()), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(sdk.loaded() & kHandDetect);

    struct Case {
        const char* name;
        int (HandSDK::*load)(const char*);
        std::string path;
        std::string log;
    } const cases[] = {
        {"unreadable box file", &HandSDK::InitBoxRegModel, "/nonexistent/box.model",
         "VORPA_E_LOG Fails read model_path: /nonexistent/box.model\n"},
        {"unreadable ring file", &HandSDK::InitRingModel, "/nonexistent/ring.model",
         "VORPA_E_LOG Fails read model_path: /nonexistent/ring.model\n"},
        {"ring file that is no package", &HandSDK::InitRingModel, WriteFile("ring.model", "not a package"),
         "VORPA_E_LOG Fails load model from buf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ((sdk.*c.load)(c.path.c_str()), -5);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
    EXPECT_FALSE(sdk.loaded() & kHandBoxReg);
    EXPECT_FALSE(sdk.loaded() & kHandRing);
    std::remove(detect.c_str());
    std::remove(cases[2].path.c_str());
}

}  // namespace
}  // namespace hand
}  // namespace vorpa
