#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "vision/modules/faceattr/src/AttrSmoothers.h"

namespace vorpa {
namespace attr {
namespace {

int64_t g_fakeNow = 0;
int64_t FakeClock() { return g_fakeNow; }

class FakeClockScope {
public:
    FakeClockScope() { SetClockForTesting(&FakeClock); }
    ~FakeClockScope() { SetClockForTesting(nullptr); }
};

// Ten samples with pose magnitudes 0 ... 9 (all in the yaw), value = magnitude.
AttrStack TenByMagnitude() {
    AttrStack s(10);
    for (int i = 9; i >= 0; --i) s.Update(static_cast<float>(i), 0.f, static_cast<float>(i), 0.f, 0);
    return s;
}

TEST(AttrStackTest, KeepsTheMostFrontalSamples) {
    struct Case {
        float pitch, yaw, roll;
        float value;
        bool replaces;
    };
    const Case cases[] = {
        {0.f, 9.f, 0.f, 100.f, true},       // equal magnitude overwrites the last sample
        {3.f, -3.f, 3.f, 100.f, true},      // magnitude from all three angles
        {0.f, 9.5f, 0.f, 100.f, false},     // less frontal than every stored one: dropped
        {0.f, -0.5f, 0.f, 100.f, true},     // more frontal: lands first
    };
    for (const Case& c : cases) {
        AttrStack s = TenByMagnitude();
        s.Update(c.value, c.pitch, c.yaw, c.roll, 0);
        ASSERT_EQ(s.samples().size(), 10u);
        bool found = false;
        for (const AttrMeta& m : s.samples()) found = found || m.value == 100.f;
        EXPECT_EQ(found, c.replaces) << c.pitch << " " << c.yaw << " " << c.roll;
        // The old magnitude-9 sample is gone exactly when the new one was kept.
        bool nineLeft = false;
        for (const AttrMeta& m : s.samples()) nineLeft = nineLeft || m.value == 9.f;
        EXPECT_EQ(nineLeft, !c.replaces);
        for (size_t i = 1; i < s.samples().size(); ++i)
            EXPECT_LE(s.samples()[i - 1].poseMagnitude(), s.samples()[i].poseMagnitude());
    }
}

TEST(AttrStackTest, StopTestsNeedNineSamples) {
    AttrStack s;
    for (int i = 0; i < 8; ++i) s.Update(1.f, 0.f, 0.f, 0.f, i);
    EXPECT_FALSE(s.CheckStopCaculateByProb());
    EXPECT_FALSE(s.CheckStopCaculateByPose());
    s.Update(1.f, 0.f, 0.f, 0.f, 8);
    EXPECT_TRUE(s.CheckStopCaculateByProb());
    EXPECT_TRUE(s.CheckStopCaculateByPose());

    struct Case {
        float value, yaw;
        bool prob, pose;
    };
    const Case cases[] = {
        {0.99f, 29.f, false, true},   // mean must exceed 0.99
        {0.995f, 30.f, true, false},  // mean pose must stay below 30
        {1.f, 10.f, true, true},
    };
    for (const Case& c : cases) {
        AttrStack t;
        for (int i = 0; i < 9; ++i) t.Update(c.value, 0.f, c.yaw, 0.f, i);
        EXPECT_EQ(t.CheckStopCaculateByProb(), c.prob) << c.value;
        EXPECT_EQ(t.CheckStopCaculateByPose(), c.pose) << c.yaw;
    }
}

TEST(AttrStackTest, PoseWeightedMean) {
    struct Case {
        std::vector<AttrMeta> samples;
        float expected;
    };
    const Case cases[] = {
        {{{40.f, 0.f, 0.f, 0.f}, {20.f, 0.f, 10.f, 0.f}}, (40.f + 2.f) / 1.1f},
        // Below magnitude 1 weighs like magnitude 1.
        {{{40.f, 0.f, 0.2f, 0.f}, {20.f, 0.f, 1.f, 0.f}}, 30.f},
        {{{7.f, 5.f, 5.f, 5.f}}, 7.f},
    };
    for (const Case& c : cases) {
        AttrStack s;
        for (const AttrMeta& m : c.samples) s.Update(m.value, m.pitch, m.yaw, m.roll, 0);
        EXPECT_NEAR(s.GetWeightAvg(), c.expected, 1e-4f);
    }
    EXPECT_NEAR((40.f + 2.f) / 1.1f, 38.1818f, 1e-3f);
}

TEST(SmoothTest, WindowMeanAndMostCommon) {
    struct Case {
        std::vector<float> values;
        int mostCommon;
        float mean, count;
    };
    const Case cases[] = {
        {{2.f, 3.f, 3.f, 2.f}, 2, 2.5f, 4.f},          // tie: the smallest wins
        {{5.9f, 5.1f, 4.f}, 5, 5.f, 3.f},              // truncated before counting
        {{-1.5f, -1.2f, 0.f}, -1, -0.9f, 3.f},         // truncation toward zero
        {{}, 0, 0.f, 0.f},
        // Twelve values: the first two leave the window.
        {{9.f, 9.f, 1.f, 1.f, 1.f, 2.f, 2.f, 2.f, 3.f, 3.f, 3.f, 4.f}, 1, 2.2f, 10.f},
    };
    for (const Case& c : cases) {
        Smooth s;
        for (float v : c.values) s.update(v, 0.f, 0.f, 0.f, 0);
        EXPECT_EQ(s.GetMostCommon(), c.mostCommon);
        const auto avg = s.GetAvg();
        EXPECT_NEAR(avg.first, c.mean, 1e-5f);
        EXPECT_EQ(avg.second, c.count);
    }
}

TEST(ShrinkSmootherTest, DropsStaleEntriesOnlyAboveTen) {
    FakeClockScope clock;
    struct Case {
        int entries;
        int fresh;  // the last `fresh` entries are used 5 s before the shrink
        size_t left;
    };
    const Case cases[] = {
        {10, 0, 10},  // never shrunk at ten, however old
        {11, 0, 0},
        {11, 3, 3},
        {12, 12, 12},
    };
    for (const Case& c : cases) {
        std::map<int, Smooth> smooths;
        std::map<int, AttrStack> stacks;
        for (int id = 0; id < c.entries; ++id) {
            g_fakeNow = id >= c.entries - c.fresh ? 100'000'000 - 5'000'000 : 0;
            smooths[id].update(1.f, 0.f, 0.f, 0.f, 0);
            stacks[id] = AttrStack(10);
        }
        g_fakeNow = 100'000'000;
        ShrinkSmoother(smooths);
        ShrinkSmoother(stacks);
        EXPECT_EQ(smooths.size(), c.left) << c.entries << "/" << c.fresh;
        EXPECT_EQ(stacks.size(), c.left) << c.entries << "/" << c.fresh;
    }
    // Exactly 10 s is not stale.
    std::map<int, Smooth> edge;
    g_fakeNow = 0;
    for (int id = 0; id < 11; ++id) edge[id].update(1.f, 0.f, 0.f, 0.f, 0);
    g_fakeNow = 10'000'000;
    ShrinkSmoother(edge);
    EXPECT_EQ(edge.size(), 11u);
}

}  // namespace
}  // namespace attr
}  // namespace vorpa
