#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "vision/modules/ar_scan/src/common/FileIO.h"
#include "vision/modules/ar_scan/src/common/HomographyFunction.h"
#include "vision/modules/ar_scan/src/common/MsTimer.h"

namespace vorpa {
namespace {

using arscan_common::FileIO;
using arscan_common::HomographyFunction;
using arscan_common::MsTimer;

using Quad = std::vector<cv::Point2f>;

TEST(ArScanShapeChecks, ConvexQuadrilateralsPassInEitherWinding) {
    struct Case {
        const char* name;
        Quad q;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true},
        {"square, other winding", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"bow-tie", {{0, 0}, {10, 10}, {0, 10}, {10, 0}}, false},
        {"dart (one reflex corner)", {{0, 0}, {10, 0}, {3, 3}, {0, 10}}, false},
        {"three points in a line", {{0, 0}, {5, 0}, {10, 0}, {5, 5}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HomographyFunction::checkRectShape(c.q), c.ok) << c.name;
}

TEST(ArScanShapeChecks, SharpCornersFailTheMinimumAngle) {
    EXPECT_TRUE(HomographyFunction::checkRectSharpCorner({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 40));
    // A corner of 35 degrees at p0.
    const double a = 35.0 * M_PI / 180.0;
    const Quad sharp = {{0, 0}, {float(20 * std::cos(a)), float(20 * std::sin(a))}, {20, 12}, {20, 0}};
    EXPECT_NEAR(HomographyFunction::getAngle(sharp[0], sharp[3], sharp[1]), 35.0, 1e-4);
    EXPECT_FALSE(HomographyFunction::checkRectSharpCorner(sharp, 40));
    EXPECT_TRUE(HomographyFunction::checkRectSharpCorner(sharp, 30));
}

TEST(ArScanShapeChecks, ZeroLengthSidesFailAndWrongCountsRaise) {
    EXPECT_TRUE(std::isnan(HomographyFunction::getAngle({1, 1}, {1, 1}, {5, 5})));
    EXPECT_FALSE(HomographyFunction::checkRectSharpCorner({{0, 0}, {0, 0}, {10, 10}, {10, 0}}, 0));
    EXPECT_NEAR(HomographyFunction::getAngle({0, 0}, {1, 0}, {-1, 0}), 180.0, 1e-9);
    for (const Quad& q : {Quad{{0, 0}, {1, 1}, {2, 0}}, Quad{}}) {
        try {
            HomographyFunction::checkRectShape(q);
            FAIL();
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code, -215);
            EXPECT_NE(std::string(e.what()).find("rect_pts.size() == 4"), std::string::npos);
        }
        EXPECT_THROW(HomographyFunction::checkRectSharpCorner(q, 40), cv::Exception);
    }
}

TEST(ArScanTimer, StopReadsWithoutAccumulatingAndPauseAccumulates) {
    MsTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const float first = timer.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const float second = timer.Stop();
    EXPECT_GT(first, 1.5f);
    EXPECT_GT(second, first);
    EXPECT_EQ(timer.Accumulated(), 0.f);

    timer.Pause();
    const float paused = timer.Accumulated();
    EXPECT_GE(paused, second);
    timer.StartFromPause();
    EXPECT_GE(timer.Stop(), paused);
    timer.Restart();
    EXPECT_EQ(timer.Accumulated(), 0.f);
    EXPECT_LT(timer.Stop(), paused);
}

TEST(ArScanSplitString, EveryDelimiterEndsAField) {
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"", {""}},
        {"poster,cup", {"poster", "cup"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"plain", {"plain"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FileIO::SplitString(c.text, ','), c.fields) << c.text;
}

}  // namespace
}  // namespace vorpa
