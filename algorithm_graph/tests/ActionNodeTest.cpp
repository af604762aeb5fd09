#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/Action/AlgorithmActionDetect.h"
#include "algorithm_graph/Algorithm/Action/AlgorithmActionRecognition.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedActionModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

// Skeleton people from a 720 x 1280 source; key point 0 at (0.25, 0.75).
class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        skeleton = SharePtr<SkeletonBuffer>(new SkeletonBuffer());
        skeleton->srcWidth = 720;
        skeleton->srcHeight = 1280;
        setPeople(2);
    }
    void setPeople(int n) {
        skeleton->skeletons.clear();
        for (int i = 0; i < n; ++i) {
            SharePtr<SkeletonInfo> person(new SkeletonInfo());
            person->ID = 40 + i;
            person->key_points_xy.assign(18, {0.5f, 0.5f});
            person->key_points_xy[0] = {0.25f, 0.75f};
            person->key_points_detected.assign(18, 1);
            person->key_points_detected[1] = 0;
            skeleton->skeletons.push_back(person);
        }
    }
    template <class Node>
    SharePtr<Node> make() {
        auto node = facetest::makeNode<Node>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    template <class Buffer>
    Buffer* out() {
        return dynamic_cast<Buffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    facetest::NodeWorld world;
    SharePtr<SkeletonBuffer> skeleton;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(ActionFixture, DetectionWithoutEnabledModelsPublishesIdsOnly) {
    vt::ScriptedActionDetectModule module;
    world.context.inputBuffers[0] = skeleton.get();
    auto node = make<AlgorithmActionDetect>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("AD_InitModelFromBuf(handle=h1, model=zv_pose_detection_v3.0, kind=1)"), 1);
    EXPECT_EQ(module.count("AD_InitModelFromBuf(handle=h2, model=zv_action_detection_v5.0, kind=2)"), 1);
    EXPECT_EQ(module.count("AD_DoActionDetection"), 0);
    auto* buffer = out<ActionDetectBuffer>();
    ASSERT_EQ(buffer->actions.size(), 2u);
    EXPECT_EQ(buffer->actions[1]->ID, 41);
    EXPECT_EQ(buffer->actions[1]->index, 1);
    EXPECT_EQ(buffer->actions[1]->staticResult, 0);
    EXPECT_EQ(buffer->actions[1]->sequenceResult, 0);
}

TEST_F(ActionFixture, EnabledModelsSeeSourcePixelsAndAKeyChangeReloadsBoth) {
    vt::ScriptedActionDetectModule module;
    world.context.inputBuffers[0] = skeleton.get();
    auto node = make<AlgorithmActionDetect>();
    node->updateIntParam({{"action_detect_static_enabled", int64_t(1)}, {"action_detect_sequence_enabled", int64_t(1)}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(module.inputs.size(), 4u);
    EXPECT_FLOAT_EQ(module.inputs[0].points[0].x, 180.0f);
    EXPECT_FLOAT_EQ(module.inputs[0].points[0].y, 320.0f);
    EXPECT_EQ(module.inputs[0].points[0].visible, 1);
    EXPECT_EQ(module.inputs[0].points[1].visible, 0);
    EXPECT_EQ(module.inputs[0].kind, 1);
    EXPECT_EQ(module.inputs[1].kind, 2);
    EXPECT_EQ(out<ActionDetectBuffer>()->actions[0]->staticResult, 0x5);
    EXPECT_EQ(out<ActionDetectBuffer>()->actions[0]->sequenceResult, 0x30);

    module.clearCalls();
    node->updateStringParam({{"action_detect_sequence_model_key", "actionmodel/zv_action_detection_v5.0.model"}});
    run(*node);
    EXPECT_EQ(module.count("AD_ReleaseHandle"), 2);
    EXPECT_EQ(module.count("AD_CreateHandler"), 2);
    EXPECT_NE(node->getStaticHandle(), nullptr);
    EXPECT_NE(node->getSequenceHandle(), nullptr);
    module.clearCalls();
    run(*node);
    EXPECT_EQ(module.count("AD_CreateHandler"), 0);  // only once per change
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(ActionFixture, RecognitionScoresByClassAndRefusesLabelsOutsideTheTemplate) {
    vt::ScriptedActionRecognitionModule module;
    module.valid = {1, 1, 0};
    module.labels = {2, -1, 0};
    module.scores = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    skeleton->featureValid = true;
    skeleton->backboneFeatureInfo = 7;
    skeleton->backboneFeature.assign(10, 1.0f);
    world.context.inputBuffers[1] = skeleton.get();
    auto node = make<AlgorithmActionRecognition>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("ActionRecognition_LoadTemplateFromBuff(handle=h1, data=actionrec_tmpl)"), 1);
    EXPECT_EQ(module.count("ActionRecognition_SetTemplateParams(handle=h1, classes=3, templates=2)"), 1);
    EXPECT_EQ(module.lastArgs.targetCount, 2);
    EXPECT_EQ(module.lastArgs.featureInfo, 7);
    auto* buffer = out<ActionRecognitionBuffer>();
    ASSERT_EQ(buffer->actions.size(), 2u);
    EXPECT_TRUE(buffer->valid);
    EXPECT_EQ(buffer->actions[0]->actionLabel, 2);
    EXPECT_FLOAT_EQ(buffer->actions[0]->actionScore, 0.3f);
    EXPECT_EQ(buffer->actions[1]->actionLabel, -1);
    EXPECT_FLOAT_EQ(buffer->actions[1]->actionScore, 0.0f);

    module.labels = {7, 1};  // 7 is past the three classes
    run(*node);
    EXPECT_EQ(buffer->actions[0]->actionLabel, 7);
    EXPECT_FLOAT_EQ(buffer->actions[0]->actionScore, 0.0f);
    EXPECT_FLOAT_EQ(buffer->actions[1]->actionScore, 0.5f);
    EXPECT_EQ(module.count("ActionRecognition_MallocResultMemory"), 1);

    // An invalid backbone is a failure that keeps the records.
    skeleton->featureValid = false;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(buffer->actions.size(), 2u);

    // Nobody: success and no records.
    skeleton->featureValid = true;
    setPeople(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(buffer->actions.empty());

    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.liveTemplates, 0);
    EXPECT_EQ(module.liveResults, 0);
}

TEST_F(ActionFixture, RecognitionWithoutTemplateFileFailsInit) {
    vt::ScriptedActionRecognitionModule module;
    world.finder.hidden.insert("actionrec_tmpl");
    auto node = make<AlgorithmActionRecognition>();
    node->init();
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(module.liveHandles(), 0);
}
