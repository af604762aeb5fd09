#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/hand/src/Alignment.h"
#include "vision/modules/hand/tests/HandTestNets.h"

namespace vorpa {
namespace hand {
namespace {

using testing::BoxNet;
using testing::ConstantNet;
using testing::KeyPointNet;
using testing::LoadPacked;
using vorpa::testing::NetForm;

InputParameter Param(int w, int h, PixelFormatType format, int orientation = 0) {
    InputParameter p;
    p.width = w;
    p.height = h;
    p.row_length = w;
    p.pixel_format = format;
    p.orientation = static_cast<ScreenOrient>(orientation);
    return p;
}

std::unique_ptr<Alignment> Tracker(brevalto::Thrustor* box, brevalto::Thrustor* gesture = nullptr,
                                   brevalto::Thrustor* kp = nullptr, brevalto::Thrustor* lr = nullptr) {
    auto a = std::make_unique<Alignment>(box, gesture, kp, nullptr, nullptr, lr, nullptr, nullptr);
    a->init();
    return a;
}

// ---------------------------------------------------------------- tracking

struct TrackCase {
    const char* name;
    cv::Rect box;
    float reg;  // network value; inset = 0.04 v + 0.2
    cv::Rect expected;
};

TEST(HandAlignmentTest, TrackingSquareAndInsets) {
    // Insets 0.2 of a 160 square: a 96 box 32 inside it.  Centred on the box
    // (570 = (1200 + 100 - 160) / 2), pushed left to end at the right edge.
    const TrackCase cases[] = {
        {"centred", {600, 300, 100, 60}, 0.0f, {602, 282, 96, 96}},
        {"right edge", {1170, 300, 100, 60}, 0.0f, {1152, 282, 96, 96}},
        {"inset 3/16", {600, 300, 100, 100}, -0.3125f, {600, 300, 100, 100}},
    };
    const cv::Mat frame(720, 1280, CV_8UC4, cv::Scalar(90, 100, 110, 255));
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto net = LoadPacked(BoxNet(160, 40.0f, 0.0f, c.reg));
        ASSERT_TRUE(net);
        auto a = Tracker(net.get());
        AlignmentOutput out;
        ASSERT_EQ(a->Tracking(frame, {c.box}, 0, Param(1280, 720, kPixelFormat_BGRA8888), 1.6f, false, out), 0);
        EXPECT_EQ(cv::Rect(out.x, out.y, out.width, out.height), c.expected);
        EXPECT_NEAR(out.score, 1.0f / (1.0f + std::exp(-2.0f)), 1e-5);
    }
}

TEST(HandAlignmentTest, InsetsOfThreeSixteenthsKeepTheBoxOverManyFrames) {
    auto net = LoadPacked(BoxNet(160, 40.0f, 0.0f, -0.3125f));
    ASSERT_TRUE(net);
    auto a = Tracker(net.get());
    const cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar::all(70));
    cv::Rect box(600, 300, 100, 100);
    for (int i = 0; i < 100; ++i) {
        AlignmentOutput out;
        ASSERT_EQ(a->Tracking(frame, {box}, 0, Param(1280, 720, kPixelFormat_BGR888), 1.6f, false, out), 0);
        cv::Rect blended;
        Alignment::GetTrackingBBox(cv::Rect(out.x, out.y, out.width, out.height), box, blended);
        box = blended;
        ASSERT_EQ(box.size(), cv::Size(100, 100)) << "frame " << i;
    }
}

TEST(HandAlignmentTest, HandProbabilityThreshold) {
    // p = sigmoid(0.05 c0): 34.6875 gives 0.84997, 34.75 gives 0.85013.
    const struct {
        float c0;
        int rc;
    } cases[] = {{34.6875f, -1}, {34.75f, 0}};
    const cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar::all(70));
    for (const auto& c : cases) {
        auto net = LoadPacked(BoxNet(160, c.c0, 0.0f, 0.0f));
        ASSERT_TRUE(net);
        auto a = Tracker(net.get());
        AlignmentOutput out;
        out.x = 7;
        EXPECT_EQ(a->Tracking(frame, {{600, 300, 100, 60}}, 0, Param(1280, 720, kPixelFormat_BGR888), 1.6f, false,
                              out),
                  c.rc)
            << c.c0;
        if (c.rc != 0) {
            EXPECT_EQ(out.x, 7);
        }
    }
}

