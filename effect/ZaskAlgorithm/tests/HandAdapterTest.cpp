// The hand adapter: node parameters from the hand flags, and the hand record,
// its owned buffers and its notification from scripted hand results.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/Hand/ZaskHandAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;
using LustrinEngine::Vector2f;
using LustrinEngine::Vector3f;

namespace {

using HandEvents = calv_test::LayerThreeEvents<algorithm_result_hand_st>;

class HandAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&HandEvents::handle));
        graph = manager->getDefaultGraph();
        handNode = ZaskAdapterBase::getOrCreateNode(graph, DEFAUT_HAND_NODE_NAME, Zask::HAND);
        ASSERT_NE(handNode, nullptr);
        blit = calv_test::makeBlit(180, 320);
        hands = SharePtr<Zask::HandBuffer>(new Zask::HandBuffer());
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        result.addResult(Zask::HAND, hands.get());
        calv_test::useFrame(runtime, texture, bundle);
        target.reset(static_cast<algorithm_result_hand_st*>(adapter.makeOldResult()));
    }

    Zask::HandInfo& addHand(int id) {
        SharePtr<Zask::HandInfo> hand(new Zask::HandInfo());
        hand->ID = id;
        hands->hands.push_back(hand);
        return *hand;
    }

    bool convert() {
        target->clear();
        ConversionContext context{process, runtime, graph, target.get(), nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    std::vector<algorithm_result_hand_st> drain() { return calv_test::drainEvents(effectManager, events); }

    EffectManager effectManager;
    HandEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    Zask::GraphNode* handNode = nullptr;
    SharePtr<Zask::ZaskBlitImage> blit;
    SharePtr<Zask::HandBuffer> hands;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskHandAdapter adapter;
    std::unique_ptr<algorithm_result_hand_st> target;
};

}  // namespace

