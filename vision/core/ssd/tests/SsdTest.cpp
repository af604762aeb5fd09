#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/ssd/Anchor.h"
#include "vision/core/ssd/Detector.h"
#include "vision/core/ssd/Proposal.h"
#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace private_utils {
namespace ssd {
namespace {

using predict::ModelOutput;
using testing::NetForm;
using testing::TestNet;
using testing::TestNetBuilder;

void ExpectBox(const Box& b, float x1, float y1, float x2, float y2) {
    EXPECT_FLOAT_EQ(b.x1, x1);
    EXPECT_FLOAT_EQ(b.y1, y1);
    EXPECT_FLOAT_EQ(b.x2, x2);
    EXPECT_FLOAT_EQ(b.y2, y2);
}

TEST(SsdAnchorTest, AnchorsOfOneLevel) {
    std::vector<Box> a;
    Anchor::GenerateAnchors(16, {1}, {1}, a);
    ASSERT_EQ(a.size(), 1u);
    ExpectBox(a[0], -8, -8, 7, 7);
    Anchor::GenerateAnchors_pytorch(16, 16, {1}, {1}, a);
    ExpectBox(a[0], 0, 0, 15, 15);
    // Ratio 2: w = round(sqrt(128)) = 11, h = 22; ratio-major order.
    Anchor::GenerateAnchors(16, {1, 2}, {2, 1}, a);
    ASSERT_EQ(a.size(), 4u);
    ExpectBox(a[0], -5.5f, -11, 4.5f, 10);
    ExpectBox(a[1], -11, -22, 10, 21);
    ExpectBox(a[2], -8, -8, 7, 7);
    ExpectBox(a[3], -16, -16, 15, 15);
    // Halves away from zero: sqrt(64 / 0.64) = 10, 10 * 0.25 = 2.5 -> 3.
    Anchor::GenerateAnchors(8, {1}, {0.25f}, a);
    EXPECT_FLOAT_EQ(a[0].x2 - a[0].x1 + 1, 16);
    EXPECT_FLOAT_EQ(a[0].y2 - a[0].y1 + 1, 4);
}

TEST(SsdAnchorTest, OverlapAndSuppression) {
    const float a[4] = {0, 0, 9, 9}, b[4] = {10, 0, 19, 9}, c[4] = {5, 0, 14, 9};
    EXPECT_FLOAT_EQ(DetectHelper::IoU(a, a), 1.0f);
    EXPECT_FLOAT_EQ(DetectHelper::IoU(a, b), 0.0f);
    EXPECT_FLOAT_EQ(DetectHelper::IoU(a, c), 50.0f / 150.0f);
    const auto boxes = [] {
        std::vector<Box> v(3);
        v[0] = {0, 0, 9, 19, 0.9f};   // area 200
        v[1] = {0, 0, 9, 9, 0.8f};    // IoU with the first exactly 0.5
        v[2] = {0, 0, 9, 18, 0.7f};   // IoU 190 / 200 with the first
        return v;
    };
    std::vector<Box> v = boxes();
    DetectHelper::NMS(v, 10, 10, 0.5f);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].score, 0.9f);
    EXPECT_FLOAT_EQ(v[1].score, 0.8f);
    v = boxes();
    DetectHelper::NMS(v, 10, 1, 0.5f);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0].score, 0.9f);
    v = boxes();
    DetectHelper::NMS(v, 2, 10, 0.99f);  // only the first two are looked at
    EXPECT_EQ(v.size(), 2u);
    v = boxes();
    DetectHelper::NMS(v, 10, 0, 0.5f);
    EXPECT_TRUE(v.empty());
}