TEST(HandAlignmentTest, TrackingFailuresLeaveTheOutputAlone) {
    auto net = LoadPacked(BoxNet(160, 40.0f, 0.0f, 0.0f));
    ASSERT_TRUE(net);
    auto a = Tracker(net.get());
    const cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar::all(70));
    const InputParameter p = Param(1280, 720, kPixelFormat_BGR888);
    AlignmentOutput out;
    out.x = 5, out.width = 6, out.score = 0.5f;
    EXPECT_EQ(a->Tracking(frame, {{0, 0, 0, 0}}, 0, p, 1.6f, false, out), -1);
    EXPECT_EQ(a->Tracking(frame, {{0, 0, 10, 10}}, 3, p, 1.6f, false, out), -1);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.width, 6);
    EXPECT_EQ(out.score, 0.5f);
    // Without a box network nothing is followed.
    auto none = Tracker(nullptr);
    EXPECT_EQ(none->Tracking(frame, {{600, 300, 100, 60}}, 0, p, 1.6f, false, out), -1);
}

TEST(HandAlignmentTest, TooSmallABoxFailsTheSizeGate) {
    // Insets 0.48 each: the box is 0.04 of a 160 square, 6 pixels < 36.
    auto net = LoadPacked(BoxNet(160, 40.0f, 0.0f, 7.0f));
    ASSERT_TRUE(net);
    auto a = Tracker(net.get());
    const cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar::all(70));
    AlignmentOutput out;
    out.score = 1.0f;
    EXPECT_EQ(a->Tracking(frame, {{600, 300, 100, 60}}, 0, Param(1280, 720, kPixelFormat_BGR888), 1.6f, false, out),
              -1);
    EXPECT_EQ(out.score, 0.0f);
    EXPECT_EQ(out.height, 0);
}

// Counts the input pixels the box network saw as 128 (0 after the mean).
cv::Rect PaintedArea(brevalto::Thrustor& net, int side, int& grey) {
    const brevalto::LayerOutput v = net.Extract("out");
    EXPECT_EQ(v.type, 2);
    const int16_t* d = static_cast<const int16_t*>(v.data);
    int minX = side, minY = side, maxX = -1, maxY = -1;
    grey = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int16_t* px = d + (y * side + x) * 3;
            if (px[0] == 0 && px[1] == 0 && px[2] == 0) {
                ++grey;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    return grey ? cv::Rect(minX, minY, maxX - minX + 1, maxY - minY + 1) : cv::Rect();
}

TEST(HandAlignmentTest, OtherHandsArePaintedGreyInTheNetworkInput) {
    auto net = LoadPacked(BoxNet(160, 40.0f, 0.0f, 0.0f));
    ASSERT_TRUE(net);
    const cv::Mat frame(720, 1280, CV_8UC3, cv::Scalar::all(200));
    cv::Mat before = frame.clone();
    const InputParameter p = Param(1280, 720, kPixelFormat_BGR888);
    // This hand's square is (570, 270, 160, 160).
    const cv::Rect self(600, 300, 100, 100), upperLeft(540, 230, 60, 60), lowerRight(700, 380, 100, 100);
    AlignmentOutput out;
    int grey = 0;
    {
        auto a = Tracker(net.get());
        ASSERT_EQ(a->Tracking(frame, {self, upperLeft, lowerRight}, 0, p, 1.6f, false, out), 0);
        PaintedArea(*net, 160, grey);
        // Columns 0..29 x rows 0..19 and columns 130..159 x rows 110..159.
        EXPECT_EQ(grey, 30 * 20 + 30 * 50);
        const int16_t* d = static_cast<const int16_t*>(net->Extract("out").data);
        EXPECT_EQ(d[(19 * 160 + 29) * 3], 0);
        EXPECT_EQ(d[(20 * 160 + 29) * 3], 72);
        EXPECT_EQ(d[(19 * 160 + 30) * 3], 72);
        EXPECT_EQ(d[(110 * 160 + 130) * 3 + 2], 0);
        EXPECT_EQ(d[(109 * 160 + 130) * 3 + 2], 72);
        EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0.0) << "the caller's frame is never painted";
    }
    {
        // Kept on request.
        auto a = Tracker(net.get());
        ASSERT_EQ(a->Tracking(frame, {self, upperLeft, lowerRight}, 0, p, 1.6f, true, out), 0);
        PaintedArea(*net, 160, grey);
        EXPECT_EQ(grey, 0);
    }
    {
        // Two hands overlapping vertically by 90 % with centres 40 apart
        // (within their mean width): one pair, not painted.
        auto a = Tracker(net.get());
        ASSERT_EQ(a->Tracking(frame, {self, {640, 310, 100, 95}}, 0, p, 1.6f, false, out), 0);
        PaintedArea(*net, 160, grey);
        EXPECT_EQ(grey, 0);
    }
}

