#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/modules/hand/src/Alignment.h"
#include "vision/modules/hand/tests/HandTestNets.h"

namespace vorpa {
namespace hand {
namespace {

using testing::LoadPacked;
using vorpa::testing::NetForm;
using vorpa::testing::Tap;
using vorpa::testing::TestNet;
using vorpa::testing::TestNetBuilder;

InputParameter Param(int w, int h, PixelFormatType format) {
    InputParameter p;
    p.width = w;
    p.height = h;
    p.row_length = w;
    p.pixel_format = format;
    return p;
}

// ---------------------------------------------------------------- 3D

// 42 normalised inputs in, 21 constant (x, y, z) triples out.
TestNet Net3d(NetForm form, float z) {
    std::vector<float> v;
    for (int i = 0; i < 21; ++i) v.insert(v.end(), {0.5f, 0.25f, z});
    return TestNetBuilder(form, 1, 1, 42).GlobalPool("g", "data").Constant("xyz", "g", v).Build({"xyz"});
}

std::vector<cv::Point2f> Points(size_t n) { return std::vector<cv::Point2f>(n, cv::Point2f(150, 225)); }

std::unique_ptr<Alignment> With3d(brevalto::Thrustor* net) {
    auto a = std::make_unique<Alignment>(nullptr, nullptr, nullptr, nullptr, net, nullptr, nullptr, nullptr);
    a->init();
    return a;
}

const cv::Mat kFrame3d(480, 640, CV_8UC3, cv::Scalar::all(0));
const cv::Rect kBox3d(100, 150, 120, 120);

TEST(HandResultsTest, Hand3dRefusesBadKeyPointsAndBoxes) {
    auto net = LoadPacked(Net3d(NetForm::kInt8, 1.0f));
    ASSERT_TRUE(net);
    auto a = With3d(net.get());
    const struct {
        const char* name;
        size_t points;
        cv::Rect box;
    } cases[] = {
        {"21 points", 21, kBox3d},
        {"23 points", 23, kBox3d},
        {"box outside", 22, {700, 10, 50, 50}},
        {"empty box", 22, {10, 10, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<float>> out(3, std::vector<float>(3, 9.0f));
        EXPECT_EQ(a->GetHand3dResult(Points(c.points), c.box, kFrame3d, out, 0.0f), -101) << c.name;
        ASSERT_EQ(out.size(), 21u) << c.name;
        for (const auto& t : out) EXPECT_EQ(t, std::vector<float>(3, 0.0f)) << c.name;
    }
}

TEST(HandResultsTest, Hand3dSidesAndBlending) {
    auto net = LoadPacked(Net3d(NetForm::kInt8, 1.0f));
    ASSERT_TRUE(net);
    auto a = With3d(net.get());
    std::vector<std::vector<float>> out;
    ASSERT_EQ(a->GetHand3dResult(Points(22), kBox3d, kFrame3d, out, 0.25f), 0);
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[20], (std::vector<float>{0.5f, 0.25f, 1.0f}));
    out.clear();
    ASSERT_EQ(a->GetHand3dResult(Points(22), kBox3d, kFrame3d, out, 0.75f), 0);
    EXPECT_EQ(out[0], (std::vector<float>{0.5f, 0.25f, -1.0f})) << "a left hand negates z";
    // With the default 0.5, z moving from 0 to 1 reports 0.5.
    out.assign(21, std::vector<float>{0.5f, 0.25f, 0.0f});
    ASSERT_EQ(a->GetHand3dResult(Points(22), kBox3d, kFrame3d, out, 0.0f), 0);
    EXPECT_EQ(out[7], (std::vector<float>{0.5f, 0.25f, 0.5f}));
    a->Set3dSmoothing(0.0f);
    ASSERT_EQ(a->GetHand3dResult(Points(22), kBox3d, kFrame3d, out, 0.0f), 0);
    EXPECT_EQ(out[7][2], 1.0f);
}

// Its output is its input: the triples show the 42 bytes the module wrote.
TestNet Echo3d() {
    std::vector<Tap> taps(63);
    for (int i = 0; i < 63; ++i) taps[i].channel = i % 42;
    return TestNetBuilder(NetForm::kInt8, 1, 1, 42).Shift("xyz", "data", taps, 0).Build({"xyz"});
}

TEST(HandResultsTest, Hand3dNormalisesWithTheHorizontalPad) {
    auto net = LoadPacked(Echo3d());
    ASSERT_TRUE(net);
    auto a = With3d(net.get());
    // max - min + 1 = (100, 50): side 120, pads 10 and 35, origin (90, 165),
    // extents 120 and 50 + 10 + 35 = 95.
    std::vector<cv::Point2f> k = Points(22);
    k[0] = {100, 200};
    k[1] = {199, 249};
    std::vector<std::vector<float>> out;
    ASSERT_EQ(a->GetHand3dResult(k, kBox3d, kFrame3d, out, 0.0f), 0);
    // 10 / 120 * 128 = 10.67, 35 / 95 * 128 = 47.16, 109 / 120 * 128 = 116.27
    EXPECT_EQ(out[0], (std::vector<float>{10, 47, 116}));
    // 84 / 95 * 128 = 113.18, then the middle point: 60 / 120 and 60 / 95.
    EXPECT_EQ(out[1], (std::vector<float>{113, 64, 80}));
}

TEST(HandResultsTest, Hand3dWithoutUsableOutputKeepsThePreviousTriples) {
    auto wrong = LoadPacked(Net3d(NetForm::kInt16, 1.0f));
    ASSERT_TRUE(wrong);
    auto a = With3d(wrong.get());
    std::vector<std::vector<float>> out(21, std::vector<float>{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(a->GetHand3dResult(Points(22), kBox3d, kFrame3d, out, 0.0f), -101);
    EXPECT_EQ(out[3], (std::vector<float>{1.0f, 2.0f, 3.0f}));
    auto none = With3d(nullptr);
    EXPECT_EQ(none->GetHand3dResult(Points(22), kBox3d, kFrame3d, out, 0.0f), -101);
    EXPECT_EQ(out[3], (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// ---------------------------------------------------------------- masks

// Segmentation: "up2" is the blue channel - 128, so the mask is 255 where
// blue is above 128.
TestNet SegNet(int side) {
    return TestNetBuilder(NetForm::kInt8, side, side, 3).Shift("up2", "data", {{0}}, 0).Build({"up2"});
}

// A textured frame (green and red noise, seeded) with a flat hand square of
// colour `hand`; everything moved right by `shift`.
cv::Mat MaskFrame(const cv::Scalar& hand, int shift, int channels) {
    cv::Mat bgr(480, 640, CV_8UC3);
    cv::RNG rng(7);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            cv::Vec3b& p = bgr.at<cv::Vec3b>(y, x);
            p = cv::Vec3b(50, static_cast<uchar>(rng.uniform(0, 256)), static_cast<uchar>(rng.uniform(0, 256)));
        }
    cv::GaussianBlur(bgr, bgr, cv::Size(5, 5), 1.5);
    bgr.forEach<cv::Vec3b>([](cv::Vec3b& p, const int*) { p[0] = 50; });
    bgr(cv::Rect(220, 170, 60, 60)).setTo(hand);
    if (shift) {
        cv::Mat moved(bgr.size(), bgr.type(), cv::Scalar(50, 0, 0));
        bgr(cv::Rect(0, 0, bgr.cols - shift, bgr.rows)).copyTo(moved(cv::Rect(shift, 0, bgr.cols - shift, bgr.rows)));
        bgr = moved;
    }
    if (channels == 4) {
        cv::Mat bgra;
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        return bgra;
    }
    return bgr;
}

int Grey(const cv::Scalar& c) {
    cv::Mat px(1, 1, CV_8UC3, c), g;
    cv::cvtColor(px, g, cv::COLOR_BGR2GRAY);
    return g.at<uchar>(0, 0);
}

// Two hand colours, one over and one under the network's threshold, that
// look the same in grey.
void SameGreyColours(cv::Scalar& bright, cv::Scalar& dark) {
    bright = cv::Scalar(200, 100, 100);
    const int target = Grey(bright);
    for (int g = 0; g < 256; ++g)
        for (int r = 0; r < 256; ++r)
            if (Grey(cv::Scalar(60, g, r)) == target) {
                dark = cv::Scalar(60, g, r);
                return;
            }
    FAIL() << "no colour of the same grey";
}

std::unique_ptr<Alignment> WithSeg(brevalto::Thrustor* net) {
    auto a = std::make_unique<Alignment>(nullptr, nullptr, nullptr, net, nullptr, nullptr, nullptr, nullptr);
    a->init();
    return a;
}

const cv::Rect kMaskBox(200, 150, 100, 100);  // crop (192, 142, 115, 115)

TEST(HandResultsTest, SegmentationMaskSteadiedByFlow) {
    auto net = LoadPacked(SegNet(32));
    ASSERT_TRUE(net);
    cv::Scalar bright, dark;
    SameGreyColours(bright, dark);
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const InputParameter p = Param(640, 480, channels == 4 ? kPixelFormat_BGRA8888 : kPixelFormat_BGR888);
        auto a = WithSeg(net.get());
        cv::Mat M;
        a->GetHandSegResult(MaskFrame(bright, 0, channels), kMaskBox, p, M);
        ASSERT_EQ(M.size(), cv::Size(640, 480));
        ASSERT_EQ(M.type(), CV_8UC1);
        EXPECT_EQ(M.at<uchar>(200, 250), 255) << "the network's mask on the first frame";
        EXPECT_EQ(M.at<uchar>(145, 195), 0);
        EXPECT_EQ(M.at<uchar>(10, 10), 0) << "outside the crop";

        // Same grey picture, the network would now say "no hand": the
        // still hand keeps its warped previous mask.
        a->GetHandSegResult(MaskFrame(dark, 0, channels), kMaskBox, p, M);
        EXPECT_GE(M.at<uchar>(200, 250), 250);

        // Moved: the new (empty) mask and the warped previous one averaged.
        a->GetHandSegResult(MaskFrame(dark, 8, channels), kMaskBox, p, M);
        double lo, hi;
        cv::minMaxLoc(M, &lo, &hi);
        EXPECT_LE(hi, 128.0);
        EXPECT_GE(hi, 100.0);
    }
}

TEST(HandResultsTest, SegmentationCropOutsideTheFrameKeepsTheMask) {
    auto net = LoadPacked(SegNet(32));
    ASSERT_TRUE(net);
    auto a = WithSeg(net.get());
    cv::Mat M(4, 4, CV_8UC1, cv::Scalar(9));
    a->GetHandSegResult(cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(0)), {700, 10, 50, 50},
                        Param(640, 480, kPixelFormat_BGR888), M);
    EXPECT_EQ(M.size(), cv::Size(4, 4));
    EXPECT_EQ(M.at<uchar>(0, 0), 9);
}

// ---------------------------------------------------------------- ring

constexpr int kRingSide = 100;

// Backbone: "hm" 21 maps of the blue channel, "seg" the blue channel, "out"
// the input passed through, "feat" two constants.  Regressor: 0.01 added to
// every state value per pass.
TestNet RingBackbone() {
    return TestNetBuilder(NetForm::kInt16, kRingSide, kRingSide, 3)
        .Shift("hm", "data", std::vector<Tap>(21), 0)
        .Shift("seg", "data", {{0}}, 0)
        .Shift("out", "data", {{0}, {1}, {2}}, 0)
        .GlobalPool("g", "data")
        .Constant("feat", "g", {0.5f, -0.25f})
        .Build({"hm", "seg", "out", "feat"});
}

TestNet RingRegressor() {
    return TestNetBuilder(NetForm::kFloat, 1, 1, 2 + 109)
        .GlobalPool("g", "data")
        .Constant("delta", "g", std::vector<float>(109, 0.01f))
        .Build({"delta"});
}

struct RingFixture {
    std::unique_ptr<brevalto::Thrustor> backbone = LoadPacked(RingBackbone());
    std::unique_ptr<brevalto::Thrustor> regressor = LoadPacked(RingRegressor());
    Alignment a{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, backbone.get(), regressor.get()};
};

// (113, 113, 174, 105) gives the ring crop (99, 105, 200, 120).
const cv::Rect kRingBox(113, 113, 174, 105);

TEST(HandResultsTest, RingRotationsFirstTakenThenBlended) {
    RingFixture f;
    ASSERT_TRUE(f.backbone && f.regressor);
    f.a.init();
    const cv::Mat frame(480, 640, CV_8UC4, cv::Scalar::all(90));
    const InputParameter p = Param(640, 480, kPixelFormat_BGRA8888);
    std::vector<cv::Point2f> k;
    std::vector<float> scores;
    std::vector<float> R(96, std::numeric_limits<float>::lowest());
    float lr = 0.0f;
    cv::Mat M;
    f.a.GetRingResult(frame, kRingBox, p, k, lr, scores, R, {}, M, 72, 128);
    // Joint 1's first value is 0.91373; three passes add 0.03.
    EXPECT_NEAR(R[0], 1.0f + 0.03f, 1e-5);
    EXPECT_NEAR(R[6], 0.91373f + 0.03f, 1e-5);
    EXPECT_NEAR(R[95], -0.50968f + 0.03f, 1e-5);
    ASSERT_EQ(k.size(), 22u);
    for (const auto& q : k) EXPECT_TRUE(q.x >= 0 && q.x < 640 && q.y >= 0 && q.y < 480);

    R.assign(96, 1.0f);
    f.a.GetRingResult(frame, kRingBox, p, k, lr, scores, R, {}, M, 72, 128);
    EXPECT_NEAR(R[6], 0.8f + 0.2f * (0.91373f + 0.03f), 1e-5);
}

TEST(HandResultsTest, RingCropPaddedToASquare) {
    RingFixture f;
    ASSERT_TRUE(f.backbone && f.regressor);
    f.a.init();
    // A 200 x 120 crop gets 40 rows above and below; the 100 x 100 input
    // shows them as rows 0..19 and 80..99 in the fill (100, 100, 0).
    const cv::Mat frame(480, 640, CV_8UC4, cv::Scalar::all(90));
    std::vector<cv::Point2f> k;
    std::vector<float> scores, R;
    float lr = 0.0f;
    cv::Mat M;
    f.a.GetRingResult(frame, kRingBox, Param(640, 480, kPixelFormat_BGRA8888), k, lr, scores, R, {}, M, 72, 128);
    const brevalto::LayerOutput out = f.backbone->Extract("out");
    ASSERT_EQ(out.type, 2);
    const int16_t* d = static_cast<const int16_t*>(out.data);
    const auto px = [&](int row, int col, int c) { return d[(row * kRingSide + col) * 3 + c]; };
    for (int row : {0, 19, 80, 99}) {
        EXPECT_EQ(px(row, 50, 0), 100 - 128) << row;
        EXPECT_EQ(px(row, 50, 1), 100 - 128) << row;
        EXPECT_EQ(px(row, 50, 2), -128) << row;
    }
    for (int row : {20, 79}) EXPECT_EQ(px(row, 50, 2), 90 - 128) << row;
    ASSERT_EQ(R.size(), 96u) << "a short rotation list starts afresh";
}

TEST(HandResultsTest, RingKeyPointsMappedBackThroughTheSquare) {
    RingFixture f;
    ASSERT_TRUE(f.backbone && f.regressor);
    f.a.init();
    // Frame (199, 125) is crop (100, 20), square (100, 60), input (50, 30):
    // x = 50 / 99 * 199 + 99, y = 30 * 199 / 99 + 105 - 40.
    cv::Mat frame(480, 640, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    frame(cv::Rect(199, 125, 2, 2)).setTo(cv::Scalar(255, 0, 0, 255));
    std::vector<cv::Point2f> k;
    std::vector<float> scores, R;
    float lr = 0.0f;
    cv::Mat M;
    f.a.GetRingResult(frame, kRingBox, Param(640, 480, kPixelFormat_BGRA8888), k, lr, scores, R, {}, M, 72, 128);
    ASSERT_EQ(k.size(), 22u);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(k[i], cv::Point2f(199, 125)) << i;
    EXPECT_EQ(k[21], cv::Point2f(199, 125));
    EXPECT_EQ(scores[0], 127.0f);
}

TEST(HandResultsTest, RingMaskOfTheRequestedSize) {
    RingFixture f;
    ASSERT_TRUE(f.backbone && f.regressor);
    f.a.init();
    // A bright hand in the crop: blue over 128 is "hand".
    cv::Mat frame(480, 640, CV_8UC4, cv::Scalar(50, 50, 50, 255));
    frame(cv::Rect(150, 120, 80, 80)).setTo(cv::Scalar(220, 220, 220, 255));
    std::vector<cv::Point2f> k;
    std::vector<float> scores, R;
    float lr = 0.0f;
    cv::Mat M(10, 10, CV_8UC1, cv::Scalar(3));
    f.a.GetRingResult(frame, kRingBox, Param(640, 480, kPixelFormat_BGRA8888), k, lr, scores, R, {}, M, 72, 128);
    ASSERT_EQ(M.size(), cv::Size(128, 72));
    ASSERT_EQ(M.type(), CV_8UC1);
    // Frame (190, 160) is hand, scaled by 0.2 / 0.15: (38, 24).
    EXPECT_EQ(M.at<uchar>(24, 38), 255);
    EXPECT_EQ(M.at<uchar>(0, 0), 0);
    const int nonBinary = static_cast<int>(M.total()) - cv::countNonZero(M == 0) - cv::countNonZero(M == 255);
    EXPECT_EQ(nonBinary, 0);
}

TEST(HandResultsTest, RingCropOutsideTheFrameIsLogged) {
    RingFixture f;
    ASSERT_TRUE(f.backbone && f.regressor);
    f.a.init();
    std::vector<cv::Point2f> k;
    std::vector<float> scores, R(96, 2.0f);
    float lr = 0.0f;
    cv::Mat M;
    ::testing::internal::CaptureStderr();
    f.a.GetRingResult(cv::Mat(480, 640, CV_8UC4, cv::Scalar::all(0)), {700, 10, 50, 50},
                      Param(640, 480, kPixelFormat_BGRA8888), k, lr, scores, R, {}, M, 72, 128);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG invalid init_bbox for hand ring\n");
    EXPECT_TRUE(k.empty());
    EXPECT_EQ(R[0], 2.0f);
    EXPECT_TRUE(M.empty());
}

// A point at distance da from a and db from b.
cv::Point2d Apex(cv::Point2d a, cv::Point2d b, double da, double db) {
    const double c = cv::norm(b - a);
    const double x = (da * da - db * db + c * c) / (2 * c);
    const double y = std::sqrt(std::max(0.0, da * da - x * x));
    const cv::Point2d e = (b - a) / c, n(-e.y, e.x);
    return a + e * x + n * y;
}

TEST(HandResultsTest, RingScaleUsesThePositionsLengths) {
    // Every ring reference length, except each finger's last bone three times
    // as long: only the wrist position sees them.
    std::vector<cv::Point2d> p(22);
    p[0] = {300, 400};
    p[1] = {300 + 74.786, 400};
    p[5] = Apex(p[0], p[1], 149.956, 106.046);
    p[9] = Apex(p[0], p[5], 147.439, 39.433);
    p[13] = Apex(p[0], p[9], 139.827, 39.580);
    p[17] = Apex(p[0], p[13], 129.716, 38.027);
    const double chain[5][3] = {{45.450, 44.935, 3 * 32.213},
                                {60.533, 39.074, 3 * 27.488},
                                {72.829, 38.938, 3 * 28.869},
                                {68.381, 38.270, 3 * 30.500},
                                {47.690, 30.613, 3 * 20.308}};
    for (int f = 0; f < 5; ++f)
        for (int j = 0; j < 3; ++j) p[1 + 4 * f + j + 1] = p[1 + 4 * f + j] + cv::Point2d(0, -chain[f][j]);
    std::vector<cv::Point2f> k;
    for (const auto& q : p) k.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));

    Alignment a(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    AlignmentOutput out;
    a.Tracking(cv::Mat(720, 1280, CV_8UC3), {{0, 0, 0, 0}}, 0, Param(1280, 720, kPixelFormat_BGR888), 1.6f, false,
               out);
    const struct {
        int position;
        float scale;
    } cases[] = {
        {2, 960.0f / 720.0f},
        {5, 960.0f / 720.0f},
        {6, (0.96f * 3 + 0.04f) * 960.0f / 720.0f},
    };
    for (const auto& c : cases) {
        float s = -1.0f;
        a.GetRingScaleFromKpts(k, s, c.position);
        EXPECT_NEAR(s, c.scale, 1e-4) << c.position;
    }
    float s = 1.0f;
    a.GetRingScaleFromKpts(k, s, 2);
    EXPECT_NEAR(s, 0.8f + 0.2f * 960.0f / 720.0f, 1e-4);
    s = 0.5f;
    a.GetRingScaleFromKpts(k, s, 7);
    EXPECT_EQ(s, 0.5f) << "no table row for position 7";
}

}  // namespace
}  // namespace hand
}  // namespace vorpa