// One level of K = 1 anchors (base 16, stride 16) over a rows x cols map.
template <class T>
struct Views {
    std::vector<T> scores, boxes;
    ModelOutput s, b;
    Views(int rows, int cols, int score_fl, int box_fl) : scores(rows * cols * 2, 0), boxes(rows * cols * 4, 0) {
        s = ModelOutput{scores.data(), 1, rows, cols, 2, static_cast<int>(sizeof(T)), score_fl};
        b = ModelOutput{boxes.data(), 1, rows, cols, 4, static_cast<int>(sizeof(T)), box_fl};
    }
};

TEST(SsdProposalTest, DecodesEightBitOutputs) {
    std::vector<int> base{16}, min_sizes{4}, strides{16};
    std::vector<std::vector<float>> scales{{1}}, ratios{{1}};
    MultiScaleProposalLayer layer;
    ASSERT_EQ(layer.Init(base, min_sizes, strides, scales, ratios, 100, 10, 0.5f, 0.5f, 8), 0);
    Views<int8_t> v(2, 3, 4, 6);
    const int hit = 1 * 3 + 2;
    v.scores[hit * 2 + 0] = 16;
    v.scores[hit * 2 + 1] = 16;  // equal logits: p = 0.5 passes 0.5
    v.boxes[hit * 4 + 0] = 32;   // dx 0.5 in the classic layout (K = 1: channel 0)
    std::vector<ModelOutput*> b{&v.b}, s{&v.s};
    std::vector<Box> got = layer.GetProposals(b, s, 48, 32);
    // Cells with both logits 0 pass too (p = 0.5): six cells.
    ASSERT_EQ(got.size(), 6u);
    bool found = false;
    for (const Box& x : got)
        if (x.x1 == 32 && x.y1 == 8 && x.x2 == 47 && x.y2 == 23) found = true;
    EXPECT_TRUE(found) << "cx = 0.5 * 16 + 8 + 2 * 16 - 8 = 40, cy = 16";
}

template <class T>
void DecodeLayouts() {
    const int bits = 8 * static_cast<int>(sizeof(T));
    for (bool torch : {false, true}) {
        SCOPED_TRACE(::testing::Message() << bits << (torch ? " torch" : " classic"));
        std::vector<int> base{16}, min_sizes{4}, strides{16};
        std::vector<std::vector<float>> scales{{1}}, ratios{{1, 2}};  // K = 2
        MultiScaleProposalLayer classic;
        MultiScaleProposalLayerTorch torched;
        if (torch)
            ASSERT_EQ(torched.Init(base, min_sizes, strides, scales, ratios, 100, 10, 0.3f, 0.5f, bits, 0.5f), 0);
        else
            ASSERT_EQ(classic.Init(base, min_sizes, strides, scales, ratios, 100, 10, 0.3f, 0.5f, bits), 0);
        MultiScaleProposalLayer& layer = torch ? static_cast<MultiScaleProposalLayer&>(torched) : classic;
        const int rows = 2, cols = 3, K = 2;
        std::vector<T> scores(rows * cols * 2 * K, 0), boxes(rows * cols * 4 * K, 0);
        // Every logit: bg 2, fg 0 (p = 0.12); cell (1, 2) anchor 1 (ratio 2,
        // 11 x 22): equal logits, dx = 0.5, dh = 0.
        for (int cell = 0; cell < rows * cols; ++cell)
            for (int k = 0; k < K; ++k) scores[cell * 2 * K + (torch ? 2 * k : k)] = 32;  // fl 4: 2.0
        const int cell = 1 * cols + 2, k = 1;
        scores[cell * 2 * K + (torch ? 2 * k : k)] = 0;
        boxes[cell * 4 * K + (torch ? 4 * k : k)] = 32;  // dx 0.5 at fl 6
        ModelOutput s{scores.data(), 1, rows, cols, 2 * K, static_cast<int>(sizeof(T)), 4};
        ModelOutput b{boxes.data(), 1, rows, cols, 4 * K, static_cast<int>(sizeof(T)), 6};
        std::vector<ModelOutput*> bs{&b}, ss{&s};
        const std::vector<Box> got = layer.GetProposals(bs, ss, 100, 60);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FLOAT_EQ(got[0].score, 0.5f);
        // Anchor of ratio 2: classic (-5.5, -11, 4.5, 10), torch (2.5, -3, 12.5, 18).
        // cx = 0.5 * 11 + 5.5 + (2 + o) * 16 + a.x1; cy = 11 + (1 + o) * 16 + a.y1.
        const float ax1 = torch ? 2.5f : -5.5f, ay1 = torch ? -3.0f : -11.0f, o = torch ? 0.5f : 0.0f;
        const float cx = 5.5f + 5.5f + (2 + o) * 16 + ax1, cy = 11 + (1 + o) * 16 + ay1;
        const float x1 = cx - 5.5f, y1 = cy - 11;
        ExpectBox(got[0], std::trunc(x1), std::trunc(y1), std::trunc(x1 + 10), std::trunc(y1 + 21));
    }
}

