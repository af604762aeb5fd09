#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"
#include "vision/modules/foot/src/LegSegmentor.h"

namespace vorpa {
namespace {

using module::foot::FOOT_MODEL_LEGSEG;
using module::foot::Foot;
using module::foot::FootGlobalResMgr;
using module::foot::LegSegmentor;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

// A float network whose three output channels copy the image's, so a byte v
// comes back as (v - 128) / 256 and the masks as about v - 128.
std::string CopyPackage(int channels = 3) {
    std::vector<testing::Tap> taps;
    for (int c = 0; c < channels; ++c) taps.push_back({c});
    const testing::TestNet net = TestNetBuilder(NetForm::kFloat, 160, 160, 3).Shift("prob", "data", taps, 0).Build({"prob"});
    return PackNets({ModelOf("legseg", net)}, "foot", {{"legseg_bits", 32}});
}

// Textured scene: smooth noise in blue (for the flow), a constant 178 in
// green and a left-to-right ramp from 128 to 255 in red.
cv::Mat Scene() {
    cv::Mat noise(320, 320, CV_8UC1);
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(9, 9), 2.5);
    cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
    cv::Mat green(320, 320, CV_8UC1, cv::Scalar(178));
    cv::Mat red(320, 320, CV_8UC1);
    for (int x = 0; x < 320; ++x) red.col(x).setTo(128 + x * 127 / 319);
    cv::Mat scene;
    cv::merge(std::vector<cv::Mat>{noise, green, red}, scene);
    return scene;
}

class FootLegSegmentorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string pack = CopyPackage();
        ASSERT_EQ(seg.LoadModelFromBuff(FOOT_MODEL_LEGSEG, reinterpret_cast<const unsigned char*>(pack.data()),
                                        int(pack.size())),
                  0);
    }
    cv::Mat Crop(int dx) const { return scene(cv::Rect(60 + dx, 60, 160, 160)).clone(); }

    LegSegmentor seg{FootGlobalResMgr::GetInstance()->params[3]};
    cv::Mat scene = Scene();
    cv::Mat first, second;
};

TEST_F(FootLegSegmentorTest, FirstCallRunsTheNetworkAndReportsChannelsTwoAndOne) {
    Foot foot;
    const cv::Mat crop = Crop(0);
    ASSERT_EQ(seg.getSegmentation(crop, first, second, foot), 0);
    EXPECT_EQ(seg.networkRuns(), 1);
    EXPECT_TRUE(foot.segmentedByNetwork);
    EXPECT_TRUE(foot.hasPrevSegmentation);
    ASSERT_EQ(first.size(), cv::Size(160, 160));
    // Green 178 comes back as about 50 everywhere.
    EXPECT_NEAR(cv::mean(second)[0], 50.0, 1.0);
    // Red ramps from about (188 - 128) to (251 - 128) across the crop.
    std::vector<cv::Mat> ch;
    cv::split(crop, ch);
    cv::Mat expected;
    ch[2].convertTo(expected, CV_8U, 255.0 / 256.0, -128.0 * 255.0 / 256.0);
    cv::Mat diff;
    cv::absdiff(first(cv::Rect(4, 4, 152, 152)), expected(cv::Rect(4, 4, 152, 152)), diff);
    double worst = 0;
    cv::minMaxLoc(diff, nullptr, &worst);
    EXPECT_LE(worst, 2.0);
}

TEST_F(FootLegSegmentorTest, IdenticalCropSkipsTheNetworkAndUsesTheWarpedResult) {
    Foot foot;
    ASSERT_EQ(seg.getSegmentation(Crop(0), first, second, foot), 0);
    const cv::Mat before = foot.segmentation.clone();
    ASSERT_EQ(seg.getSegmentation(Crop(0), first, second, foot), 0);
    EXPECT_EQ(seg.networkRuns(), 1);
    EXPECT_FALSE(foot.segmentedByNetwork);
    EXPECT_EQ(cv::norm(foot.segmentation, foot.warpedSegmentation, cv::NORM_INF), 0.0);
    // The flow of a still crop is (near) zero, so the warp changes little.
    EXPECT_LE(cv::norm(foot.segmentation(cv::Rect(2, 2, 116, 116)), before(cv::Rect(2, 2, 116, 116)), cv::NORM_INF),
              3.0);
}

