#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vision/modules/joints/src/TraceGenerator.h"

namespace vorpa {
namespace joints {
namespace {

// Frame f of a point moving steadily: (10 f, 5 f + 100).
cv::Point at(int f) { return {10 * f, 5 * f + 100}; }

TEST(TraceGeneratorTest, TimedQueueKeepsTimeOrderAndCapacity) {
    TimedQueue<cv::Point> q(3);
    q.push({1, 1}, 0.f, 1);
    q.push({2, 2}, -2.f, 1);
    q.push({3, 3}, 0.f, 0);  // equal time: after the earlier arrival
    ASSERT_EQ(3u, q.size());
    EXPECT_EQ(2, q.items()[0].point.x);
    EXPECT_EQ(1, q.items()[1].point.x);
    EXPECT_EQ(3, q.items()[2].point.x);
    q.push({4, 4}, 1.f, 1);
    ASSERT_EQ(3u, q.size());  // the oldest dropped
    EXPECT_EQ(1, q.items()[0].point.x);
    q.updateTime(2.f);
    EXPECT_EQ(-1.f, q.items()[2].time);
}

TEST(TraceGeneratorTest, DelayOneReportsThisFrameOnlyWhenSeen) {
    TraceGenerator g;
    for (int f = 1; f <= 4; ++f) {
        cv::Point p = at(f);
        int valid = f == 3 ? 0 : 1;
        ASSERT_EQ(0, g.generatePoint(1, p, valid));
        EXPECT_EQ(f == 3 ? 0 : 1, valid) << f;
        if (valid) {
            EXPECT_EQ(at(f), p);
        }
    }
}

TEST(TraceGeneratorTest, AMissedFrameIsFilledFromTheFitAndReportedLate) {
    TraceGenerator g;
    cv::Point reported;
    int valid = 0;
    for (int f = 1; f <= 9; ++f) {
        reported = f == 7 ? cv::Point(0, 0) : at(f);
        valid = f == 7 ? 0 : 1;
        ASSERT_EQ(0, g.generatePoint(3, reported, valid));
        if (f == 8) {
            // Frame 6's entry, two frames back, is a detection.
            EXPECT_EQ(1, valid);
            EXPECT_EQ(at(6), reported);
        }
    }
    // At frame 9 the delay reaches frame 7, filled at frame 8 from the fit
    // over frames 3 to 6 and 8.
    EXPECT_EQ(1, valid);
    EXPECT_NEAR(at(7).x, reported.x, 1);
    EXPECT_NEAR(at(7).y, reported.y, 1);
}

TEST(TraceGeneratorTest, TooFewDetectionsFillNothing) {
    TraceGenerator g;
    cv::Point p = at(1);
    int valid = 1;
    ASSERT_EQ(0, g.generatePoint(2, p, valid));
    p = {0, 0};
    valid = 0;
    ASSERT_EQ(0, g.generatePoint(2, p, valid));
    p = at(3);
    valid = 1;
    ASSERT_EQ(0, g.generatePoint(2, p, valid));
    EXPECT_EQ(0, valid);  // frame 2 stays missed
}

TEST(TraceGeneratorTest, NegativeCoordinatesAreAMissAndLongDelaysReportNothing) {
    TraceGenerator g;
    cv::Point p(-5, 10);
    int valid = 1;
    ASSERT_EQ(0, g.generatePoint(1, p, valid));
    EXPECT_EQ(0, valid);
    for (int f = 0; f < 30; ++f) {
        cv::Point q = at(f);
        int v = 1;
        ASSERT_EQ(0, g.generatePoint(21, q, v));
        EXPECT_EQ(0, v);
        EXPECT_EQ(cv::Point(-1, -1), q);
    }
    std::vector<cv::Point> pts;
    std::vector<int> ok;
    ASSERT_EQ(0, g.generateTrace(22, pts, ok));
    EXPECT_EQ(22u, pts.size());
    EXPECT_EQ(0, ok[1]);  // padding before the 20 entries
    EXPECT_EQ(1, ok[2]);
}

TEST(TraceGeneratorTest, EstimatorNeedsFiveSamplesAndRespectsItsMargins) {
    TraceEstimator e;
    for (int f = 0; f < 4; ++f) ASSERT_EQ(0, e.observe(at(f), 1.f));
    EXPECT_EQ(-1, e.updateParams());
    ASSERT_EQ(0, e.observe(at(4), 1.f));
    ASSERT_EQ(0, e.updateParams());
    std::vector<cv::Point> pts;
    std::vector<int> ok;
    // Samples at times -4 .. 0; margins of 10 either side.
    ASSERT_EQ(0, e.estimate({0.f, -2.f, -14.f, -14.5f, 10.f, 10.5f}, pts, ok));
    EXPECT_NEAR(at(4).x, pts[0].x, 1);
    EXPECT_NEAR(at(2).y, pts[1].y, 1);
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0, 1, 0}), ok);
}

TEST(TraceGeneratorTest, FestivalDropsBothWristsOnlyWhenBothHangLow) {
    auto joints = [](int leftY) {
        return std::vector<vision::ZVJoint>{{300, 400, 40, 4}, {200, leftY, 40, 7}, {250, 100, 40, 0}, {250, 160, 40, 1}};
    };
    std::vector<vision::ZVJoint> low = joints(350);
    EXPECT_EQ(0, FestivalPostProcess(kClockwiseRotate_0, 720, 1280, low));
    ASSERT_EQ(2u, low.size());
    EXPECT_EQ(0, low[0].type);
    std::vector<vision::ZVJoint> raised = joints(250);
    FestivalPostProcess(kClockwiseRotate_0, 720, 1280, raised);
    EXPECT_EQ(4u, raised.size());
    // Turned a half: heights are measured from the other edge.
    std::vector<vision::ZVJoint> turned = {{0, 1280 - 400, 40, 4}, {0, 1280 - 350, 40, 7}, {0, 1280 - 100, 40, 0}};
    FestivalPostProcess(kClockwiseRotate_180, 720, 1280, turned);
    EXPECT_EQ(1u, turned.size());
}

}  // namespace
}  // namespace joints
}  // namespace vorpa