TEST(HandAlignmentTest, OtherHandTest) {
    const struct {
        const char* name;
        std::vector<cv::Rect> rects;
        int orientation;
        bool fill;
    } cases[] = {
        {"one hand", {{0, 0, 10, 10}}, 0, false},
        {"three hands", {{0, 0, 10, 10}, {0, 0, 10, 10}, {5, 5, 10, 10}}, 0, true},
        {"other slot empty", {{0, 0, 10, 10}, {0, 0, 0, 0}}, 0, false},
        {"apart vertically", {{0, 0, 100, 100}, {40, 150, 100, 100}}, 0, true},
        {"paired", {{600, 300, 100, 100}, {640, 310, 100, 95}}, 0, false},
        {"paired, far across", {{600, 300, 100, 100}, {800, 310, 100, 95}}, 0, true},
        {"identical extents, paired", {{600, 300, 100, 100}, {640, 300, 100, 100}}, 0, false},
        // Turned a quarter: the axes swap, so this pair is far apart.
        {"paired, turned", {{600, 300, 100, 100}, {640, 310, 100, 95}}, 1, true},
        {"turned pair", {{300, 600, 100, 100}, {310, 640, 95, 100}}, 3, false},
    };
    Alignment a(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(a.is_DoFillOtherHnad(c.rects, 0, Param(1280, 720, kPixelFormat_BGR888, c.orientation)), c.fill)
            << c.name;
}

// ---------------------------------------------------------------- geometry

TEST(HandAlignmentTest, BoxBlending) {
    const cv::Rect prev(100, 100, 50, 50);
    cv::Rect out;
    Alignment::GetTrackingBBox(prev, prev, out);
    EXPECT_EQ(out, prev);
    Alignment::GetTrackingBBox(cv::Rect(300, 300, 40, 40), prev, out);
    EXPECT_EQ(out, cv::Rect(300, 300, 40, 40));
    Alignment::GetTrackingBBox(cv::Rect(7, 8, 9, 10), cv::Rect(), out);
    EXPECT_EQ(out, cv::Rect(7, 8, 9, 10));
    // Half overlap in x: g = 25*50 / (2*2500 - 1250) = 1/3, l = 1/729.
    Alignment::GetTrackingBBox(cv::Rect(125, 100, 50, 50), prev, out);
    EXPECT_EQ(out.x, 124);
    EXPECT_NEAR(out.y, 100, 1);
    EXPECT_NEAR(out.width, 50, 1);
}

TEST(HandAlignmentTest, IouAndPostPower) {
    EXPECT_NEAR(GetIou({0, 0, 10, 10}, {5, 0, 10, 10}), 50.0 / 150.0, 1e-7);
    EXPECT_EQ(GetIou({0, 0, 10, 10}, {20, 0, 10, 10}), 0.0f);
    float v[3] = {1.0f, 2.0f, 3.0f};
    EXPECT_FLOAT_EQ(post_power(v, 2.0f, 1.0f, 2.0f, 3), 49.0f);
    EXPECT_FLOAT_EQ(v[0], 9.0f);
    EXPECT_EQ(post_power(v, 0.25f, 1.0f, 1.0f, 0), 0.25f);
}

TEST(HandAlignmentTest, DetectorBoxesBackIntoTheFrame) {
    const struct {
        int orientation;
        cv::Rect2f expected;
    } cases[] = {
        {0, {10, 20, 30, 40}},
        {1, {20, 599, 40, 30}},
        {2, {599, 419, 30, 40}},
        {3, {419, 599, 40, 30}},
        {99, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        cv::Rect2f out;
        EXPECT_EQ(Alignment::TransBbox({10, 20, 30, 40}, 640, 480, out, c.orientation), 0);
        EXPECT_EQ(out, c.expected) << c.orientation;
    }
}

// ---------------------------------------------------------------- gesture

std::vector<float> Prob(size_t n, std::initializer_list<std::pair<int, float>> set) {
    std::vector<float> p(n, 0.0f);
    for (const auto& kv : set) p[static_cast<size_t>(kv.first)] = kv.second;
    return p;
}

std::set<int> AllBut(std::initializer_list<int> out) {
    std::set<int> s;
    for (int i = 0; i < 48; ++i) s.insert(i);
    for (int i : out) s.erase(i);
    return s;
}

struct GestureRun {
    int rc;
    int cls;
};

GestureRun Classify(Alignment& a, float factor = 0.0f) {
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(60));
    int cls = -5;
    std::vector<int> history;
    const int rc = a.GetClsResult(frame, {100, 100, 80, 80}, Param(640, 480, kPixelFormat_BGR888), cls, history,
                                  factor);
    return {rc, cls};
}

TEST(HandAlignmentTest, GestureClassesOutsideTheAllowedSetCountAsUnknown) {
    // As with the gestures 34..44 left out: their share goes to 19.
    auto net = LoadPacked(ConstantNet(NetForm::kInt8, 128, "prob", Prob(48, {{40, 0.75f}, {5, 0.125f}})));
    ASSERT_TRUE(net);
    auto a = Tracker(nullptr, net.get());
    a->SetAllowedGestures(AllBut({34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44}));
    const GestureRun r = Classify(*a);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.cls, kGestureUnknown);
    ASSERT_EQ(a->ClassListA().size(), 48u);
    EXPECT_EQ(a->ClassListA()[19], 0.75f);
    EXPECT_EQ(a->ClassListA()[40], 0.0f);
}

