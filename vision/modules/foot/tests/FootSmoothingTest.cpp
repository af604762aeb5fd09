#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "vision/modules/foot/src/Foot.h"
#include "vision/modules/foot/src/FootMath.h"
#include "vision/modules/foot/src/ModuleHandler.h"

namespace vorpa {
namespace {

using module::foot::Foot;
using module::foot::ModuleHandler;
using module::foot::Quaternion;

void SetRotation(Foot& f, const cv::Vec3d& rvec) {
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) f.trans[i * 4 + j] = float(r.at<double>(i, j));
    }
}

Quaternion RotationOf(const Foot& f) {
    cv::Mat r(3, 3, CV_32F);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.at<float>(i, j) = f.trans[i * 4 + j];
    }
    return module::foot::matToQuat(r);
}

TEST(FootSmoothingTest, RotationLeansOnThePreviousOneUnlessItTurnedFar) {
    const struct {
        double angle;  // change from the previous rotation, radians about z
        float t;       // expected weight of the previous rotation
    } cases[] = {{0.0, 0.9f}, {0.3, -1.0f}, {1.0, 0.0f}};
    for (const auto& c : cases) {
        ModuleHandler handler;
        Foot prev;
        SetRotation(prev, {0, 0, 0.2});
        Foot f;
        f.id = 4;
        SetRotation(f, {0, 0, 0.2 + c.angle});
        f.prev_rotation = RotationOf(prev);
        f.prev_rotation_valid = true;
        Foot next;
        next.id = 4;
        std::deque<std::vector<Foot>> queue{{f}, {next}};
        const Quaternion before = RotationOf(f);
        handler.smoothRotationInQueue(queue);
        const Quaternion after = RotationOf(queue[0][0]);
        if (c.t >= 0.0f) {
            const Quaternion expect = module::foot::Slerp(before, f.prev_rotation, c.t);
            EXPECT_NEAR(after.w, expect.w, 1e-4f) << c.angle;
            EXPECT_NEAR(after.z, expect.z, 1e-4f) << c.angle;
        }
        EXPECT_TRUE(queue[1][0].prev_rotation_valid);
        EXPECT_NEAR(queue[1][0].prev_rotation.z, after.z, 1e-4f);
    }
    // Beyond about 51 degrees the new rotation stands as it is.
    ModuleHandler handler;
    Foot f;
    SetRotation(f, {0, 0, 1.2});
    Foot prev;
    f.prev_rotation = RotationOf(prev);
    f.prev_rotation_valid = true;
    std::deque<std::vector<Foot>> queue{{f}};
    handler.smoothRotationInQueue(queue);
    EXPECT_NEAR(RotationOf(queue[0][0]).z, RotationOf(f).z, 1e-5f);
}

TEST(FootSmoothingTest, TranslationStaysRawUntilFiveEntries) {
    ModuleHandler handler;
    Foot f;
    f.box = cv::Rect(0, 0, 100, 100);
    for (int i = 0; i < 66; ++i) f.joints.push_back({float(i), float(i), 1});
    SetRotation(f, {0, 0, 0});
    for (int frame = 0; frame < 4; ++frame) {
        f.trans[3] = float(frame * 10);
        f.trans[11] = 100.0f + frame;
        handler.smoothXYZ(f);
        EXPECT_EQ(int(f.trans_history.size()), frame + 1);
        EXPECT_EQ(f.trans_history.back()[3], float(frame * 10));
    }
    // The fifth entry fits a line: z of the sample one along is on it, x
    // stays raw without steady flow.
    f.trans[3] = 40.0f;
    f.trans[11] = 104.0f;
    handler.smoothXYZ(f);
    ASSERT_EQ(f.trans_history.size(), 4u);
    EXPECT_EQ(f.trans_history[0][3], 10.0f);
    // The ridge fit (lambda 0.01 I) of z = 100 + t over t = 0..4, at t = 1.
    const double s0 = 5.01, s1 = 10, s2 = 30.01, b0 = 510, b1 = 1030, det = s0 * s2 - s1 * s1;
    const double c0 = (s2 * b0 - s1 * b1) / det, c1 = (s0 * b1 - s1 * b0) / det;
    EXPECT_NEAR(f.trans_history[0][11], c0 + c1, 1e-2);
}

}  // namespace
}  // namespace vorpa