TEST(SsdProposalTest, BothLayoutsInEightAndSixteenBits) {
    DecodeLayouts<int8_t>();
    DecodeLayouts<int16_t>();
}

TEST(SsdProposalTest, SmallBoxesAreDroppedAndBadOutputsSkipped) {
    std::vector<int> base{16}, min_sizes{12}, strides{16};
    std::vector<std::vector<float>> scales{{1}}, ratios{{1}};
    MultiScaleProposalLayer layer;
    ASSERT_EQ(layer.Init(base, min_sizes, strides, scales, ratios, 100, 10, 0.5f, 0.9f, 8), 0);
    // One cell at the image corner with score 1: its anchor (-8, -8, 7, 7)
    // clips to 8 x 8 pixels, below the minimum of 12.
    std::vector<int8_t> scores{-128, 127}, boxes(4, 0);
    ModelOutput s{scores.data(), 1, 1, 1, 2, 1, 0}, b{boxes.data(), 1, 1, 1, 4, 1, 0};
    std::vector<ModelOutput*> bs{&b}, ss{&s};
    EXPECT_TRUE(layer.GetProposals(bs, ss, 64, 64).empty());
    // Outputs that do not hold the level's anchors are skipped, never read past.
    const struct {
        const char* what;
        ModelOutput s, b;
    } cases[] = {
        {"score channels", {scores.data(), 1, 1, 1, 1, 1, 0}, {boxes.data(), 1, 1, 1, 4, 1, 0}},
        {"box channels", {scores.data(), 1, 1, 1, 2, 1, 0}, {boxes.data(), 1, 1, 1, 3, 1, 0}},
        {"sizes differ", {scores.data(), 1, 1, 1, 2, 1, 0}, {boxes.data(), 1, 2, 1, 4, 1, 0}},
        {"element size", {scores.data(), 1, 1, 1, 2, 2, 0}, {boxes.data(), 1, 1, 1, 4, 2, 0}},
        {"no data", {nullptr, 1, 1, 1, 2, 1, 0}, {boxes.data(), 1, 1, 1, 4, 1, 0}},
    };
    for (auto c : cases) {
        std::vector<ModelOutput*> b1{&c.b}, s1{&c.s};
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(layer.GetProposals(b1, s1, 64, 64).empty()) << c.what;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("skipped"), std::string::npos) << c.what;
    }
    // More outputs than anchor levels: the extra one is skipped.
    std::vector<ModelOutput*> b2{&b, &b}, s2{&s, &s};
    ::testing::internal::CaptureStderr();
    layer.GetProposals(b2, s2, 64, 64);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no anchor level"), std::string::npos);
    // Per-level lists of different lengths are refused.
    std::vector<int> two{16, 32};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(layer.Init(two, min_sizes, strides, scales, ratios, 100, 10, 0.5f, 0.9f, 8), -104);
    ::testing::internal::GetCapturedStderr();
    MultiScaleProposalLayerTorch empty;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(empty.GetProposals(bs, ss, 64, 64).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG vorpa->private_utils->ssd->p_proposal_ is nullptr!\n");
}