TEST(HandAlignmentTest, GestureHysteresis) {
    // 0.40625 is reported while it was the last class, else it is unknown.
    auto net = LoadPacked(ConstantNet(NetForm::kInt8, 128, "prob", Prob(48, {{5, 0.40625f}})));
    ASSERT_TRUE(net);
    auto a = Tracker(nullptr, net.get());
    a->SetAllowedGestures(AllBut({}));
    EXPECT_EQ(Classify(*a).cls, kGestureUnknown);
    // Smoothing toward a strong earlier 5 lifts it over 0.5 once.
    a->ClassListA()[5] = 0.75f;
    EXPECT_EQ(Classify(*a, 0.5f).cls, 5);
    EXPECT_EQ(Classify(*a, 0.0f).cls, 5);
    EXPECT_EQ(a->LastGesture(), 5);
}

TEST(HandAlignmentTest, RunnerUpGestureReportedUnderUnknown) {
    const struct {
        float p47;
        int cls;
    } cases[] = {{0.125f, 47}, {0.1171875f, kGestureUnknown}};
    for (const auto& c : cases) {
        auto net = LoadPacked(ConstantNet(NetForm::kInt8, 128, "prob", Prob(48, {{19, 0.5f}, {47, c.p47}})));
        ASSERT_TRUE(net);
        auto a = Tracker(nullptr, net.get());
        a->SetAllowedGestures(AllBut({}));
        EXPECT_EQ(Classify(*a).cls, c.cls) << c.p47;
        if (c.cls == 47) {
            EXPECT_FLOAT_EQ(a->ClassListA()[47], 0.125f + 0.05f);
        }
    }
}

TEST(HandAlignmentTest, ShortProbabilityListIsReadWithinItsView) {
    auto net = LoadPacked(ConstantNet(NetForm::kInt8, 128, "prob", Prob(10, {{1, 0.75f}, {4, 0.125f}})));
    ASSERT_TRUE(net);
    auto a = Tracker(nullptr, net.get());
    a->SetAllowedGestures({1});
    EXPECT_EQ(Classify(*a).cls, 1);
    EXPECT_EQ(a->ClassListA().size(), 48u);
    EXPECT_EQ(a->ClassListA()[19], 0.125f);
    // Lists of another length restart: a 30-entry list is not blended in.
    a->ClassListA().assign(30, 1.0f);
    EXPECT_EQ(Classify(*a, 0.5f).cls, 1);
    EXPECT_EQ(a->ClassListA()[1], 0.75f);
}

