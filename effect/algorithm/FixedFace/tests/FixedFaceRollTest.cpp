// The synthetic face reports its roll with the face module's sign: the roll
// the module reads from the face's own points.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "vision/modules/face/src/HeadPoseEstimate.h"

namespace VQE {
namespace {

float moduleRoll(float roll) {
    const FixedFace face = FixedFaceSource::syntheticFace(720, 1280, 120.f, VRC::Vec2(360.f, 600.f), roll);
    std::vector<cv::Point2f> points, scratch;
    for (const VRC::Vec2& p : face.points) points.emplace_back(p.x, p.y);
    return vorpa::face::HeadPoseEstimate::getSelfRoll(points, scratch);
}

TEST(FixedFaceRoll, SyntheticRollHasTheFaceModulesSign) {
    // The standard face is not exactly upright: its own lean is taken off.
    const float lean = moduleRoll(0.f);
    for (float roll : {-60.f, -25.f, -5.f, 0.f, 5.f, 25.f, 60.f}) {
        EXPECT_FLOAT_EQ(FixedFaceSource::syntheticFace(720, 1280, 120.f, VRC::Vec2(360.f, 600.f), roll).roll, roll);
        EXPECT_NEAR(moduleRoll(roll) - lean, roll, 0.05f) << roll;
    }
}

}  // namespace
}  // namespace VQE