TEST_F(FootLegSegmentorTest, LargeMoveAveragesNetworkAndWarpedResult) {
    Foot foot;
    ASSERT_EQ(seg.getSegmentation(Crop(0), first, second, foot), 0);
    const cv::Mat moved = Crop(24);
    ASSERT_EQ(seg.getSegmentation(moved, first, second, foot), 0);
    EXPECT_EQ(seg.networkRuns(), 2);
    EXPECT_TRUE(foot.segmentedByNetwork);

    Foot plain;
    plain.trackingEnabled = false;
    cv::Mat a, b;
    ASSERT_EQ(seg.getSegmentation(moved, a, b, plain), 0);
    cv::Mat expected;
    cv::addWeighted(plain.segmentation, 0.5, foot.warpedSegmentation, 0.5, 0.0, expected);
    EXPECT_EQ(cv::norm(foot.segmentation, expected, cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(foot.segmentation, plain.segmentation, cv::NORM_INF), 0.0);
}

TEST_F(FootLegSegmentorTest, TrackingDisabledRunsTheNetworkEachCall) {
    Foot foot;
    foot.trackingEnabled = false;
    cv::Mat last;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(seg.getSegmentation(Crop(0), first, second, foot), 0);
        if (i > 0) {
            EXPECT_EQ(cv::norm(foot.segmentation, last, cv::NORM_INF), 0.0);
        }
        last = foot.segmentation.clone();
    }
    EXPECT_EQ(seg.networkRuns(), 3);
    EXPECT_TRUE(foot.curGray.empty());  // no flow was computed
}

TEST_F(FootLegSegmentorTest, MasksTakeTheCropSizeInTheCallersBuffers) {
    Foot foot;
    std::vector<unsigned char> bufA(200 * 100), bufB(200 * 100);
    cv::Mat a(100, 200, CV_8UC1, bufA.data()), b(100, 200, CV_8UC1, bufB.data());
    const cv::Mat crop = scene(cv::Rect(10, 10, 200, 100)).clone();
    ASSERT_EQ(seg.getSegmentation(crop, a, b, foot), 0);
    EXPECT_EQ(a.data, bufA.data());
    EXPECT_EQ(b.data, bufB.data());
    EXPECT_NEAR(cv::mean(b)[0], 50.0, 1.0);

    cv::Mat fresh, fresh2;
    Foot other;
    ASSERT_EQ(seg.getSegmentation(crop, fresh, fresh2, other), 0);
    EXPECT_EQ(fresh.size(), cv::Size(200, 100));
}

TEST(FootLegSegmentorErrorsTest, NotLoadedAndWrongOutputShapeLeaveTheMasks) {
    LegSegmentor seg(FootGlobalResMgr::GetInstance()->params[3]);
    Foot foot;
    cv::Mat first(160, 160, CV_8UC1, cv::Scalar(7)), second(160, 160, CV_8UC1, cv::Scalar(9));
    const cv::Mat crop(160, 160, CV_8UC3, cv::Scalar::all(150));
    EXPECT_EQ(seg.getSegmentation(crop, first, second, foot), VORPA_ERR_NOT_INITED);
    EXPECT_TRUE(foot.curGray.empty());

    const std::string pack = CopyPackage(2);
    ASSERT_EQ(seg.LoadModelFromBuff(FOOT_MODEL_LEGSEG, reinterpret_cast<const unsigned char*>(pack.data()),
                                    int(pack.size())),
              0);
    EXPECT_EQ(seg.getSegmentation(crop, first, second, foot), VORPA_ERR_NET);
    EXPECT_FALSE(foot.hasPrevSegmentation);
    EXPECT_EQ(cv::countNonZero(first != 7), 0);
    EXPECT_EQ(cv::countNonZero(second != 9), 0);
}

}  // namespace
}  // namespace vorpa