TEST(HandAlignmentTest, GestureFailures) {
    auto net = LoadPacked(ConstantNet(NetForm::kInt8, 128, "other", {0.5f}));
    ASSERT_TRUE(net);
    auto a = Tracker(nullptr, net.get());
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(60));
    const InputParameter p = Param(640, 480, kPixelFormat_BGR888);
    std::vector<int> history;
    int cls = 3;
    // A box outside the frame: unknown, no error.
    EXPECT_EQ(a->GetClsResult(frame, {600, 100, 80, 80}, p, cls, history, 0.0f), 0);
    EXPECT_EQ(cls, kGestureUnknown);
    cls = 3;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(a->GetClsResult(frame, {100, 100, 80, 80}, p, cls, history, 0.0f), -1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG vorpa brevalto prob is null \n");
    EXPECT_EQ(cls, 3) << "a missing output leaves the class alone";
    EXPECT_TRUE(history.empty());
    // A 16-bit input blob is not the gesture network's: unknown and -1.
    auto wrong = LoadPacked(ConstantNet(NetForm::kInt16, 128, "prob", {0.5f}));
    auto b = Tracker(nullptr, wrong.get());
    EXPECT_EQ(b->GetClsResult(frame, {100, 100, 80, 80}, p, cls, history, 0.0f), -1);
    EXPECT_EQ(cls, kGestureUnknown);
}

// ---------------------------------------------------------------- key points

// Frame 640 x 480; hand box (108, 108, 112, 112) gives the key-point crop
// (99, 99, 128, 128), twice the 64 x 64 input.  Input pixel (c, r) before the
// mirror comes from the frame's 2 x 2 block at (99 + 2c, 99 + 2r).
const cv::Rect kHandBox(108, 108, 112, 112);

void Dot(cv::Mat& frame, int c, int r, const cv::Scalar& colour) {
    frame(cv::Rect(99 + 2 * c, 99 + 2 * r, 2, 2)).setTo(colour);
}

TEST(HandAlignmentTest, KeyPointsMappedBackByOrientation) {
    // Input (10, 20) after the mirror is column 53; the turn then moves it
    // and the table maps it back.
    const struct {
        int orientation;
        cv::Point2f expected;
    } cases[] = {
        {0, {121, 139}}, {1, {121, 141}}, {2, {119, 141}}, {3, {119, 141}}, {99, {121, 139}},
    };
    auto net = LoadPacked(KeyPointNet());
    ASSERT_TRUE(net);
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(0));
    Dot(frame, 10, 20, cv::Scalar::all(255));
    for (const auto& c : cases) {
        auto a = Tracker(nullptr, nullptr, net.get());
        std::vector<cv::Point2f> kps;
        std::vector<float> scores;
        float lr = 0.5f;
        a->GetKpResult(frame, kHandBox, Param(640, 480, kPixelFormat_BGR888, c.orientation), kps, lr, scores);
        ASSERT_EQ(kps.size(), 22u);
        ASSERT_EQ(scores.size(), 22u);
        EXPECT_EQ(lr, 0.0f) << "without a left/right network the hand counts as right";
        for (int k = 0; k < 22; ++k) {
            EXPECT_EQ(kps[k], c.expected) << "orientation " << c.orientation << " point " << k;
            EXPECT_EQ(scores[k], 127.0f);
        }
    }
}

TEST(HandAlignmentTest, PalmCentreAndSmoothing) {
    // Point 9 reads the green channel, all others blue.
    std::vector<int> channels(22, 0);
    channels[9] = 1;
    auto net = LoadPacked(KeyPointNet(channels));
    ASSERT_TRUE(net);
    const InputParameter p = Param(640, 480, kPixelFormat_BGR888);
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(0));
    Dot(frame, 10, 20, cv::Scalar(255, 0, 0));
    Dot(frame, 30, 40, cv::Scalar(0, 255, 0));
    auto a = Tracker(nullptr, nullptr, net.get());
    std::vector<cv::Point2f> kps;
    std::vector<float> scores;
    float lr = 0.0f;
    a->GetKpResult(frame, kHandBox, p, kps, lr, scores);
    ASSERT_EQ(kps.size(), 22u);
    EXPECT_EQ(kps[0], cv::Point2f(121, 139));
    EXPECT_EQ(kps[9], cv::Point2f(161, 179));
    EXPECT_EQ(kps[21], cv::Point2f(141, 159));

    // The hand moves by 2 input pixels (4 frame pixels): with factor 0 the
    // points follow at once.
    cv::Mat moved(480, 640, CV_8UC3, cv::Scalar::all(0));
    Dot(moved, 12, 20, cv::Scalar(255, 0, 0));
    Dot(moved, 32, 40, cv::Scalar(0, 255, 0));
    a->SetKeyPointSmoothing(0.0f);
    a->GetKpResult(moved, kHandBox, p, kps, lr, scores);
    EXPECT_EQ(kps[0], cv::Point2f(125, 139));
    EXPECT_EQ(kps[21], cv::Point2f(145, 159));

    // Factor 1 damps a move of 2 in 112 strongly: a = (32 * 2 / 112)^3; all
    // points moved alike (little spread), so the weight is 0.7.
    cv::Mat back(480, 640, CV_8UC3, cv::Scalar::all(0));
    Dot(back, 11, 20, cv::Scalar(255, 0, 0));
    Dot(back, 31, 40, cv::Scalar(0, 255, 0));
    a->SetKeyPointSmoothing(1.0f);
    a->GetKpResult(back, kHandBox, p, kps, lr, scores);
    const float step = 2.0f * std::pow(32.0f * 2.0f / 112.0f, 3.0f);
    EXPECT_NEAR(kps[0].x, 125.0f - 0.3f * step, 1e-4);
    EXPECT_NEAR(kps[1].x, 125.0f - step, 1e-4) << "point 1 is left out of the second step";
    EXPECT_NEAR(kps[21].x, 145.0f - step, 1e-4) << "the palm centre moves by the first step only";
    EXPECT_EQ(kps[0].y, 139.0f);
}