TEST_F(HandAdapterFixture, NodeParametersFromTheHandFlags) {
    constexpr uint64_t kRing = 1ull << 54, kTwoHands = 1ull << 63, kKeyPoint = 1ull << 61;
    struct Row {
        const char* what;
        uint64_t flags;
        int32_t lowPower;
        int frameCount;  // "requireparam" / "hand_frame_count", -1: none
        int64_t mode;
        float maxHands;
        int64_t delay;
        float lowPowerParam, autoMode;
    };
    const Row rows[] = {
        {"no hand flags", 0, 0, -1, 3, 1.0f, 0, 0.0f, 1.0f},
        {"ring with two hands", kRing | kTwoHands, 0, -1, 0x83, 1.0f, 3, 0.0f, 1.0f},
        {"key points alone", kKeyPoint, 0, -1, 0xB, 1.0f, 4, 0.0f, 1.0f},
        {"key points, frame count from the bundle", kKeyPoint, 0, 7, 0xB, 1.0f, 7, 0.0f, 1.0f},
        {"two hands", kTwoHands, 0, -1, 3, 2.0f, 0, 0.0f, 1.0f},
        {"detect, segment, 3D, left-right", (1ull << 60) | (1ull << 59) | (1ull << 52) | (1ull << 53), 0, -1, 0x77,
         2.0f, 0, 0.0f, 1.0f},
        {"low power 2", 0, 2, -1, 3, 1.0f, 0, 2.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bundle = VRC::CBundle();
        if (row.frameCount >= 0) {
            VRC::CBundle require;
            require.SetInt("hand_frame_count", row.frameCount);
            bundle.SetBundle("requireparam", require);
        }
        process.zaskRequirement.algorithmParam = row.flags;
        process.extParam.handDetectExtParam.handLowPowerMode = row.lowPower;
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(handNode, context);
        const auto& ints = handNode->getIntParams();
        const auto& floats = handNode->getFloatParams();
        EXPECT_EQ(ints.at("hand_detect_mode"), row.mode);
        EXPECT_EQ(ints.at("hand_delay_frame_count"), row.delay);
        EXPECT_FLOAT_EQ(floats.at("hand_max_hand_num"), row.maxHands);
        EXPECT_FLOAT_EQ(floats.at("hand_algo_low_power_mode"), row.lowPowerParam);
        EXPECT_FLOAT_EQ(floats.at("hand_algo_auto_mode"), row.autoMode);
        EXPECT_FLOAT_EQ(floats.at("hand_refresh_frame_interval"), 1.0f);
        EXPECT_FLOAT_EQ(floats.at("hand_cls_smooth_factor"), 0.75f);
        EXPECT_FLOAT_EQ(floats.at("hand_detect_min_side"), 192.0f);
    }
    // Not a hand node: an assertion and nothing set.
    Zask::GraphNode* other = ZaskAdapterBase::getOrCreateNode(graph, "other_0", Zask::FACE);
    RequirementUpdateContext context{process, runtime, nullptr, false, 0};
    calv_testing::EngineLogCapture log;
    adapter.updateRequirement(other, context);
    EXPECT_EQ(log.count("handNode->getType() == m_type"), 1);
    EXPECT_TRUE(other->getIntParams().empty());
}

TEST_F(HandAdapterFixture, HandGeometryAndDataInDisplayPixels) {
    Zask::HandInfo& hand = addHand(3);
    hand.rect = {0.25f, 0.5f, 0.25f, 0.25f};
    hand.action = static_cast<Zask::LTGHandAction>(14);
    hand.seq_action = 2;
    hand.score = 0.5f;
    hand.key_points_xy.assign(30, Vector2f(0.5f, 0.25f));
    hand.key_points_is_detect.assign(3, 1);  // fewer flags than points
    hand.key_points_extension_xy.assign(1, Vector2f(1.0f, 1.0f));
    hand.key_points_3d.assign(21, Vector3f(1.0f, 2.0f, 3.0f));
    hand.key_points_3d_is_detect.assign(21, 1);
    hand.left_prob = 0.9f;
    hand.render_mode = 2;
    // The ring pose as the node leaves it: the raw 3 x 4 pose row by row, and
    // the same pose as 4 x 4 column-major matrices (plain and axis-flipped),
    // whose element order differs.  The record takes the raw pose.
    for (int k = 0; k < 12; ++k) hand.ring_pose_raw[k] = static_cast<float>(k + 1);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const float value = hand.ring_pose_raw[4 * row + col];
            hand.ring_r_trans.Get(row, col) = value;
            hand.ring_rt_trans.Get(row, col) = row == 0 ? value : -value;
        }
    }
    hand.ring_r_trans.Get(3, 3) = hand.ring_rt_trans.Get(3, 3) = 1.0f;
    hand.ring_mask_width = 7;  // the ring's own mask size is not the record's mask size
    hand.ring_mask_height = 7;
    ASSERT_TRUE(convert());
    EXPECT_EQ(bundle.GetHandle("handdetect"), target.get());
    ASSERT_EQ(target->hand_count, 1);
    const HandInfo& info = target->hands[0].info;
    EXPECT_EQ(info.rect.left, 180);
    EXPECT_EQ(info.rect.bottom, 640);
    EXPECT_EQ(info.rect.right, 360);
    EXPECT_EQ(info.rect.top, 320);
    EXPECT_EQ(info.id, 3);
    EXPECT_EQ(info.action, 14);
    EXPECT_EQ(info.seq_action, 2);
    EXPECT_FLOAT_EQ(info.key_points[21].x, 360.0f);
    EXPECT_FLOAT_EQ(info.key_points[21].y, 960.0f);
    EXPECT_TRUE(info.key_points[2].is_detect);
    EXPECT_FALSE(info.key_points[3].is_detect);
    EXPECT_FLOAT_EQ(info.key_points_extension[0].x, 720.0f);
    EXPECT_FLOAT_EQ(info.key_points_extension[0].y, 0.0f);
    EXPECT_FLOAT_EQ(info.key_points_extension[1].x, 0.0f) << "beyond the node's points stays cleared";
    EXPECT_FLOAT_EQ(target->hands_3d[0].key_points_3d[20].z, 3.0f);
    EXPECT_TRUE(target->hands_3d[0].key_points_3d[20].is_detect);
    EXPECT_FLOAT_EQ(target->hands_3d[0].left_prob, 0.9f);
    EXPECT_EQ(target->rings[0].ring_render_mode, 2);
    for (int k = 0; k < 12; ++k) {
        EXPECT_FLOAT_EQ(target->rings[0].ring_trans[k], static_cast<float>(k + 1)) << "ring_trans[" << k << "]";
    }
    EXPECT_EQ(target->mask_width, 0);
    EXPECT_TRUE(target->mask.empty());
    EXPECT_FLOAT_EQ(target->scale_x, 4.0f);
    EXPECT_FLOAT_EQ(target->scale_y, 4.0f);
}

