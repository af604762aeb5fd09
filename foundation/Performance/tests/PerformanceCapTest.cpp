#include "foundation/Performance/PerformanceCap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Time/FSystemTime.h"
#include "foundation/log/LELogSystem.h"

using namespace LustrinEngine;

namespace {

int64_t g_nowUs = 0;
bool fakeWall(int64_t* s, int64_t* us) {
    *s = g_nowUs / 1000000;
    *us = g_nowUs % 1000000;
    return true;
}

// Injects the wall clock and collects the "Performance" lines' messages.
class PerformanceCapTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSystemTime::Clock c;
        c.wallClock = &fakeWall;
        FSystemTime::setClock(c);
        g_nowUs = 1700000000000000LL;
        log = LELogSystem::instance();
        log->WaitForDelivery();
        saved = log->GetPrintFunc();
        log->SetLogSync(true);
        log->SetPrintFunc([this](const char* line, bool) {
            const std::string s(line);
            const std::string marker = "## [Performance]";
            auto pos = s.find(marker);
            if (pos != std::string::npos) lines.push_back(s.substr(pos + marker.size()));
        });
    }
    void TearDown() override {
        log->SetPrintFunc(saved);
        log->SetLogSync(false);
        FSystemTime::resetClock();
    }
    void advanceMs(int ms) { g_nowUs += static_cast<int64_t>(ms) * 1000; }
    // One frame with points at the given offsets (ms from the frame start).
    void frame(StatisticsFrameCost* r, const std::vector<std::pair<std::string, int>>& points) {
        r->beginRecord();
        int at = 0;
        for (const auto& p : points) {
            advanceMs(p.second - at);
            at = p.second;
            r->trigStatisticsPoint(p.first);
        }
        r->endRecord();
        advanceMs(10);
    }

    LELogSystem* log = nullptr;
    LELogSystem::PrintFunc saved;
    std::vector<std::string> lines;
    PerformanceCap cap;
};

}  // namespace

TEST_F(PerformanceCapTest, DisabledRecorderIgnoresEverything) {
    auto* r = cap.getStatisticsFrameCost(PET_RENDER_THREAD);
    r->beginRecord();
    EXPECT_FALSE(r->trigStatisticsPoint("a"));
    r->endRecord();
    r->printLog();
    EXPECT_EQ(r->frameCount(), 0u);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(cap.getStatisticsFrameCost(4), nullptr);
    EXPECT_EQ(cap.getStatisticsFrameCost(-1), nullptr);
}

TEST_F(PerformanceCapTest, RenderThreadAveragesSegmentsOverFrames) {
    auto* r = cap.getStatisticsFrameCost(PET_RENDER_THREAD);
    r->setEnabled(true);
    frame(r, {{"detect", 3}, {"render", 5}});
    frame(r, {{"detect", 3}, {"render", 5}});
    EXPECT_TRUE(lines.empty());  // no tag change: nothing printed yet
    r->printLog();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Frame Cost (Render Thread):: frame count = 2",
                         "Frame Cost (Render Thread):: fps = 200.000000",
                         "Frame Cost (Render Thread):: all = 5.000000 ms",
                         "Frame Cost (Render Thread):: point0 detect time = 3.000000 ms",
                         "Frame Cost (Render Thread):: point1 render time = 2.000000 ms",
                     }));
    lines.clear();

    // A third frame whose first point carries another tag: mismatch, then print and reset.
    r->beginRecord();
    advanceMs(4);
    EXPECT_FALSE(r->trigStatisticsPoint("blur"));
    EXPECT_TRUE(r->tagMismatch());
    r->endRecord();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Frame Cost (Render Thread):: point0 tag = detect, current frame tag = blur");
    EXPECT_EQ(lines[1], "Frame Cost (Render Thread):: Render chain has Changed ========== \n \n ");
    EXPECT_EQ(lines[2], "Frame Cost (Render Thread):: frame count = 3");
    EXPECT_EQ(lines.back(), "Frame Cost (Render Thread):: reset !!! \n \n");
    EXPECT_EQ(r->frameCount(), 0u);
    EXPECT_TRUE(r->pointNames().empty());
    EXPECT_TRUE(r->isEnabled());
}

TEST_F(PerformanceCapTest, PointsOutsideARecordingAreRefused) {
    auto* r = cap.getStatisticsFrameCost(PET_ALGORITHM_THREAD);
    r->setEnabled(true);
    EXPECT_FALSE(r->trigStatisticsPoint("a"));  // no frame begun
    r->beginRecord();
    EXPECT_TRUE(r->trigStatisticsPoint("a"));
    r->endRecord();
    EXPECT_FALSE(r->trigStatisticsPoint("a"));  // after the end
    r->printLog();
    EXPECT_EQ(lines.front(), "Frame Cost (Algorithm Thread):: all = 0.000000 ms");
}

TEST_F(PerformanceCapTest, EffectSwitchPrintsAndResetsEveryTime) {
    auto* r = cap.getStatisticsFrameCost(PET_EFFECT_SWITCH);
    r->setEnabled(true);
    frame(r, {{"load", 40}, {"build", 46}});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Effect Switch: all = 46.000000 ms",
                         "Effect Switch: point0 load time = 40.000000 ms",
                         "Effect Switch: point1 build time = 6.000000 ms",
                         "Effect Switch: reset !!! \n \n",
                     }));
    EXPECT_EQ(r->frameCount(), 0u);
}

TEST_F(PerformanceCapTest, FirstFrameNumbersTagsPrintsOnceThenTurnsOff) {
    auto* r = cap.getStatisticsFrameCost(PET_FIRST_FRAME);
    r->setEnabled(true);
    r->beginRecord();
    advanceMs(7);
    EXPECT_TRUE(r->trigStatisticsPoint("decode"));
    advanceMs(5);
    EXPECT_TRUE(r->trigStatisticsPoint("draw"));
    EXPECT_FALSE(r->trigStatisticsPoint(PET_FIRST_FRAME_END));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "First Frame:: all = 12.000000 ms",
                         "First Frame:: point0 decode1 time = 7.000000 ms",
                         "First Frame:: point1 draw1 time = 5.000000 ms",
                     }));
    EXPECT_FALSE(r->isEnabled());
    lines.clear();
    r->endRecord();
    frame(r, {{"x", 1}});
    EXPECT_TRUE(lines.empty());
}

TEST_F(PerformanceCapTest, SwitchTable) {
    auto* e = cap.getEvaluateInstance();
    for (int mode = 1; mode <= 5; ++mode) EXPECT_TRUE(e->getSwitchStatus(mode));
    EXPECT_TRUE(e->getSwitchStatus(9));
    e->setSwitchStatus(3, false);
    e->setSwitchStatus(9, false);
    EXPECT_FALSE(e->getSwitchStatus(3));
    EXPECT_FALSE(e->getSwitchStatus(9));
}
