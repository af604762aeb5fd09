// How far the emplace pass enlarges the mouth: the opening ratio and the
// scale rules of each trigger sub-type, without drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "effect/Features/BigMouth/BigMouthEmplaceFilter.h"
#include "effect/Features/BigMouth/FTTriggerStatusV2.h"
#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmSmoother.h"

namespace VQE {
namespace {

// One face (or `count`) whose outer lip is 10 px high and inner lip `inner`
// px open, with the given action bits.
std::unique_ptr<algorithm_result_face_st> mouthFaces(float inner, uint32_t action, int count = 1) {
    auto faces = std::make_unique<algorithm_result_face_st>();
    faces->face_info.face_count = count;
    for (int f = 0; f < count; ++f) {
        AIFaceInfoBase& face = faces->face_info.base_infos[f];
        face.points_array[87] = {100.f, 200.f};
        face.points_array[93] = {100.f, 210.f};
        face.points_array[98] = {100.f, 203.f};
        face.points_array[102] = {100.f, 203.f + inner};
        face.action = action;
    }
    return faces;
}

struct Config {
    bool trigger = true;
    int subType = 1;
    float intensity = 1.f;
    bool defaultInvisible = false;
    int triggerType = 0;
};

std::unique_ptr<BigMouthEmplaceFilter> makeFilter(const Config& s) {
    auto filter = std::make_unique<BigMouthEmplaceFilter>();
    auto* config = new vqe_filter_big_mouth_st();
    config->triggerSubType = s.subType;
    config->intensity = s.intensity;
    config->defaultInvisible = s.defaultInvisible;
    if (s.trigger) {
        // No animation values: the animation value reads 1.
        config->trigger = std::make_unique<vqe_ft_trigger_st>();
        config->trigger->actionMask = s.triggerType;
    }
    filter->setParam(config);
    filter->prepareTrigger();
    return filter;
}

TEST(BigMouthEmplaceScaleTest, MouthOpenRatio) {
    struct Case {
        const char* name;
        float inner;
        float expected;
    } cases[] = {
        {"closed clamps to 0.3", 0.f, 0.f},  {"below 0.3", 2.f, 0.f},     {"half open", 5.f, 0.4f},
        {"at 0.8", 8.f, 1.f},                {"wider clamps to 0.8", 20.f, 1.f},
    };
    for (const Case& c : cases) {
        auto filter = makeFilter(Config{false});
        EXPECT_NEAR(filter->mouthOpenRatio(*mouthFaces(c.inner, 0)), c.expected, 1e-5f) << c.name;
    }
    // All four points in one place: 0 / 0 reads as closed.
    auto faces = mouthFaces(0.f, 0);
    for (int i : {87, 93, 98, 102}) faces->face_info.base_infos[0].points_array[i] = {5.f, 5.f};
    EXPECT_FLOAT_EQ(makeFilter(Config{false})->mouthOpenRatio(*faces), 0.f);
    // A point that is not a number does the same.
    faces->face_info.base_infos[0].points_array[98].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(makeFilter(Config{false})->mouthOpenRatio(*faces), 0.f);
}

TEST(BigMouthEmplaceScaleTest, ScaleTable) {
    struct Case {
        const char* name;
        Config setup;
        float inner;
        uint32_t action;
        float expected;
    } cases[] = {
        {"no trigger: fixed whatever the intensity", {false, 1, 0.5f}, 5.f, 0, 3.5f},
        {"empty animation: 3.5 x intensity", {true, 1, 0.8f}, 5.f, 0, 2.8f},
        {"empty animation, default invisible: in place", {true, 1, 0.8f, true}, 5.f, 0, 1.8f},
        {"sub-type 4, closed", {true, 4, 1.f}, 0.f, 0, 1.8f},
        {"sub-type 4, wide open", {true, 4, 1.f}, 8.f, 0, 3.5f},
        {"sub-type 4, half open", {true, 4, 1.f}, 5.f, 0, 1.8f + 1.7f * std::sin(0.4f * 1.5707963f)},
        {"sub-type 2 adds r x intensity", {true, 2, 0.5f}, 5.f, 0, 1.75f + 0.4f * 0.5f},
        {"sub-type 3 with its action adds r x intensity", {true, 3, 1.f, false, 4}, 6.f, 4, 3.5f + 0.6f},
    };
    for (const Case& c : cases) {
        auto filter = makeFilter(c.setup);
        auto faces = mouthFaces(c.inner, c.action);
        filter->handleAnimationRatio(faces.get(), dynamic_cast<vqe_filter_big_mouth_st*>(filter->getParam()));
        EXPECT_NEAR(filter->getEmplaceScale(), c.expected, 1e-5f) << c.name;
    }
    // Without a face the scale falls back to the fixed one.
    auto filter = makeFilter(Config{});
    auto none = mouthFaces(5.f, 0, 0);
    filter->handleAnimationRatio(none.get(), dynamic_cast<vqe_filter_big_mouth_st*>(filter->getParam()));
    EXPECT_FLOAT_EQ(filter->getEmplaceScale(), 3.5f);
}

TEST(BigMouthEmplaceScaleTest, SubTypeThreeClosedMouthClearsActionAndHoldsTrigger) {
    Config s;
    s.subType = 3;
    s.triggerType = 4;
    auto filter = makeFilter(s);
    auto faces = mouthFaces(2.f, 4, 2);  // r below 0.3, the trigger's action present
    auto* config = dynamic_cast<vqe_filter_big_mouth_st*>(filter->getParam());
    filter->handleAnimationRatio(faces.get(), config);
    // Later readers of the frame's faces see the cleared bits; the second
    // face is not touched.
    EXPECT_EQ(faces->face_info.base_infos[0].action, 0u);
    EXPECT_EQ(faces->face_info.base_infos[1].action, 4u);
    ASSERT_TRUE(filter->getTriggerStatus());
    EXPECT_EQ(filter->getTriggerStatus()->getStatus(), FT_TRIGGER_IDLE);

    // Opened wide with the action: the trigger fires.
    auto open = mouthFaces(8.f, 4);
    filter->handleAnimationRatio(open.get(), config);
    EXPECT_EQ(open->face_info.base_infos[0].action, 4u);
    EXPECT_NE(filter->getTriggerStatus()->getStatus(), FT_TRIGGER_IDLE);
    // Another action than the trigger's is cleared too.
    auto other = mouthFaces(8.f, 5);
    filter->handleAnimationRatio(other.get(), config);
    EXPECT_EQ(other->face_info.base_infos[0].action, 0u);
}

TEST(BigMouthEmplaceScaleTest, TriggerAndSmootherOnlyWithTrigger) {
    EXPECT_FALSE(makeFilter(Config{false})->getTriggerStatus());
    EXPECT_FALSE(makeFilter(Config{false})->getSmoother());
    auto filter = makeFilter(Config{});
    EXPECT_TRUE(filter->getTriggerStatus());
    ASSERT_TRUE(filter->getSmoother());
    EXPECT_EQ(filter->getSmoother()->getSmoothCnt(), 8);
    // Deactivation rewinds the trigger.
    filter->getTriggerStatus()->setStatus(FT_TRIGGER_ACTIVE);
    filter->active(false);
    EXPECT_EQ(filter->getTriggerStatus()->getStatus(), FT_TRIGGER_IDLE);
}

}  // namespace
}  // namespace VQE
