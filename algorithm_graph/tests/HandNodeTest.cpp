#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Algorithm/Hand/AlgorithmHand.h"
#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedHandModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

const char* kDet = "handmodel/zv_hand_det_v11.0.model";
const char* kBox = "handmodel/zv_hand_box_reg_v12.0.model";
const char* kKp = "handmodel/zv_hand_kp_v6.0.model";

vision::HSHandInfo handEntry(int32_t id, uint32_t gesture) {
    vision::HSHandInfo hand{};
    hand.id = id;
    hand.rect = {72, 128, 360, 640};
    hand.action = gesture;
    hand.score = 0.9f;
    for (int p = 0; p < vision::HS_KEY_POINT_NUM; ++p) hand.key_points[p] = {float(p), float(2 * p), 1};
    return hand;
}

class HandNodeFixture : public ::testing::Test {
protected:
    void SetUp() override { registerZaskHandleInfoCreators(); }
    SharePtr<AlgorithmHand> makeHand(int64_t mode = -1) {
        auto node = facetest::makeNode<AlgorithmHand>(world.app.get());
        if (mode >= 0) node->updateIntParam({{"hand_detect_mode", mode}});
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    HandBuffer* out() { return dynamic_cast<HandBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }
    void resize(uint32_t width, uint32_t height) {
        world.image->setWidth(width);
        world.image->setHeight(height);
        world.pixels.assign(size_t(width) * height * 4, 0);
        world.image->setData(world.pixels.data());
    }

    // Every module and ring memory freed, each ring memory with its own live module.
    void expectAllFreedInOrder() {
        EXPECT_EQ(module.liveHandles(), 0);
        EXPECT_EQ(module.liveRingMemory(), 0);
        EXPECT_EQ(module.misplacedRingFrees(), 0);
        EXPECT_EQ(module.ringMemoryOrphaned(), 0);
        EXPECT_EQ(module.badReleases(), 0);
    }

    vt::ScriptedHandModule module;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(HandNodeFixture, ModeZeroStillLoadsDetectionThenBoxRegression) {
    auto node = makeHand(0);
    node->init();
    ASSERT_TRUE(node->isInit());
    ASSERT_EQ(module.count("HS_SetModelFromBuf"), 2);
    EXPECT_EQ(module.calls[1], "HS_SetParam(handle=h1, id=4, value=0.75)");
    EXPECT_EQ(module.calls[2], "HS_SetParam(handle=h1, id=2, value=1)");
    EXPECT_EQ(module.calls[3], "HS_SetModelFromBuf(handle=h1, kind=1, model=zv_hand_det_v11.0)");
    EXPECT_EQ(module.calls[4], "HS_SetModelFromBuf(handle=h1, kind=2, model=zv_hand_box_reg_v12.0)");
    EXPECT_EQ(node->getLoadedModels(), 3);
    EXPECT_EQ(node->getDetectMode(), 3);
}

TEST_F(HandNodeFixture, KeyPointsDelayFourFramesAndMaxHandsFollowTheParameters) {
    auto node = makeHand(8);
    node->init();
    EXPECT_EQ(node->getDelayFrameCount(), 4);
    EXPECT_EQ(node->getMaxHandCount(), 1);
    EXPECT_EQ(module.count("HS_SetModelFromBuf(handle=h1, kind=8, model=zv_hand_kp_v6.0)"), 1);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_NE(module.last("HS_DoPredict").find("width=720, height=1280, stride=2880, rotation=0, mode=11"),
              std::string::npos);
    // The delay setting's default is no setting: the first frame keeps 4.
    EXPECT_NE(module.last("HS_DoPredict").find("delay=4"), std::string::npos) << module.last("HS_DoPredict");
    EXPECT_EQ(node->getDelayFrameCount(), 4);
    EXPECT_GE(module.count("HS_SetParam(handle=h1, id=2, value=1)"), 2);  // at init and on the apply

    module.clearCalls();
    node->updateFloatParam({{"hand_max_hand_num", 2.7f}});
    run(*node);
    EXPECT_EQ(node->getMaxHandCount(), 2);
    EXPECT_EQ(module.count("HS_SetParam(handle=h1, id=2, value=2)"), 1);

    node->updateIntParam({{"hand_delay_frame_count", int64_t(6)}});
    run(*node);
    EXPECT_NE(module.last("HS_DoPredict").find("delay=6"), std::string::npos);

    // A model asked again is not reloaded; the delay follows the bits.
    module.clearCalls();
    node->updateIntParam({{"hand_detect_mode", int64_t(64)}});
    run(*node);
    EXPECT_EQ(node->getDelayFrameCount(), 0);
    EXPECT_EQ(node->getMaxHandCount(), 2);
    EXPECT_EQ(module.count("HS_SetModelFromBuf"), 1);
    EXPECT_EQ(node->getLoadedModels(), 1 + 2 + 8 + 64);
}

TEST_F(HandNodeFixture, MergedModesNeverCombineTheRingWithKeyPoints) {
    auto node = makeHand();
    struct Row {
        std::vector<int64_t> values;
        int64_t merged;
    };
    const Row rows[] = {{{128, 8}, 128}, {{8, 128}, 8}, {{4, 64}, 68}, {{16, 128}, 16}, {{128, 64}, 192}};
    for (const Row& row : rows) {
        int64_t merged = -1;
        node->mergeIntParam("hand_detect_mode", row.values, merged);
        EXPECT_EQ(merged, row.merged) << row.values[0] << " then " << row.values[1];
    }
    int64_t other = -1;
    node->mergeIntParam("hand_delay_frame_count", {3, 7}, other);
    EXPECT_EQ(other, 3);
}

TEST_F(HandNodeFixture, HandsAreNormalisedWithGesturesAndNoHandKeepsTheMask) {
    module.hands = {handEntry(5, 3), handEntry(6, 47)};
    vision::HSHandExtraInfo extra{};
    extra.left_prob = 0.8f;
    extra.key_points_3d[20] = {1.0f, 2.0f, 3.0f, 1};
    module.extras = {extra, extra};
    vision::HSRingInfo ring{};
    ring.ring_render_mode = 2;
    for (int k = 0; k < 12; ++k) ring.ring_rt_trans[k] = float(k + 1);
    module.rings = {ring, ring};
    module.ringMask.assign(4 * 3, 7);
    module.ringMaskWidth = 4;
    module.ringMaskHeight = 3;

    auto node = makeHand(128 + 4 + 64);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    HandBuffer* buffer = out();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->hands.size(), 2u);
    const HandInfo& first = *buffer->hands[0];
    EXPECT_EQ(first.ID, 5);
    EXPECT_EQ(first.action, 3);
    EXPECT_EQ(buffer->hands[1]->action, HAND_ACTION_INVALID);  // gesture 47 is unknown
    EXPECT_FLOAT_EQ(first.rect.x, 0.1f);
    EXPECT_FLOAT_EQ(first.rect.width, 0.4f);
    ASSERT_EQ(first.key_points_xy.size(), 22u);
    EXPECT_FLOAT_EQ(first.key_points_xy[10].x, 10.0f / 720.0f);
    EXPECT_EQ(first.key_points_is_detect[21], 1);
    ASSERT_EQ(first.key_points_3d.size(), 21u);
    EXPECT_FLOAT_EQ(first.key_points_3d[20].z, 3.0f);
    EXPECT_FLOAT_EQ(first.left_prob, 0.8f);
    EXPECT_EQ(first.render_mode, 2);
    EXPECT_FLOAT_EQ(first.ring_pose_raw[11], 12.0f);
    // Pose rows 1 ... 12 as a column-major 4 x 4, then y and z turned over.
    EXPECT_FLOAT_EQ(first.ring_r_trans.Get(0, 3), 4.0f);
    EXPECT_FLOAT_EQ(first.ring_r_trans.Get(1, 0), 5.0f);
    EXPECT_FLOAT_EQ(first.ring_r_trans.Get(3, 3), 1.0f);
    EXPECT_FLOAT_EQ(first.ring_rt_trans.Get(1, 0), -5.0f);
    EXPECT_FLOAT_EQ(first.ring_rt_trans.Get(2, 3), -12.0f);
    EXPECT_FLOAT_EQ(first.ring_rt_trans.Get(0, 3), 4.0f);
    EXPECT_EQ(first.ring_mask_width, 4);
    ASSERT_TRUE(buffer->mask);
    EXPECT_EQ(buffer->mask->handMask, std::vector<uint8_t>(12, 7));

    module.hands.clear();
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_TRUE(buffer->hands.empty());
    ASSERT_TRUE(buffer->mask);
    EXPECT_EQ(buffer->mask->handMask.size(), 12u);
    // The ring memory the frames made goes with the node, as the application destroys it.
    node->destroy();
    expectAllFreedInOrder();
}

TEST_F(HandNodeFixture, ModuleFailureIsNotSuccessAndKeepsTheRecords) {
    module.hands = {handEntry(5, 3)};
    auto node = makeHand();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.answers["HS_DoPredict"] = -104;
    module.hands = {handEntry(9, 4), handEntry(10, 4)};
    module.clearCalls();
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    ASSERT_EQ(out()->hands.size(), 1u);
    EXPECT_EQ(out()->hands[0]->ID, 5);
    // Nothing more is asked of the module after the failed prediction.
    EXPECT_EQ(module.count("HS_GetHandResultExtra"), 0);
    EXPECT_EQ(module.count("HS_GetHandResultForRing"), 0);
}

TEST_F(HandNodeFixture, RingMemoryFollowsTheImageSizeAndGoesWithItsHandle) {
    module.hands = {handEntry(1, 0)};
    auto node = makeHand(128);
    run(*node);
    run(*node);
    EXPECT_EQ(module.count("HS_MallocResultForRingMemory(handle=h1, height=1280, width=720)"), 1);
    resize(1080, 1920);
    run(*node);
    run(*node);
    EXPECT_EQ(module.count("HS_FreeResultForRingMemory"), 1);
    EXPECT_EQ(module.count("HS_MallocResultForRingMemory(handle=h1, height=1920, width=1080)"), 1);
    EXPECT_EQ(module.liveRingMemory(), 1);

    node->destroy();
    expectAllFreedInOrder();
}

TEST_F(HandNodeFixture, SegmentationOnlyWithTheStoredBit) {
    std::vector<uint8_t> segment(6, 200);
    vision::HSHandInfo hand = handEntry(1, 0);
    hand.segment_data = segment.data();
    hand.segment_width = 3;
    hand.segment_height = 2;
    module.hands = {hand};
    auto node = makeHand(16);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(out()->hands[0]->segment_data, segment);
    EXPECT_EQ(out()->hands[0]->segment_width, 3);

    // The member keeps bit 16 until the next refresh, the stored value does not.
    node->updateIntParam({{"hand_detect_mode", int64_t(4)}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out()->hands[0]->segment_data.empty());
    EXPECT_EQ(out()->hands[0]->segment_width, 0);
    EXPECT_EQ(out()->hands[0]->segment_height, 0);
}

TEST(HandBufferTest, CloneOwnsItsArrays) {
    SharePtr<HandBuffer> source(new HandBuffer());
    for (int i = 0; i < 2; ++i) {
        SharePtr<HandInfo> hand(new HandInfo());
        hand->ID = i;
        hand->key_points_xy.assign(22, {1.0f, 2.0f});
        hand->segment_data.assign(4, 9);
        hand->ring_pose_raw[3] = 5.0f;
        source->hands.push_back(hand);
    }
    source->mask = SharePtr<HandMaskInfo>(new HandMaskInfo());
    source->mask->handMask.assign(4, 1);
    source->mask->mask_width = 2;

    SharePtr<HandBuffer> copy(source->_clone());
    ASSERT_EQ(copy->hands.size(), 2u);
    EXPECT_NE(copy->hands[0].get(), source->hands[0].get());
    EXPECT_EQ(copy->hands[1]->ID, 1);
    EXPECT_FLOAT_EQ(copy->hands[0]->ring_pose_raw[3], 5.0f);
    copy->hands[0]->key_points_xy[0].x = 7.0f;
    copy->hands[0]->segment_data[0] = 0;
    copy->mask->handMask[0] = 0;
    EXPECT_FLOAT_EQ(source->hands[0]->key_points_xy[0].x, 1.0f);
    EXPECT_EQ(source->hands[0]->segment_data[0], 9);
    EXPECT_EQ(source->mask->handMask[0], 1);
    EXPECT_EQ(copy->mask->mask_width, 2);

    SharePtr<HandBuffer> empty(new HandBuffer());
    SharePtr<HandBuffer> emptyCopy(empty->_clone());
    EXPECT_FALSE(emptyCopy->mask);
}

TEST_F(HandNodeFixture, ModelsLoadedByTheOtherSideCountAsLoaded) {
    // The detection task made the module first and loaded the key points.
    ZaskAlgorithmHandleManager manager;
    ZaskSharedHandle task{HAND};
    void* taskModule = nullptr;
    ASSERT_EQ(task.obtain(&manager, taskModule), ZaskSharedHandle::Obtain::None);
    vision::callModule(&vision::HandApi::HS_CreateHandler, vision::kVisionNoModule, &taskModule);
    ZaskHandleInfo* info = task.retain(&manager, taskModule);
    ASSERT_NE(info, nullptr);
    static_cast<ZaskHandHandleInfo*>(info)->setModelFlag(1 + 2 + 8);
    module.clearCalls();

    auto node = makeHand(8 + 4);
    node->attachZaskAlgorithmHandleManager(&manager);
    node->init();
    ASSERT_TRUE(node->isInit());
    EXPECT_EQ(node->getModuleHandle(), taskModule);
    EXPECT_EQ(module.count("HS_CreateHandler"), 0);
    EXPECT_EQ(module.count("HS_SetModelFromBuf"), 1);
    EXPECT_EQ(module.count("HS_SetModelFromBuf(handle=h1, kind=4"), 1);
    EXPECT_EQ(world.finder.count(kKp), 0);
    // The other way round: the task sees the gesture model in the record.
    EXPECT_EQ(static_cast<ZaskHandHandleInfo*>(manager.getHandle(HAND))->getModelFlag(), 1 + 2 + 4 + 8);

    node->destroy();
    EXPECT_TRUE(task.release(&manager, taskModule));
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

TEST_F(HandNodeFixture, MissingModelEndsTheRefreshWithStatus4) {
    world.finder.hidden.insert(kBox);
    auto node = makeHand(0);
    node->init();
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(node->getLoadedModels(), 1);  // the detection model stays loaded
    EXPECT_EQ(world.finder.count(kDet), 1);
}

TEST_F(HandNodeFixture, SharedRingMemoryIsFreedWithItsHandleBeforeTheReferenceGoes) {
    ZaskAlgorithmHandleManager manager;
    module.hands = {handEntry(1, 0)};
    auto node = makeHand(128);
    node->attachZaskAlgorithmHandleManager(&manager);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ZaskHandleInfo* info = manager.getHandle(HAND);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getHandle(), node->getModuleHandle());
    EXPECT_EQ(static_cast<ZaskHandHandleInfo*>(info)->getModelFlag(), 1 + 2 + 128);
    EXPECT_EQ(module.liveRingMemory(), 1);

    node->destroy();
    EXPECT_EQ(module.liveRingMemory(), 0);
    EXPECT_EQ(module.liveHandles(), 1);  // the module waits for the frame's clean-up
    manager.cleanUnusedHandle();
    expectAllFreedInOrder();
}

TEST_F(HandNodeFixture, ReplacedModuleLivesUntilTheNodeFreedItsRingMemoryOnIt) {
    ZaskAlgorithmHandleManager manager;
    module.hands = {handEntry(1, 0)};
    auto node = makeHand(128);
    node->attachZaskAlgorithmHandleManager(&manager);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    void* old = node->getModuleHandle();
    ASSERT_EQ(module.liveRingMemory(), 1);

    // Another module takes the record's place while the node's ring memory sits on the old one.
    void* replacement = nullptr;
    vision::callModule(&vision::HandApi::HS_CreateHandler, vision::kVisionNoModule, &replacement);
    manager.getHandle(HAND)->setHandle(replacement);
    EXPECT_TRUE(module.isLive(old));  // the node has not checked out yet

    module.clearCalls();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->getModuleHandle(), replacement);
    EXPECT_FALSE(module.isLive(old));
    const auto at = [this](const std::string& call) {
        return std::find(module.calls.begin(), module.calls.end(), call) - module.calls.begin();
    };
    EXPECT_LT(at("HS_FreeResultForRingMemory(handle=h1)"), at("HS_ReleaseHandle(handle=h1)"));
    EXPECT_LT(at("HS_ReleaseHandle(handle=h1)"), static_cast<long>(module.calls.size()));
    EXPECT_EQ(module.misplacedRingFrees(), 0);
    EXPECT_EQ(module.ringMemoryOrphaned(), 0);
    EXPECT_EQ(module.count("HS_MallocResultForRingMemory(handle=h2"), 1);

    node->destroy();
    manager.cleanUnusedHandle();
    expectAllFreedInOrder();
}

TEST(HandleManager, ReplacedHandleWaitsForEveryParticipantHoldingIt) {
    registerZaskHandleInfoCreators();
    vt::ScriptedHandModule module;
    ZaskAlgorithmHandleManager manager;
    void* first = nullptr;
    ZaskSharedHandle a{HAND}, b{HAND};
    vision::callModule(&vision::HandApi::HS_CreateHandler, vision::kVisionNoModule, &first);
    ASSERT_NE(a.retain(&manager, first), nullptr);
    void* mineA = first;
    void* mineB = nullptr;
    ASSERT_EQ(b.obtain(&manager, mineB), ZaskSharedHandle::Obtain::Adopted);

    void* second = nullptr;
    vision::callModule(&vision::HandApi::HS_CreateHandler, vision::kVisionNoModule, &second);
    manager.getHandle(HAND)->setHandle(second);
    EXPECT_TRUE(a.check(&manager, mineA));
    EXPECT_TRUE(module.isLive(first));  // b still works on it
    EXPECT_TRUE(b.release(&manager, mineB));
    EXPECT_FALSE(module.isLive(first));
    EXPECT_EQ(manager.getHandle(HAND)->retiredCount(), 0u);

    // Nobody on a handle: replacing it frees it at once, as before.
    EXPECT_TRUE(a.release(&manager, mineA));
    void* third = nullptr;
    vision::callModule(&vision::HandApi::HS_CreateHandler, vision::kVisionNoModule, &third);
    manager.getHandle(HAND)->setHandle(third);
    EXPECT_FALSE(module.isLive(second));
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}