TEST(HandAlignmentTest, LeftRightProbability) {
    // The network says 0.75.
    const struct {
        const char* name;
        cv::Rect box;
        float before;
        float after;
    } cases[] = {
        {"unknown", kHandBox, -1.0f, 0.475f + 0.05f * 0.75f},
        {"uncertain", kHandBox, 0.5f, 0.95f * 0.5f + 0.05f * 0.75f},
        {"leaning", kHandBox, 0.2f, 0.9f * 0.2f + 0.1f * 0.75f},
        {"at the border", {0, 108, 112, 112}, 0.5f, 0.98f * 0.5f + 0.02f * 0.75f},
        {"settled left", kHandBox, 0.95f, 0.95f},
        {"settled right", kHandBox, 0.05f, 0.05f},
    };
    auto kp = LoadPacked(KeyPointNet());
    auto lrNet = LoadPacked(ConstantNet(NetForm::kInt8, 32, "1478", {0.75f}));
    ASSERT_TRUE(kp && lrNet);
    const cv::Mat frame(480, 640, CV_8UC4, cv::Scalar::all(30));
    for (const auto& c : cases) {
        auto a = Tracker(nullptr, nullptr, kp.get(), lrNet.get());
        std::vector<cv::Point2f> kps;
        std::vector<float> scores;
        float lr = c.before;
        a->GetKpResult(frame, c.box, Param(640, 480, kPixelFormat_RGBA8888), kps, lr, scores);
        EXPECT_FLOAT_EQ(lr, c.after) << c.name;
        EXPECT_EQ(kps.size(), 22u) << c.name;
    }
    // A left/right network without "1478": no key points this frame.
    auto bad = LoadPacked(ConstantNet(NetForm::kInt8, 32, "other", {0.75f}));
    auto a = Tracker(nullptr, nullptr, kp.get(), bad.get());
    std::vector<cv::Point2f> kps;
    std::vector<float> scores;
    float lr = -1.0f;
    ::testing::internal::CaptureStdout();
    a->GetKpResult(frame, kHandBox, Param(640, 480, kPixelFormat_RGBA8888), kps, lr, scores);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(kps.empty());
    EXPECT_EQ(lr, -1.0f);
}

TEST(HandAlignmentTest, KeyPointCropOutsideTheFrameChangesNothing) {
    auto net = LoadPacked(KeyPointNet());
    ASSERT_TRUE(net);
    auto a = Tracker(nullptr, nullptr, net.get());
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(0));
    std::vector<cv::Point2f> kps{{1, 2}};
    std::vector<float> scores;
    float lr = 0.3f;
    a->GetKpResult(frame, {700, 100, 50, 50}, Param(640, 480, kPixelFormat_BGR888), kps, lr, scores);
    EXPECT_EQ(kps.size(), 1u);
    EXPECT_EQ(lr, 0.3f);
}

// ---------------------------------------------------------------- scale, angle

// A point at distance da from a and db from b (to the left of a -> b).
cv::Point2d Apex(cv::Point2d a, cv::Point2d b, double da, double db) {
    const double c = cv::norm(b - a);
    const double x = (da * da - db * db + c * c) / (2 * c);
    const double y = std::sqrt(std::max(0.0, da * da - x * x));
    const cv::Point2d e = (b - a) / c, n(-e.y, e.x);
    return a + e * x + n * y;
}