TEST(SsdProposalTest, TopNKeepsTheBestBeforeSuppression) {
    std::vector<int> base{16}, min_sizes{1}, strides{16};
    std::vector<std::vector<float>> scales{{1}}, ratios{{1}};
    MultiScaleProposalLayer layer;
    ASSERT_EQ(layer.Init(base, min_sizes, strides, scales, ratios, 3, 10, 0.99f, 0.0f, 16), 0);
    const int cells = 8;
    std::vector<int16_t> scores(cells * 2, 0), boxes(cells * 4, 0);
    for (int c = 0; c < cells; ++c) scores[c * 2 + 1] = static_cast<int16_t>(c * 10);  // fg rises with the column
    ModelOutput s{scores.data(), 1, 1, cells, 2, 2, 4}, b{boxes.data(), 1, 1, cells, 4, 2, 0};
    std::vector<ModelOutput*> bs{&b}, ss{&s};
    const std::vector<Box> got = layer.GetProposals(bs, ss, 200, 40);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FLOAT_EQ(got[0].x1, 7 * 16 - 8);
    EXPECT_FLOAT_EQ(got[1].x1, 6 * 16 - 8);
    EXPECT_FLOAT_EQ(got[2].x1, 5 * 16 - 8);
    EXPECT_GT(got[0].score, got[1].score);
}

TEST(SsdDetectorTest, InputSizes) {
    const struct {
        int W, H;
        SideMode mode;
        int L, S, in_w, in_h;
        float xs, ys;
    } cases[] = {
        {1280, 720, kMinSide, 192, 32, 352, 192, 0.275f, 192.0f / 720},
        {640, 640, kMinSide, 160, 32, 160, 160, 0.25f, 0.25f},
        {1000, 600, kMaxSide, 320, 16, 320, 192, 0.32f, 0.32f},
        {108, 100, kMinSide, 100, 8, 104, 100, 104.0f / 108, 1.0f},  // 108 mod 8 = 4: down
        {720, 1280, kMinSide, 192, 32, 192, 352, 192.0f / 720, 0.275f},
        {2000, 20, kMaxSide, 320, 32, 320, 32, 0.16f, 1.6f},         // 3 rounds to one stride, not 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H);
        Detector d;
        ASSERT_EQ(d.Init({16, 32}, {4, 4}, {c.S / 2, c.S}, {{1}, {1}}, {{1}, {1}}, 10, 5, 0.5f, 0.5f, 8, c.mode), 0);
        EXPECT_EQ(d.largestStride(), c.S);
        ASSERT_EQ(c.mode == kMinSide ? d.SetMinSideLen(c.L) : d.SetMaxSideLen(c.L), 0);
        ASSERT_TRUE(d.InputSize(c.W, c.H));
        EXPECT_EQ(d.inputWidth(), c.in_w);
        EXPECT_EQ(d.inputHeight(), c.in_h);
        EXPECT_FLOAT_EQ(d.xScale(), c.xs);
        EXPECT_FLOAT_EQ(d.yScale(), c.ys);
    }
}

TEST(SsdDetectorTest, SideLengthsBelongToTheirMode) {
    Detector d;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(d.Init({16}, {4}, {16}, {{1}}, {{1}}, 10, 5, 0.5f, 0.5f, 8, kMaxSide), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.SetMinSideLen(100), -104);
    EXPECT_EQ(d.minSideLen(), 0);
    std::vector<cv::Rect2f> rects{{1, 2, 3, 4}};
    std::vector<float> scores{0.5f};
    // No side length yet: refused, no boxes.
    EXPECT_EQ(d.Detect(cv::Mat(40, 40, CV_8UC3, cv::Scalar::all(0)), rects, scores), -104);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(d.SetMaxSideLen(100), 0);
    EXPECT_EQ(d.maxSideLen(), 100);
    EXPECT_EQ(d.Detect(cv::Mat(), rects, scores), -101);
    // No model: the predictor's not-ready code.
    EXPECT_EQ(d.Detect(cv::Mat(40, 40, CV_8UC3, cv::Scalar::all(0)), rects, scores), -102);
}

