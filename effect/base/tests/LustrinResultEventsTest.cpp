// Face and hand events for the scene engine and the routing of the frame
// bundle's records into the engine's algorithm result.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "effect/base/LustrinEffectAlgorithmUtils.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "render_core/core/CBundle.h"

namespace VQE {
namespace {

using testing_support::FakeBridgeHost;
using testing_support::RecordingSceneEnginePort;
using Utils = LustrinEffectAlgorithmUtils;

std::vector<int32_t> actionsOf(const std::vector<SceneEngineEvent>& events) {
    std::vector<int32_t> out;
    for (const auto& e : events) out.push_back(e.action);
    return out;
}

TEST(LustrinFaceEvents, ActionBitsFollowTheEngineRules) {
    struct Case {
        uint32_t action;
        int32_t bits;
    } cases[] = {
        {0x0, 0x200000},       {0x180, 0x2},        {0x100, 0x8000},      {0x102, 0x8000},
        {0x80, 0x4000},        {0x82, 0x4000},      {0x200, 0x10000000},  {0x4, 0x4},
        {0x384, 0x10000006},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::faceActionBits(c.action), c.bits) << std::hex << c.action;
}

TEST(LustrinFaceEvents, AppearingAndLeavingFaces) {
    Utils utils;
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    auto events = utils.FaceDetectToEvent(&faces);
    EXPECT_EQ(actionsOf(events), (std::vector<int32_t>{0x10000, 0x200000}));
    for (const auto& e : events) {
        EXPECT_EQ(e.type, 10003);
        EXPECT_EQ(e.eventType, 3);
        EXPECT_EQ(e.index, 0);
    }
    // Nothing changed: no event.
    EXPECT_TRUE(utils.FaceDetectToEvent(&faces).empty());
    // An action that starts and ends.
    faces.face_info.base_infos[0].action = 0x4;
    EXPECT_EQ(actionsOf(utils.FaceDetectToEvent(&faces)), std::vector<int32_t>{0x4});
    faces.face_info.base_infos[0].action = 0x8;
    EXPECT_EQ(actionsOf(utils.FaceDetectToEvent(&faces)), (std::vector<int32_t>{0x8, 0x4 << 21}));
    // The face leaves.
    faces.face_info.face_count = 0;
    events = utils.FaceDetectToEvent(&faces);
    EXPECT_EQ(actionsOf(events), (std::vector<int32_t>{0x20000, 0x8 << 21}));
}

TEST(LustrinFaceEvents, CountsOutsideTheRecordAreClamped) {
    Utils utils;
    auto faces = std::make_unique<algorithm_result_face_st>();
    faces->face_info.face_count = 50;
    auto events = utils.FaceDetectToEvent(faces.get());
    EXPECT_EQ(events.size(), 20u) << "ten slots, each appearing";
    faces->face_info.face_count = -3;
    events = utils.FaceDetectToEvent(faces.get());
    EXPECT_EQ(events.size(), 10u) << "every face lost";
    EXPECT_TRUE(utils.FaceDetectToEvent(nullptr).empty());
}

TEST(LustrinHandEvents, GestureStatesAndAppearance) {
    Utils utils;
    algorithm_result_hand_st hands;
    hands.hand_count = 1;
    hands.hands[0].info.action = 99;
    auto events = utils.HandToEvent(&hands);
    // Action 99 counts as a hand without a gesture: state 0x10000, then the hand info.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].eventType, 2);
    EXPECT_EQ(events[0].action, 0x10000);
    EXPECT_EQ(events[1].eventType, 1);
    EXPECT_EQ(events[1].index, 1);
    EXPECT_EQ(utils.previousHandStates()[0], 0x10000);

    hands.hands[0].info.action = 5;
    events = utils.HandToEvent(&hands);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].action, 5);

    hands.hand_count = 0;
    events = utils.HandToEvent(&hands);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].action, 0x20000);

    // From no hand to a gesture: appeared first, then the gesture.
    hands.hand_count = 2;
    hands.hands[0].info.action = 7;
    hands.hands[1].info.action = 50;
    events = utils.HandToEvent(&hands);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].index, 0);
    EXPECT_EQ(events[0].action, 0x10000);
    EXPECT_EQ(events[1].action, 7);
    EXPECT_EQ(events[2].index, 1);
    EXPECT_EQ(events[2].action, 0x10000) << "a large action is a hand without a gesture";
    EXPECT_EQ(events[3].index, 2);
}

TEST(LustrinHandEvents, ActionCodesAndCountsOutsideTheRecord) {
    struct Case {
        int32_t code;
        int32_t action;
    } cases[] = {{0, 0}, {46, 46}, {99, 99}, {47, 19}, {50, 19}, {-1, 19}, {1000, 19}};
    for (const Case& c : cases) EXPECT_EQ(Utils::actionFromInteger(c.code), c.action) << c.code;

    Utils utils;
    auto hands = std::make_unique<algorithm_result_hand_st>();
    hands->hand_count = -3;
    auto events = utils.HandToEvent(hands.get());
    ASSERT_EQ(events.size(), 1u) << "no hand, nothing changed, only the hand info";
    EXPECT_EQ(events[0].index, 0);
    hands->hand_count = 50;
    for (auto& h : hands->hands) h.info.action = 3;
    events = utils.HandToEvent(hands.get());
    EXPECT_EQ(events.back().index, algorithm_result_hand_st::kMaxHands) << "clamped to the record's capacity";
}

