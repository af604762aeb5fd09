#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "vision/modules/facegan/src/Averager.h"
#include "vision/modules/facegan/src/EyeCls.h"
#include "vision/modules/facegan/src/GanBlend.h"
#include "vision/modules/facegan/src/GanNet.h"
#include "vision/modules/facegan/tests/GanTestNets.h"

namespace vorpa {
namespace facegan {
namespace {

cv::Mat RandomBand(int rows, int cols, uint64_t seed) {
    cv::Mat m(rows, cols, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

template <class F>
std::string AssertionText(F&& f) {
    try {
        f();
    } catch (const cv::Exception& e) {
        return e.err;
    }
    return "";
}

TEST(GanBlendTest, MaskRowsKeepTakeOrMix) {
    std::unique_ptr<uint8_t[]> lut;
    const uint8_t* T = getMultiplyLUT2D(lut);
    struct Row {
        uint8_t mask;
        uint8_t up, bottom;
        int expected;
    } rows[] = {
        {255, 200, 10, 200}, {0, 200, 10, 10}, {128, 200, 10, 128 * 200 / 255 + 127 * 10 / 255},
        {128, 255, 255, 128 + 127}, {1, 0, 255, 254}, {254, 255, 0, 254},
    };
    for (const Row& r : rows) {
        cv::Mat bottom(3, 5, CV_8UC3, cv::Scalar::all(r.bottom));
        cv::Mat up(3, 5, CV_8UC3, cv::Scalar::all(r.up));
        cv::Mat mask(3, 5, CV_8UC1, cv::Scalar(r.mask));
        blendLayerWithMask(bottom, up, mask, T);
        EXPECT_EQ(up.at<cv::Vec3b>(2, 4)[1], r.expected) << int(r.mask);
        EXPECT_EQ(cv::countNonZero(up.reshape(1) != r.expected), 0) << int(r.mask);
    }
}

TEST(GanBlendTest, SubMatricesWalkRowByRowLikeWholeImages) {
    std::unique_ptr<uint8_t[]> lut;
    const uint8_t* T = getMultiplyLUT2D(lut);
    const cv::Mat bottom = RandomBand(20, 30, 1), upAll = RandomBand(20, 30, 2);
    cv::Mat mask(20, 30, CV_8UC1);
    cv::RNG(3).fill(mask, cv::RNG::UNIFORM, 0, 256);
    const cv::Rect roi(3, 4, 17, 9);
    cv::Mat whole = upAll(roi).clone();
    blendLayerWithMask(bottom(roi).clone(), whole, mask(roi).clone(), T);
    cv::Mat upCopy = upAll.clone();
    cv::Mat part = upCopy(roi);
    blendLayerWithMask(bottom(roi), part, mask(roi), T);
    EXPECT_EQ(cv::norm(whole, upCopy(roi), cv::NORM_INF), 0.0);
    // Outside the region nothing moved.
    upCopy(roi).setTo(0);
    cv::Mat outside = upAll.clone();
    outside(roi).setTo(0);
    EXPECT_EQ(cv::norm(upCopy, outside, cv::NORM_INF), 0.0);
}

TEST(GanBlendTest, PreconditionsRaiseTheirAssertion) {
    std::unique_ptr<uint8_t[]> lut;
    const uint8_t* T = getMultiplyLUT2D(lut);
    cv::Mat b3(4, 4, CV_8UC3), u3(4, 4, CV_8UC3), m1(4, 4, CV_8UC1), m3(4, 4, CV_8UC3), small(3, 4, CV_8UC1);
    EXPECT_EQ(AssertionText([&] { blendLayerWithMask(cv::Mat(), u3, m1, T); }),
              "!bottom.empty() && !up.empty() && !mask.empty()");
    EXPECT_EQ(AssertionText([&] { blendLayerWithMask(b3, u3, small, T); }),
              "bottom.size() == up.size() && bottom.size() == mask.size()");
    EXPECT_EQ(AssertionText([&] { blendLayerWithMask(b3, u3, m3, T); }),
              "bottom.type() == CV_8UC3 && up.type() == CV_8UC3 && mask.type() == CV_8UC1");
}

TEST(GanTablesTest, MultiplyTableIsTheFlooredProduct) {
    std::unique_ptr<uint8_t[]> lut;
    const uint8_t* T = getMultiplyLUT2D(lut);
    EXPECT_EQ(getMultiplyLUT2D(lut), T);  // built once
    const int cases[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 7, 7}, {128, 200, 100}, {127, 10, 4}, {1, 254, 0}};
    for (const auto& c : cases) EXPECT_EQ(T[c[0] * 256 + c[1]], c[2]) << c[0] << " " << c[1];
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) ASSERT_EQ(T[i * 256 + j], i * j / 255) << i << " " << j;
        // A blend never overflows a byte.
        ASSERT_LE(T[i * 256 + 255] + T[(255 - i) * 256 + 255], 255) << i;
    }
    releaseLut(lut);
    EXPECT_EQ(lut, nullptr);
}

TEST(GanTablesTest, MotionTableRisesFromHalfToFull) {
    const cv::Mat t = makeMotionTable();
    ASSERT_EQ(t.rows, 1);
    ASSERT_EQ(t.cols, 1201);
    ASSERT_EQ(t.type(), CV_8UC1);
    const int points[][2] = {{0, 128}, {100, 164}, {300, 209}, {599, 244}, {600, 244}, {900, 250}, {1200, 255}};
    for (const auto& p : points) EXPECT_EQ(t.at<uint8_t>(0, p[0]), p[1]) << p[0];
    for (int i = 1; i <= 1200; ++i) ASSERT_GE(t.at<uint8_t>(0, i), t.at<uint8_t>(0, i - 1)) << i;
}

TEST(GanAveragerTest, HoldsTheNewestNine) {
    Averager a;
    float mean = -1;
    int count = -1;
    a.Value(mean, count);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(count, 0);
    for (int i = 1; i <= 12; ++i) a.Update(float(i));
    a.Value(mean, count);
    EXPECT_EQ(count, 9);
    EXPECT_FLOAT_EQ(mean, (4 + 12) / 2.0f);
    EXPECT_EQ(a.values().front(), 4.0f);
    a.Clear();
    a.Value(mean, count);
    EXPECT_EQ(count, 0);
}

struct GanNetFixture : ::testing::Test {
    GanNet net;
    void Init(const testing::TestNet& t, const std::string& output) {
        ASSERT_EQ(net.InitModel(t.config.c_str(), t.weight.data(), int64_t(t.weight.size()), "", output), 0);
    }
};

TEST_F(GanNetFixture, AlphaMinusOneKeepsTheSourceAndPlusOneTakesTheGeneratedColour) {
    const cv::Mat src = RandomBand(64, 128, 7);
    for (float alpha : {-1.0f, 1.0f, 0.0f}) {
        GanNet g;
        const testing::TestNet t = testnets::Generator4("867", 0.75f, alpha);
        ASSERT_EQ(g.InitModel(t.config.c_str(), t.weight.data(), int64_t(t.weight.size()), "", "867"), 0);
        cv::Mat dst(64, 128, CV_8UC3, cv::Scalar::all(3));
        ASSERT_EQ(g.Process(src, dst), 0);
        int worst = 0;
        for (int i = 0; i < 64 * 128 * 3; ++i) {
            const int s = src.data[i];
            const double gen = testnets::Generated4(s, 0.75f);
            const double a = alpha * 0.5 + 0.5;
            const int expected = int(std::min(255.0, std::max(0.0, std::nearbyint(s + a * (gen - s)))));
            worst = std::max(worst, std::abs(int(dst.data[i]) - expected));
        }
        EXPECT_EQ(worst, 0) << "alpha " << alpha;
        if (alpha < 0) {
            EXPECT_EQ(cv::norm(src, dst, cv::NORM_INF), 0.0);
        }
    }
}

TEST_F(GanNetFixture, FixedPointOutputIsShiftedToBytes) {
    const cv::Mat src = RandomBand(64, 128, 8);
    struct Row {
        float gain;
        int (*expected)(int);
    } rows[] = {
        {1.0f, [](int s) { return s; }},
        {0.5f, [](int s) { return ((s - 128) >> 1) + 128; }},
        {2.0f, [](int s) { return std::min(127, std::max(-128, 2 * (s - 128))) + 128; }},
    };
    for (const Row& r : rows) {
        GanNet g;
        const testing::TestNet t = testnets::Generator3("903", r.gain);
        ASSERT_EQ(g.InitModel(t.config.c_str(), t.weight.data(), int64_t(t.weight.size()), "", "903"), 0);
        cv::Mat dst(64, 128, CV_8UC3);
        ASSERT_EQ(g.Process(src, dst), 0);
        for (int i = 0; i < 64 * 128 * 3; ++i) ASSERT_EQ(dst.data[i], r.expected(src.data[i])) << r.gain << " @" << i;
    }
}

TEST_F(GanNetFixture, BadInitsAndBlobsAnswerMinusOne) {
    const testing::TestNet t = testnets::Generator4("867", 1.0f, 1.0f);
    EXPECT_EQ(net.InitModel(t.config.c_str(), nullptr, 0, "", "867"), -1);
    EXPECT_EQ(net.InitModel("1 1\nNoSuchLayer x\n", t.weight.data(), int64_t(t.weight.size()), "", "867"), -1);
    cv::Mat src = RandomBand(64, 128, 9), dst(64, 128, CV_8UC3, cv::Scalar::all(5));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(net.Process(src, dst), -1);  // failed build: no input blob
    // A network without the asked-for blob is refused, and still gives no band.
    EXPECT_EQ(net.InitModel(t.config.c_str(), t.weight.data(), int64_t(t.weight.size()), "", "no_such_blob"), -1);
    EXPECT_EQ(net.Process(src, dst), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VORPA_E_LOG input data is null!!!"), std::string::npos) << err;
    EXPECT_NE(err.find("VORPA_E_LOG output data is null!!!"), std::string::npos) << err;
    EXPECT_EQ(cv::countNonZero(dst.reshape(1) != 5), 0);
}

TEST_F(GanNetFixture, AnInputBlobOfAnotherSizeIsRefusedNotOverrun) {
    testing::TestNet t = testnets::Generator3("867", 1.0f);
    const std::string from = "DataV2 data 1 64 128 3";
    t.config.replace(t.config.find(from), from.size(), "DataV2 data 1 32 128 3");
    Init(t, "867");
    cv::Mat src = RandomBand(64, 128, 9), dst(64, 128, CV_8UC3, cv::Scalar::all(5));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(net.Process(src, dst), -1);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(GanNetFixture, BandPreconditionsRaiseTheirAssertion) {
    cv::Mat good(64, 128, CV_8UC3), tall(65, 128, CV_8UC3), grey(64, 128, CV_8UC1);
    cv::Mat big(64, 256, CV_8UC3);
    cv::Mat strided = big.colRange(0, 128);
    EXPECT_EQ(AssertionText([&] { net.Process(tall, good); }),
              "rgb.rows == 64 && rgb.cols == 128 && rgb.type() == CV_8UC3");
    EXPECT_EQ(AssertionText([&] { net.Process(good, grey); }),
              "dst.rows == 64 && dst.cols == 128 && dst.type() == CV_8UC3");
    EXPECT_EQ(AssertionText([&] { net.Process(strided, good); }), "rgb.isContinuous() && dst.isContinuous()");
}

TEST(GanEyeClsTest, ScoreIsHalfP1PlusP2AndFirstIsZero) {
    EyeCls cls;
    const testing::TestNet t = testnets::Classifier(0.125f, 0.25f, 0.375f);
    ASSERT_EQ(cls.InitModel(t.config.c_str(), t.weight.data(), int64_t(t.weight.size()), ""), 0);
    float first = 9, score = 9;
    ASSERT_EQ(cls.process(RandomBand(128, 128, 4), first, score), 0);
    EXPECT_EQ(first, 0.0f);
    EXPECT_FLOAT_EQ(score, 0.25f * 0.5f + 0.375f);
    EXPECT_EQ(AssertionText([&] { cls.process(cv::Mat(112, 112, CV_8UC3), first, score); }),
              "rgb.rows == 128 && rgb.cols == 128 && rgb.type() == CV_8UC3");
    EyeCls none;
    EXPECT_EQ(none.InitModel(t.config.c_str(), nullptr, 0, ""), -1);
    EXPECT_EQ(none.process(RandomBand(128, 128, 4), first, score), -1);
}

}  // namespace
}  // namespace facegan
}  // namespace vorpa