TEST(SsdDetectorTest, ARefusedConfigurationLeavesTheDetectorAsItWas) {
    DetectorTorch d;
    ASSERT_EQ(d.Init({16, 32}, {4, 4}, {8, 16}, {{1}, {1}}, {{1}, {1}}, 10, 5, 0.5f, 0.5f, 8, kMaxSide, 0.5f), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(d.Init({16}, {4, 4}, {64}, {{1}}, {{1}}, 10, 5, 0.5f, 0.5f, 8, kMinSide, 0.5f), -104);
    EXPECT_EQ(d.Init({16}, {4}, {64}, {{1}}, {{1}}, 10, 5, 0.5f, 0.5f, 12, kMinSide, 0.5f), -104);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.largestStride(), 16);
    EXPECT_EQ(d.SetMaxSideLen(320), 0);  // still in max-side mode
}

// Box and score heads that are constant whatever the frame: one box at a
// place worked out by hand.
TestNet ConstantHeads(const std::vector<float>& box, const std::vector<float>& score) {
    return TestNetBuilder(NetForm::kInt8, 64, 64, 3)
        .GlobalPool("g", "data")
        .Constant("box", "g", box)
        .Constant("score", "g", score)
        .Build({"data", "box", "score"});
}

template <class D>
void LoadHeads(D& d, const TestNet& net) {
    std::vector<std::string> boxes{"box"}, scores{"score"};
    ::testing::internal::CaptureStdout();
    const int rc = d.InitModel(net.config, net.weight.data(), static_cast<int>(net.weight.size()), boxes, scores);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << printed;
}

TEST(SsdDetectorTest, EndToEndThroughTheEngine) {
    Detector d;
    ASSERT_EQ(d.Init({16}, {4}, {16}, {{1}}, {{1}}, 10, 5, 0.5f, 0.5f, 8, kMinSide), 0);
    ASSERT_EQ(d.SetMinSideLen(64), 0);
    // Classic order: [dx][dy][dw][dh], [bg][fg].
    LoadHeads(d, ConstantHeads({0.5f, 0.25f, 0.0f, 0.0f}, {-1.0f, 1.0f}));
    for (cv::Size frame : {cv::Size(128, 96), cv::Size(200, 100)}) {
        SCOPED_TRACE(::testing::Message() << frame);
        std::vector<cv::Rect2f> rects;
        std::vector<float> scores;
        ASSERT_EQ(d.Detect(cv::Mat(frame, CV_8UC3, cv::Scalar(90, 140, 200)), rects, scores), 0);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_NEAR(scores[0], 1.0f / (1.0f + std::exp(-2.0f)), 1e-6f);
        // Cell (0, 0), anchor (-8, -8, 7, 7): cx = 8 + 8 - 8 = 8, cy = 4 + 8 - 8 = 4:
        // (0, -4, 15, 11) in input pixels, clipped to (0, 0, 15, 11).
        const int right = static_cast<int>(15 / d.xScale()), bottom = static_cast<int>(11 / d.yScale());
        EXPECT_EQ(rects[0], cv::Rect2f(0, 0, static_cast<float>(right + 1), static_cast<float>(bottom + 1)));
    }
    EXPECT_FLOAT_EQ(d.xScale(), 128.0f / 200);
    // A box reaching past the right edge of the input maps to (input width - 1) / x scale.
    Detector wide;
    ASSERT_EQ(wide.Init({16}, {4}, {16}, {{1}}, {{1}}, 10, 5, 0.5f, 0.5f, 8, kMinSide), 0);
    ASSERT_EQ(wide.SetMinSideLen(64), 0);
    LoadHeads(wide, ConstantHeads({1.9f, 0.0f, 1.9f, 0.0f}, {-1.0f, 1.0f}));
    std::vector<cv::Rect2f> rects;
    std::vector<float> scores;
    ASSERT_EQ(wide.Detect(cv::Mat(96, 128, CV_8UC3, cv::Scalar::all(7)), rects, scores), 0);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(wide.inputWidth(), 80);
    EXPECT_EQ(static_cast<int>(rects[0].x + rects[0].width - 1), static_cast<int>(79 / wide.xScale()));
}

