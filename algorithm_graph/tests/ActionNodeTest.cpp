#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/Action/AlgorithmActionDetect.h"
#include "algorithm_graph/Algorithm/Action/AlgorithmActionRecognition.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/ActionApi.h"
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
    EXPECT_EQ(module.count("ActionRecognition_SetTemplateParams(handle=h1, templates=3, centres=3, feat=set, weights=null, "
                           "low=null, high=null, threshold=set)"), 1);
    EXPECT_EQ(module.lastArgs.target_num, 2);
    EXPECT_EQ(module.lastArgs.backbone_feat_dim, 7);
    auto* buffer = out<ActionRecognitionBuffer>();
    ASSERT_EQ(buffer->actions.size(), 2u);
    EXPECT_TRUE(buffer->valid);
    EXPECT_EQ(buffer->actions[0]->actionLabel, 2);
    EXPECT_FLOAT_EQ(buffer->actions[0]->actionScore, 0.3f);
    EXPECT_EQ(buffer->actions[1]->actionLabel, -1);
    EXPECT_FLOAT_EQ(buffer->actions[1]->actionScore, 0.0f);

    module.labels = {7, 1};  // 7 is past the three templates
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

namespace {

// One template record: one centre of constant features, low/high 0/100 and a
// threshold, as the template buffer lays it out.
std::vector<char> oneTemplateRecord(float feature, float threshold) {
    std::vector<float> values;
    values.push_back(1.0f);                      // center_num
    values.push_back(0.0f);                      // low
    values.push_back(100.0f);                    // high
    values.push_back(threshold);                 // threshold
    values.insert(values.end(), 768, feature);   // features
    values.insert(values.end(), 12, 1.0f);       // keypoint weights
    std::vector<char> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

}  // namespace

TEST_F(ActionFixture, RecognitionNodeReachesTheRealModule) {
    const auto* before = vision::ModuleRegistry<vision::ActionRecognitionApi>::get();
    vision::registerActionRecognitionModule();

    const std::string root = ::testing::TempDir() + "action_node_templates";
    std::filesystem::create_directories(root);
    {
        const std::vector<char> record = oneTemplateRecord(1.0f, 0.5f);
        std::ofstream(root + "/actionrec_tmpl", std::ios::binary).write(record.data(), std::streamsize(record.size()));
    }
    facetest::FolderResourceFinder finder(root);
    world.app->setResourceFinder(&finder);

    // Person 0 carries the template's features (distance 0); person 1 is 2
    // away in every value (distance 64 x 4 per joint).
    skeleton->featureValid = true;
    skeleton->backboneFeatureInfo = 6912;
    skeleton->heatmapInfo = 7344;
    skeleton->backboneFeature.assign(6912, 1.0f);
    skeleton->backboneFeature.insert(skeleton->backboneFeature.end(), 6912, 3.0f);
    skeleton->heatmap.assign(2 * 7344, 1.0f);
    world.context.inputBuffers[1] = skeleton.get();

    auto node = make<AlgorithmActionRecognition>();
    node->updateIntParam({{"action_recognition_model_type", int64_t(1)}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    auto* buffer = out<ActionRecognitionBuffer>();
    ASSERT_EQ(buffer->actions.size(), 2u);
    EXPECT_TRUE(buffer->actions[0]->isValid);
    EXPECT_EQ(buffer->actions[0]->actionLabel, 0);
    // (high - 0) x 0.03 / (high - low) + 0.5
    EXPECT_NEAR(buffer->actions[0]->actionScore, 0.53f, 1e-5);
    // (100 - 256) x 0.03 / 100 + 0.5 stays under the threshold.
    EXPECT_TRUE(buffer->actions[1]->isValid);
    EXPECT_EQ(buffer->actions[1]->actionLabel, -1);

    // A backbone of the wrong length is the module's refusal, not a read past
    // the buffer.
    skeleton->backboneFeatureInfo = 6000;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));

    node->destroy();
    vision::ModuleRegistry<vision::ActionRecognitionApi>::set(before);
}