TEST_F(HandAdapterFixture, SegmentsAndMaskAreOwnedAndCopiedOnlyAsFarAsTheyExist) {
    Zask::HandInfo& hand = addHand(1);
    hand.segment_width = 4;
    hand.segment_height = 2;
    hand.segment_data.assign(6, 9);  // two bytes short
    hands->mask = SharePtr<Zask::HandMaskInfo>(new Zask::HandMaskInfo());
    hands->mask->mask_width = 3;
    hands->mask->mask_height = 3;
    hands->mask->handMask.assign(9, 0x7F);
    ASSERT_TRUE(convert());
    ASSERT_NE(target->hands[0].segment_data, nullptr);
    EXPECT_EQ(target->hands[0].segment_width, 4);
    EXPECT_EQ(target->hands[0].segment_data[5], 9);
    EXPECT_EQ(target->hands[0].segment_data[7], 0);
    EXPECT_EQ(target->mask.size(), 9u);
    EXPECT_EQ(target->mask[8], 0x7F);
    EXPECT_EQ(target->mask_width, 3);
    std::vector<algorithm_result_hand_st> posted = drain();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_NE(posted[0].hands[0].segment_data, nullptr);
    EXPECT_NE(posted[0].hands[0].segment_data, target->hands[0].segment_data) << "the event owns its copy";
    EXPECT_EQ(posted[0].hands[0].segment_data[5], 9);
    EXPECT_EQ(posted[0].mask[8], 0x7F);

    // A 0 x 0 segment after one: no buffer, in the record and in the event.
    hand.segment_width = 0;
    hand.segment_height = 0;
    hand.segment_data.clear();
    ASSERT_TRUE(convert());
    EXPECT_EQ(target->hands[0].segment_data, nullptr);
    EXPECT_EQ(target->hands[0].segment_width, 0);
    EXPECT_EQ(target->hands[0].segment_height, 0);
    posted = drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hands[0].segment_data, nullptr);
    EXPECT_EQ(posted[0].hands[0].segment_width, 0);
}

TEST_F(HandAdapterFixture, CountsAndMissingData) {
    // No hand: count 0, no mask (even when the node kept one), scales set, event posted.
    hands->mask = SharePtr<Zask::HandMaskInfo>(new Zask::HandMaskInfo());
    hands->mask->mask_width = 2;
    hands->mask->mask_height = 2;
    hands->mask->handMask.assign(4, 1);
    ASSERT_TRUE(convert());
    EXPECT_EQ(target->hand_count, 0);
    EXPECT_TRUE(target->mask.empty());
    EXPECT_FLOAT_EQ(target->scale_x, 4.0f);
    EXPECT_EQ(drain().size(), 1u);

    // Three hands: the first two.
    for (int id : {1, 2, 3}) addHand(id);
    ASSERT_TRUE(convert());
    EXPECT_EQ(target->hand_count, 2);
    EXPECT_EQ(target->hands[1].info.id, 2);

    // No blit image: an assertion, nothing published.
    result.clearResults();
    result.addResult(Zask::HAND, hands.get());
    bundle = VRC::CBundle();
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(convert());
    EXPECT_EQ(log.count("blitBuffer"), 1);
    EXPECT_FALSE(bundle.ContainsKey("handdetect"));
}