TEST(SsdDetectorTest, TorchFormWithACellOffset) {
    DetectorTorch d;
    ASSERT_EQ(d.Init({16}, {4}, {16}, {{1}}, {{1}}, 10, 5, 0.5f, 0.5f, 8, kMinSide, 0.5f), 0);
    ASSERT_EQ(d.SetMinSideLen(64), 0);
    // Torch order: (dx, dy, dw, dh) and (bg, fg) per anchor.
    LoadHeads(d, ConstantHeads({0.5f, 0.25f, 0.0f, 0.0f}, {-1.0f, 1.0f}));
    std::vector<cv::Rect2f> rects;
    std::vector<float> scores;
    ASSERT_EQ(d.Detect(cv::Mat(96, 128, CV_8UC3, cv::Scalar::all(50)), rects, scores), 0);
    ASSERT_EQ(rects.size(), 1u);
    // Anchor (0, 0, 15, 15), offset 0.5: cx = 8 + 8 + 8 = 24, cy = 4 + 8 + 8 = 20:
    // (16, 12, 31, 27) in input pixels.
    const float l = std::trunc(16 / d.xScale()), t = std::trunc(12 / d.yScale());
    const float r = std::trunc(31 / d.xScale()), b = std::trunc(27 / d.yScale());
    EXPECT_EQ(rects[0], cv::Rect2f(l, t, r - l + 1, b - t + 1));
}

// A module's road: the network packed under its key, taken out of the
// package and loaded into a Torch detector configured with its anchor table.
TEST(SsdDetectorTest, TorchDetectorLoadsFromAPackage) {
    const TestNet net = ConstantHeads({0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f}, {1.0f, -1.0f, -1.0f, 1.0f});
    const std::string bytes = testing::PackNets({testing::ModelOf("hand_det", net)}, "hand.detect");
    ASSERT_FALSE(bytes.empty());
    package::ModelPackage pkg(package::packageKey("hand.detect"));
    ASSERT_EQ(pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
    std::map<std::string, std::string> entry;
    ASSERT_EQ(pkg.Extract("hand_det", entry), 0);
    DetectorTorch d;
    // Two anchors at one level: ratios 1 and 2.
    ASSERT_EQ(d.Init({16}, {4}, {16}, {{1}}, {{1, 2}}, 10, 5, 0.5f, 0.5f, 8, kMinSide, 0.5f), 0);
    ASSERT_EQ(d.SetMinSideLen(64), 0);
    std::vector<std::string> boxes{"box"}, scores{"score"};
    ::testing::internal::CaptureStdout();
    const int rc = d.InitModel(entry["config"], entry["weight"].data(), static_cast<int>(entry["weight"].size()),
                               boxes, scores);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << printed;
    std::vector<cv::Rect2f> rects;
    std::vector<float> s;
    ASSERT_EQ(d.Detect(cv::Mat(64, 64, CV_8UC3, cv::Scalar::all(1)), rects, s), 0);
    // Only anchor 1 (ratio 2: 11 x 22 at (2.5, -3)) has fg over bg; dx 0.5:
    // cx = 5.5 + 5.5 + 8 + 2.5 = 21.5, cy = 11 + 8 - 3 = 16: (16, 5, 26, 26).
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], cv::Rect2f(16, 5, 11, 22));
}

}  // namespace
}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
