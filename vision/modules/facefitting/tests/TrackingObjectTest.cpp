#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "vision/core/LandmarkFilters.h"
#include "vision/modules/facefitting/src/TrackingObject.h"

namespace vorpa {
namespace fitting {
namespace {

static_assert(!std::is_copy_constructible<TrackingObject>::value, "the object owns its contour smoother");
static_assert(std::is_nothrow_move_constructible<TrackingObject>::value, "objects move between containers");

TEST(TrackingRecords, ObjectStartsAtTheStartPose) {
    TrackingObject object;
    const double start[6] = {0, 0, 0, 0, 0, 50};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(object.m_pose[i], start[i]);
    EXPECT_EQ(cv::norm(object.m_mvp, cv::Mat::eye(4, 4, CV_32F), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(object.m_model, cv::Mat::eye(4, 4, CV_32F), cv::NORM_INF), 0.0);
    EXPECT_EQ(object.m_mvp.type(), CV_32F);
    EXPECT_EQ(object.m_lastEulerAngles, cv::Vec3f(0, 0, 0));
    EXPECT_TRUE(object.m_paramHistory.empty());
    EXPECT_EQ(object.m_contourFilter, nullptr);
    EXPECT_FALSE(object.isValid());
    object.m_coeffs = cv::Mat::ones(1, 3, CV_32F);
    EXPECT_TRUE(object.isValid());
}

TEST(TrackingRecords, MovingAnObjectMovesItsContourSmoother) {
    TrackingObject object;
    object.m_contourFilter = std::make_unique<AvgFilterTracking>();
    AvgFilterTracking* filter = object.m_contourFilter.get();
    TrackingObject moved(std::move(object));
    EXPECT_EQ(moved.m_contourFilter.get(), filter);
    TrackingObject assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.m_contourFilter.get(), filter);
}

TEST(TrackingRecords, InputAvailability) {
    const float points[212] = {};
    struct Case {
        TrackingInput input;
        bool available;
    };
    const Case cases[] = {
        {{0, points, 100, 100}, true},   {{7, points, 1280, 720}, true}, {{-1, points, 1280, 720}, false},
        {{0, nullptr, 1280, 720}, false}, {{0, points, 99, 720}, false}, {{0, points, 1280, 99}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isTrackingInputAvailable(&c.input), c.available);
    EXPECT_FALSE(isTrackingInputAvailable(nullptr));
}

}  // namespace
}  // namespace fitting
}  // namespace vorpa
