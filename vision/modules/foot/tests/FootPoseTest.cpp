#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "vision/modules/foot/src/Foot.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"
#include "vision/modules/foot/src/FootPose.h"

namespace vorpa {
namespace {

using module::foot::Foot;
using module::foot::FootGlobalResMgr;
using module::foot::Joint2d;
using module::foot::Joint3d;

std::vector<Joint3d> Template() {
    const auto& t = FootGlobalResMgr::GetInstance()->footTemplate;
    std::vector<Joint3d> model;
    for (int i = 0; i < 66; ++i) model.push_back({t[size_t(3 * i)], t[size_t(3 * i + 1)], t[size_t(3 * i + 2)]});
    return model;
}

TEST(FootPoseTest, IntrinsicsFollowTheFieldOfView) {
    const cv::Mat k = module::foot::getIntrinsicMat(5.0f, 540, 960);
    EXPECT_NEAR(k.at<double>(0, 0), 480.0 / std::tan(2.5 * CV_PI / 180.0), 1e-6);
    EXPECT_DOUBLE_EQ(k.at<double>(0, 2), 270.0);
    EXPECT_DOUBLE_EQ(k.at<double>(1, 2), 480.0);
}

TEST(FootPoseTest, RecoversAKnownPose) {
    const std::vector<Joint3d> model = Template();
    const struct {
        cv::Vec3d rvec;
        cv::Vec3d t;
    } cases[] = {{{0.3, -0.2, 0.1}, {1.0, -2.0, 200.0}}, {{-1.0, 0.5, 0.2}, {-3.0, 4.0, 300.0}}};
    for (const auto& c : cases) {
        cv::Mat r;
        cv::Rodrigues(c.rvec, r);
        std::vector<Joint3d> cam;
        for (const Joint3d& p : model) {
            const cv::Vec3d v = cv::Matx33d(r) * cv::Vec3d(p.x, p.y, p.z) + c.t;
            cam.push_back({float(v[0]), float(v[1]), float(v[2])});
        }
        std::vector<Joint2d> image;
        module::foot::project3DToImage(cam, image, 5.0f, 540, 960);
        std::vector<Joint3d> out;
        float trans[12] = {};
        ASSERT_TRUE(module::foot::get3DInCameraCoordinateFrom2D(image, model, out, trans, 5.0f, 540, 960));
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(trans[i * 4 + j], r.at<double>(i, j), 1e-3);
        }
        // Depth is weakly constrained at a 5 degree field of view; relative.
        EXPECT_NEAR(trans[11] / c.t[2], 1.0, 1e-3);
        EXPECT_NEAR(trans[3], c.t[0], 1e-2);
        ASSERT_EQ(out.size(), 66u);
        EXPECT_GT(out[0].z, 0.0f);
    }
}

TEST(FootPoseTest, TooFewPointsKeepTheTransform) {
    float trans[12] = {7};
    std::vector<Joint3d> out;
    EXPECT_FALSE(module::foot::get3DInCameraCoordinateFrom2D({{1, 1, 1}}, Template(), out, trans, 5.0f, 540, 960));
    EXPECT_EQ(trans[0], 7.0f);
    EXPECT_TRUE(out.empty());
}

TEST(FootPoseTest, SmoothingHoldsSmallJitterAndFollowsLargeMoves) {
    Foot f;
    f.box = cv::Rect(0, 0, 320, 320);
    for (int i = 0; i < 66; ++i) f.joints.push_back({float(i), float(2 * i), 1});
    f.smoothKeypointsV1();  // first call: previous = current
    EXPECT_FLOAT_EQ(f.joints[5].x, 5.0f);
    // A one-pixel jitter (1/320 of the box, cubed weight tiny) barely moves.
    std::vector<Joint2d> before = f.joints;
    for (auto& p : f.joints) p.x += 1.0f;
    f.smoothKeypointsV1();
    EXPECT_NEAR(f.joints[5].x, before[5].x, 0.01f);
    // A move of a tenth of the box passes the first step whole; the blend
    // with the previous points (same shift everywhere: b = 0.7) keeps 30 %.
    before = f.joints;
    for (auto& p : f.joints) p.x += 32.0f;
    f.smoothKeypointsV1();
    EXPECT_NEAR(f.joints[5].x, before[5].x + 0.3f * 32.0f, 1e-3f);
}

}  // namespace
}  // namespace vorpa
