#include "effect/effect_framework/action/ValueAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render_core/testing/LogCapture.h"

using namespace VQE;

namespace {

// A value action that keeps what it was handed.
class Recorder : public ValueAction {
public:
    std::vector<std::vector<float>> values;
    // Drives the action to a progress p: a first step, then the elapsed time p × duration.
    void runTo(float p) {
        reset();
        step(0);
        values.clear();
        step(p * getDuration());
    }

protected:
    void onValueUpdate(const std::vector<float>& v) override { values.push_back(v); }
};

struct KeyFrameCase {
    const char* name;
    std::function<void(Recorder&)> setup;
    float progress;
    std::vector<float> expected;
};

TEST(ValueActionTest, KeyFrameInterpolationTable) {
    const auto square = [](int, float d) { return d * d; };
    const auto twoKeys = [](Recorder& r) {
        r.setBeginValue(0, 0);
        r.setEndValue(10, 20);
    };
    const auto threeKeys = [](Recorder& r) {
        r.addKeyFrame(0.0f, 0.0f);
        r.addKeyFrame(0.5f, 100.0f);
        r.addKeyFrame(1.0f, 50.0f);
    };
    const std::vector<KeyFrameCase> cases = {
        {"a quarter of the way", twoKeys, 0.25f, {2.5f, 5}},
        {"start", twoKeys, 0.0f, {0, 0}},
        {"end", twoKeys, 1.0f, {10, 20}},
        {"past the end", twoKeys, 1.5f, {10, 20}},
        {"eased by the key frame ending the stretch",
         [&](Recorder& r) {
             r.setBeginValue(0, 0);
             r.setEndValue(10, 20, square);
         },
         0.5f, {2.5f, 5}},
        {"easing per component",
         [](Recorder& r) {
             r.setBeginValue(0, 0);
             r.setEndValue(10, 10, [](int k, float d) { return k == 0 ? d : 0.0f; });
         },
         0.5f, {5, 0}},
        {"exactly on the middle key frame", threeKeys, 0.5f, {100}},
        {"second stretch", threeKeys, 0.75f, {75}},
        {"added out of order, used in fraction order",
         [](Recorder& r) {
             r.addKeyFrame(1.0f, 4.0f, 4.0f, 4.0f, 4.0f);
             r.addKeyFrame(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
             r.addKeyFrame(0.5f, 2.0f, 2.0f, 2.0f, 2.0f);
         },
         0.25f, {1, 1, 1, 1}},
        {"before the first key frame holds its values",
         [](Recorder& r) {
             r.addKeyFrame(0.4f, 7.0f, 8.0f, 9.0f);
             r.addKeyFrame(1.0f, 0.0f, 0.0f, 0.0f);
         },
         0.2f, {7, 8, 9}},
        {"past a last key frame below the end holds the last",
         [](Recorder& r) {
             r.addKeyFrame(0.0f, 1.0f);
             r.addKeyFrame(0.6f, 3.0f);
         },
         0.8f, {3}},
        {"mismatched value counts hand on nothing",
         [](Recorder& r) {
             r.setBeginValue(1, 2);
             r.setEndValue(1, 2, 3);
         },
         0.5f, {}},
    };
    calv_test::LogCapture log;
    for (const auto& c : cases) {
        Recorder r;
        r.setDuration(1000);
        c.setup(r);
        r.runTo(c.progress);
        ASSERT_EQ(r.values.size(), 1u) << c.name;
        ASSERT_EQ(r.values[0].size(), c.expected.size()) << c.name;
        for (size_t k = 0; k < c.expected.size(); ++k) EXPECT_NEAR(r.values[0][k], c.expected[k], 1e-4) << c.name;
    }
    EXPECT_TRUE(log.contains("ValueKeyFrame: Error !!!, key frame value num 2 != 3"));
}

TEST(ValueActionTest, WithoutKeyFramesNothingIsHandedOn) {
    Recorder r;
    r.setDuration(100);
    r.step(0);
    r.step(50);
    r.step(100);
    EXPECT_TRUE(r.values.empty());
    EXPECT_TRUE(r.isDone());
}

TEST(ValueActionTest, StepsOverTheDurationTrace) {
    Recorder r;
    r.setDuration(400);
    r.setBeginValue(0);
    r.setEndValue(8);
    for (float dt : {16.0f, 100.0f, 100.0f, 100.0f, 100.0f}) r.step(dt);
    ASSERT_EQ(r.values.size(), 5u);
    const std::vector<float> expected = {0, 2, 4, 6, 8};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(r.values[i][0], expected[i]) << i;
    EXPECT_TRUE(r.isDone());
}

TEST(ValueActionTest, KeyFrameAccessorsAndDirectInterpolation) {
    ValueKeyFrame from(0.2f, 1.0f, 2.0f, 3.0f);
    ValueKeyFrame to(0.6f, 5.0f, 6.0f, 7.0f);
    EXPECT_EQ(from.getValueNum(), 3);
    EXPECT_FLOAT_EQ(from.getFraction(), 0.2f);
    EXPECT_FALSE(from.getFractionInterpolator());
    to.setFractionInterpolator([](int, float) { return 0.5f; });
    EXPECT_TRUE(to.getFractionInterpolator());
    EXPECT_EQ(ValueKeyFrame::getInterpolateValues(0.4f, from, to, nullptr), (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(ValueKeyFrame::getInterpolateValues(0.3f, from, to, to.getFractionInterpolator()),
              (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(ValueKeyFrame::getInterpolateValues(0.1f, from, to, nullptr), from.getValues());
    EXPECT_EQ(ValueKeyFrame::getInterpolateValues(0.9f, from, to, nullptr), to.getValues());
}

}  // namespace