// Every bone of the scale table at its reference length.
std::vector<cv::Point2f> ReferenceHand() {
    std::vector<cv::Point2d> p(22);
    p[0] = {300, 400};
    p[1] = {300 + 56.166, 400};
    p[5] = Apex(p[0], p[1], 138.473, 113.115);
    p[9] = Apex(p[0], p[5], 133.474, 39.656);
    p[13] = Apex(p[0], p[9], 127.129, 31.976);
    p[17] = Apex(p[0], p[13], 124.158, 42.139);
    const double chain[5][3] = {{48.341, 48.417, 58.546},
                                {56.006, 36.864, 32.801},
                                {62.436, 42.490, 33.637},
                                {62.924, 32.419, 39.411},
                                {43.974, 27.847, 33.701}};
    for (int f = 0; f < 5; ++f) {
        const int base = 1 + 4 * f;
        for (int j = 0; j < 3; ++j) p[base + j + 1] = p[base + j] + cv::Point2d(0, -chain[f][j]);
    }
    std::vector<cv::Point2f> out;
    for (const auto& q : p) out.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
    return out;
}

TEST(HandAlignmentTest, HandScaleFromBoneLengths) {
    auto a = Tracker(nullptr);
    AlignmentOutput out;
    a->Tracking(cv::Mat(720, 1280, CV_8UC3), {{0, 0, 0, 0}}, 0, Param(1280, 720, kPixelFormat_BGR888), 1.6f, false,
                out);
    const auto hand = ReferenceHand();
    float scale = -1.0f;
    a->GetHandScaleFromKpts(hand, scale);
    EXPECT_NEAR(scale, 960.0f / 720.0f, 1e-4);
    float blended = 1.0f;
    a->GetHandScaleFromKpts(hand, blended);
    EXPECT_NEAR(blended, 0.8f + 0.2f * 960.0f / 720.0f, 1e-4);
    // Twice the size: all ratios 2.
    std::vector<cv::Point2f> big;
    for (const auto& q : hand) big.push_back(q * 2.0f);
    scale = 0.0f;
    a->GetHandScaleFromKpts(big, scale);
    EXPECT_NEAR(scale, 2 * 960.0f / 720.0f, 1e-4);
    // Too few points: unchanged.
    scale = 0.25f;
    a->GetHandScaleFromKpts(std::vector<cv::Point2f>(21), scale);
    EXPECT_EQ(scale, 0.25f);
}

TEST(HandAlignmentTest, HandAngle) {
    // Point 9 from the green dot, 12 from the red one.
    std::vector<int> channels(22, 0);
    channels[9] = 1;
    channels[12] = 2;
    auto net = LoadPacked(KeyPointNet(channels));
    ASSERT_TRUE(net);
    const struct {
        cv::Point c9, c12;  // input columns/rows before the mirror
        float angle;
    } cases[] = {
        {{20, 40}, {20, 10}, 0.0f},     // 9 below 12, dx = 0
        {{20, 10}, {20, 40}, 180.0f},   // 9 above 12, dx = 0
        {{20, 40}, {30, 30}, 45.0f},    // 12 up and to the right of 9
        {{30, 40}, {20, 30}, -45.0f},   // up and to the left
    };
    for (const auto& c : cases) {
        auto a = Tracker(nullptr, nullptr, net.get());
        a->SetKeyPointSmoothing(0.0f);
        EXPECT_EQ(a->GetHandAngle(), 0.0f) << "no key points yet";
        cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(0));
        Dot(frame, c.c9.x, c.c9.y, cv::Scalar(0, 255, 0));
        Dot(frame, c.c12.x, c.c12.y, cv::Scalar(0, 0, 255));
        std::vector<cv::Point2f> kps;
        std::vector<float> scores;
        float lr = 0.0f;
        a->GetKpResult(frame, kHandBox, Param(640, 480, kPixelFormat_BGR888), kps, lr, scores);
        ASSERT_EQ(kps.size(), 22u);
        EXPECT_NEAR(a->GetHandAngle(), c.angle, 1e-3) << c.c9 << " " << c.c12;
        EXPECT_EQ(a->HandAngle(), a->GetHandAngle());
    }
}

}  // namespace
}  // namespace hand
}  // namespace vorpa