TEST(HandRecord, CopiesOwnTheirBuffersAndClearFreesThem) {
    algorithm_result_hand_st record;
    record.header[1] = 5;
    record.hand_count = 1;
    ASSERT_NE(record.resizeSegment(0, 2, 2), nullptr);
    std::fill(record.hands[0].segment_data, record.hands[0].segment_data + 4, 3);
    record.mask.assign(5, 1);
    record.mask_width = 5;
    record.mask_height = 1;
    std::unique_ptr<algorithm_result_hand_st> copy(record.clone());
    EXPECT_EQ(copy->header[1], 5u);
    EXPECT_NE(copy->hands[0].segment_data, record.hands[0].segment_data);
    EXPECT_EQ(copy->hands[0].segment_data[3], 3);
    algorithm_result_hand_st assigned;
    assigned = record;
    assigned = assigned;
    EXPECT_EQ(assigned.mask.size(), 5u);
    EXPECT_EQ(assigned.hands[0].segment_data[0], 3);
    record.clear();
    EXPECT_EQ(record.hands[0].segment_data, nullptr);
    EXPECT_EQ(record.hand_count, 0);
    EXPECT_TRUE(record.mask.empty());
    EXPECT_EQ(record.mask_width, 0);
    EXPECT_EQ(copy->hands[0].segment_data[3], 3);
    EXPECT_EQ(record.resizeSegment(2, 1, 1), nullptr);
    EXPECT_EQ(record.resizeSegment(0, -1, 4), nullptr);
}

// Through the manager: a scripted hand node writes its buffer from a table
// row, the real hand adapter converts it and publishes "handdetect".
TEST(HandAdapterFrame, ScriptedHandNodeBecomesTheHandRecord) {
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_HAND}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        auto& hands = dynamic_cast<Zask::HandBuffer&>(buffer);
        hands.hands.clear();
        SharePtr<Zask::HandInfo> hand(new Zask::HandInfo());
        hand->ID = 9;
        hand->action = static_cast<Zask::LTGHandAction>(14);
        hand->rect = {0.25f, 0.5f, 0.25f, 0.25f};
        hands.hands.push_back(hand);
    };
    Zask::testing::ScopedScriptedType handAlgorithm(Zask::HAND, script);
    auto previous = ZaskAlgorithmAdapterManager::registerAdapterCreator(
        Zask::HAND, [] { return std::make_shared<ZaskHandAdapter>(); });
    {
        calv_test::FaceModels models;
        auto manager = calv_test::makeManager(false, false, nullptr, &models.finder);
        calv_testing::OwnedAlgorithmManager bridgeOwner;
        LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
        manager->attachAlgorithmManager(&bridge);
        VRC::CBundle bundle;
        calv_test::BufferFrame frame(72, 128, &bundle);
        VqeRequirement requirement;
        requirement.enableRequiremnetBit(10);
        ZaskProcessInfo info = manager->getProcessInfo(requirement, VqeAlgorithmArrayExtParam());
        ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
        ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
        auto* hands = static_cast<algorithm_result_hand_st*>(bundle.GetHandle("handdetect"));
        ASSERT_NE(hands, nullptr);
        EXPECT_EQ(hands, manager->getAlgorithmResult(0, 0, Zask::HAND));
        ASSERT_EQ(hands->hand_count, 1);
        EXPECT_EQ(hands->hands[0].info.id, 9);
        EXPECT_EQ(hands->hands[0].info.action, 14);
        EXPECT_EQ(hands->hands[0].info.rect.left, 18);
        EXPECT_EQ(hands->hands[0].info.rect.bottom, 64);
        EXPECT_GT(hands->scale_x, 0.0f);
    }
    ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::HAND, previous);
}