TEST(LustrinExpression, StateFromProbability) {
    EXPECT_EQ(Utils::expressionState(0.5f, 1), 1);
    EXPECT_EQ(Utils::expressionState(0.5f, -1), -1);
    EXPECT_EQ(Utils::expressionState(0.7f, 2), 1);
    EXPECT_EQ(Utils::expressionState(0.3f, 1), 2);
    Utils utils;
    utils.setDisplaySize(200.f, 100.f);
    EXPECT_FLOAT_EQ(utils.normaliseX(50.f), 0.25f);
    EXPECT_FLOAT_EQ(utils.normaliseY(50.f), 0.5f);
    EXPECT_NEAR(Utils::toRadians(180.f), 3.1415927f, 1e-6f);
    EXPECT_EQ(Utils::clampCount(-3, 4), 0);
    EXPECT_EQ(Utils::clampCount(9, 4), 4);
}

TEST(LustrinConverterRules, MouthMasksAndFixedTextFields) {
    EXPECT_TRUE(Utils::mouthMasksFit(2, 2));
    EXPECT_TRUE(Utils::mouthMasksFit(0, 0));
    EXPECT_FALSE(Utils::mouthMasksFit(3, 2));
    char name[100];
    std::memset(name, 'x', sizeof(name));  // no terminator inside the field
    EXPECT_EQ(Utils::boundedText(name, sizeof(name)), std::string(100, 'x'));
    std::strcpy(name, "cup");
    EXPECT_EQ(Utils::boundedText(name, sizeof(name)), "cup");
    EXPECT_EQ(Utils::boundedText(nullptr, 100), "");
}

class LustrinRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.port = &port;
        result = algorithms.getLEAlgorithmResultByIndex(0);
        for (const auto& row : Utils::rows()) {
            result->addResult(row.slot, new Zask::ZaskBuffer(Zask::RESULT_INVALID));
            utils.setConverter(row.slot, [this](LustrinEngine::LEAlgorithmResult&, int32_t slot, void*,
                                               const VRC::CBundle&) { converted.push_back(slot); });
        }
    }

    RecordingSceneEnginePort port;
    FakeBridgeHost host;
    calv_testing::OwnedAlgorithmManager algorithmsOwner;
    LustrinEngine::LEAlgorithmManager& algorithms = *algorithmsOwner;
    LustrinEngine::LEAlgorithmResult* result = nullptr;
    Utils utils;
    VRC::CBundle bundle;
    std::vector<int32_t> converted;
};

TEST_F(LustrinRoutingTest, GraphResultsStayAbsentRecordsAreRemoved) {
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    bundle.SetHandle("facedetect", &faces);
    host.graphRan = {Utils::SLOT_FACE};
    Zask::ZaskBuffer* graphFace = result->getResult(Utils::SLOT_FACE);
    std::vector<SceneEngineEvent> events;
    ASSERT_EQ(utils.setLustrinAlgorithmResults(&host, &port, &algorithms, bundle, events), 0);
    // The graph ran FACE: the slot keeps the graph's buffer, events still come.
    EXPECT_EQ(result->getResult(Utils::SLOT_FACE), graphFace);
    EXPECT_EQ(actionsOf(events), (std::vector<int32_t>{0x10000, 0x200000}));
    EXPECT_TRUE(converted.empty());
    // No "fake_face": slot 5 kept; no "catfacedetect": slot 14 removed.
    EXPECT_TRUE(result->hasResult(Utils::SLOT_FAKE_FACE));
    EXPECT_FALSE(result->hasResult(Utils::SLOT_CAT_FACE));
    EXPECT_EQ(port.removedSlots.size(), 9u) << "every absent row but FACE (graph) and FAKE_FACE";
    EXPECT_EQ(port.masksDirty, 1);
}

TEST_F(LustrinRoutingTest, PresentRecordsGoThroughTheirRowsConverter) {
    algorithm_result_face_st faces;
    algorithm_result_hand_st hands;
    int cat = 0;
    bundle.SetHandle("facedetect", &faces);
    bundle.SetHandle("handdetect", &hands);
    bundle.SetHandle("catfacedetect", &cat);
    host.graphRan = {Utils::SLOT_CAT_FACE};  // no graph check on this row
    std::vector<SceneEngineEvent> events;
    ASSERT_EQ(utils.effectResultToLustrin(&host, &port, bundle, &algorithms, 10.f, 10.f, &events), 0);
    EXPECT_EQ(converted, (std::vector<int32_t>{Utils::SLOT_FACE, Utils::SLOT_HAND, Utils::SLOT_CAT_FACE}));
    ASSERT_EQ(events.size(), 1u) << "no face, no face event; the hand info";
    EXPECT_EQ(events[0].eventType, 1);
}

TEST_F(LustrinRoutingTest, MissingManagersOrResultAnswerMinusTen) {
    std::vector<SceneEngineEvent> events;
    EXPECT_EQ(utils.setLustrinAlgorithmResults(&host, &port, nullptr, bundle, events), -10);
    EXPECT_EQ(utils.setLustrinAlgorithmResults(nullptr, &port, &algorithms, bundle, events), -10);
    // A manager whose stores were never made.
    LustrinEngine::SharePtr<LustrinEngine::LEAlgorithmManager> none(new LustrinEngine::LEAlgorithmManager());
    EXPECT_EQ(utils.effectResultToLustrin(&host, &port, bundle, none.get(), 1.f, 1.f, nullptr), -10);
    calv_testing::OwnedAlgorithmResult own;
    EXPECT_EQ(utils.effectResultToLustrin(&host, &port, bundle, none.get(), 1.f, 1.f, nullptr, own.get()), 0);
}

}  // namespace
}  // namespace VQE
