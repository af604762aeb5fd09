#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/LandmarkFilters.h"
#include "vision/modules/face/src/AlignAlgo.h"
#include "vision/modules/face/src/FaceSmoothHelper.h"
#include "vision/modules/face/src/PredictorContainer.h"

namespace vorpa {
namespace face2 {
namespace {

Helper::Points Face(float dx, int n = 280) {
    Helper::Points p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(200 + 60 * std::cos(i * 0.1f) + dx + (i % 3) * 0.3f, 240 + 70 * std::sin(i * 0.13f));
    return p;
}

Helper::Points Slice(const Helper::Points& p, int first, int count) {
    return Helper::Points(p.begin() + first, p.begin() + first + count);
}

void ExpectSame(const Helper::Points& got, const Helper::Points& want, int first) {
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(got[first + i].x, want[i].x) << first + i;
        EXPECT_FLOAT_EQ(got[first + i].y, want[i].y) << first + i;
    }
}

TEST(FaceSmoothHelperTest, InnerFilterAdvancesTwiceOnTheExtraPath) {
    PredictorContainer c(120);
    align::AlignAlgo stage(&c, 120);
    const Helper::Points first = Face(0), moved = Face(1.5f);
    Helper::Points cl, il, el, co, io, eo;
    Helper::ExtraInfoSmoothInit(stage, 480, 640, first, cl, il, el, 3, 3, 3);
    Helper::Points landmarks = moved;
    Helper::ExtraInfoSmoothOutput(stage, landmarks, cl, il, el, co, io, eo, false);

    AvgFilterTracking inner, contour;
    inner.setAlpha(0.2f);
    contour.setAlpha(0.2f);
    inner.init(Slice(first, 33, 73), 0, 73, 480, 640, 3, 73);
    contour.init(Slice(first, 0, 33), 0, 33, 480, 640, 3, 33);
    Helper::Points once, twice, c1;
    inner.GetCurrentPostition(Slice(moved, 33, 73), once);
    inner.GetCurrentPostition(Slice(moved, 33, 73), twice);
    contour.GetCurrentPostition(Slice(moved, 0, 33), c1);
    ExpectSame(landmarks, twice, 33);
    ExpectSame(landmarks, c1, 0);
    ExpectSame(landmarks, Slice(moved, 240, 40), 240);  // irises untouched

    // The base path advances it once.
    align::AlignAlgo base(&c, 120);
    Helper::BaseInfoSmoothInit(base, 480, 640, first, 3, 3);
    Helper::Points l2 = moved;
    Helper::BaseInfoSmoothOutput(base, l2, cl, il, co, io);
    ExpectSame(l2, once, 33);
}

TEST(FaceSmoothHelperTest, StrengthBelowOnePassesPointsThrough) {
    PredictorContainer c(120);
    align::AlignAlgo stage(&c, 120);
    Helper::Points cl, il, el, co, io, eo, irl, iro;
    Helper::ExtraInfoSmoothInit(stage, 480, 640, Face(0), cl, il, el, 0.9f, 0.5f, 0.99f);
    Helper::IrisInfoSmoothInit(stage, 480, 640, Face(0), irl, 0.7f);
    for (bool affine : {false, true}) {
        Helper::Points landmarks = Face(2.0f);
        Helper::ExtraInfoSmoothOutput(stage, landmarks, cl, il, el, co, io, eo, affine);
        Helper::IrisInfoSmoothOutput(stage, landmarks, irl, iro);
        const Helper::Points want = Face(2.0f);
        for (int i = 0; i < 280; i += 3) {
            EXPECT_NEAR(landmarks[i].x, want[i].x, 1e-3f) << affine << " " << i;
            EXPECT_NEAR(landmarks[i].y, want[i].y, 1e-3f) << affine << " " << i;
        }
    }
    std::vector<float> pose = {5, 6, 7};
    Helper::EularInfoSmoothInit(stage, pose, true);
    EXPECT_EQ(pose, (std::vector<float>{0, 0, 0}));
}

}  // namespace
}  // namespace face2
}  // namespace vorpa
