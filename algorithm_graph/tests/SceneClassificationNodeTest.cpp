// The scene, scene V3 and video classification nodes against scripted
// classifier modules.

#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/AlgorithmSceneRecognition.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecogV3Buffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Algorithm/VideoCls/VideoClsBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedSceneClsModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
using vision::testing::ScriptedC1Module;
using vision::testing::ScriptedC3ClsModule;
using vision::testing::ScriptedVideoClsModule;

namespace {

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        attributes = SharePtr<FaceAttrMidBuffer>(new FaceAttrMidBuffer());
        attributes->result.face_count = 2;
        world.context.inputMidBuffers[1] = attributes.get();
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
    SharePtr<FaceAttrMidBuffer> attributes;
    facetest::ExecuteWatch watch;
};

class SceneNodeTest : public SceneFixture {
protected:
    ScriptedC1Module module;
};

TEST_F(SceneNodeTest, NormalModeLoadsBothModelsRefinesAndNamesEveryClass) {
    auto node = make<AlgorithmSceneRecognition>();
    module.satisfy({3, 15});
    node->updateIntParam({{"scene_multi_label", 1}});
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("C1_CreateHandlerFromBuf(kind=1, model=c1small)"), 1);
    EXPECT_EQ(module.count("C1_CreateHandlerFromBuf(kind=3, model=c1det)"), 1);
    EXPECT_EQ(module.last("C1_Refine"), "C1_Refine(faces=2, multi=1)");
    EXPECT_EQ(module.count("C1_SetParam(handle=h1, id=1, value=1)"), 1);
    SceneRecognitionBuffer* b = out<SceneRecognitionBuffer>();
    ASSERT_EQ(b->classes.size(), 22u);
    EXPECT_EQ(b->chosen, 15);
    EXPECT_TRUE(b->classes[3]->satisfied);
    EXPECT_FLOAT_EQ(b->classes[3]->prob, 0.9f);
    EXPECT_FALSE(b->classes[4]->satisfied);
    EXPECT_EQ(b->classes[0]->name, "Baby");
    EXPECT_EQ(b->classes[15]->name, "Sky");
    EXPECT_EQ(b->classes[21]->name, "Other");

    // Nothing satisfied: the records follow the frame, the top class stays.
    module.satisfy({});
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(b->chosen, 15);
    EXPECT_FALSE(b->classes[15]->satisfied);
}

TEST_F(SceneNodeTest, OldModeSkipsDetectionModelRefineAndNames) {
    auto node = make<AlgorithmSceneRecognition>();
    node->updateIntParam({{"scene_recog_use_old", 1}});
    world.context.inputMidBuffers.clear();  // old mode needs no face attributes
    module.satisfy({2});
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(node->oldMode());
    EXPECT_EQ(module.count("C1_CreateHandlerFromBuf(kind=3"), 0);
    EXPECT_EQ(module.count("C1_Refine"), 0);
    SceneRecognitionBuffer* b = out<SceneRecognitionBuffer>();
    ASSERT_EQ(b->classes.size(), 22u);
    for (const auto& info : b->classes) EXPECT_EQ(info->name, "");
    EXPECT_EQ(b->chosen, 2);
}

TEST_F(SceneNodeTest, MissingFaceAttributesIs32InNormalMode) {
    auto node = make<AlgorithmSceneRecognition>();
    world.context.inputMidBuffers.clear();
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_INPUT_MISSING));
    world.context.inputMidBuffers[1] = SharePtr<ZaskMidBuffer>();
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_INPUT_MISSING));
}

TEST_F(SceneNodeTest, LoadFailures) {
    {
        // A key that is present but empty names no model: the finder's code.
        auto node = make<AlgorithmSceneRecognition>();
        node->updateStringParam({{"scene_model_key", ""}});
        node->init();
        EXPECT_FALSE(node->isInit());
        EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), -1000);
        EXPECT_EQ(module.liveHandles(), 0);
    }
    {
        // The detection model refused: 4, the classifier handle stays.
        module.answers["C1_CreateHandlerFromBuf"] = 0;
        world.finder.hidden.insert("scenerecognitionmodel/zv_c1_det_v3.0.model");
        auto node = make<AlgorithmSceneRecognition>();
        node->init();
        EXPECT_FALSE(node->isInit());
        EXPECT_NE(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), 0);
        EXPECT_EQ(module.liveHandles(), 1);
        node->destroy();
    }
}

TEST_F(SceneNodeTest, PredictFailureEmptiesTheRecords) {
    auto node = make<AlgorithmSceneRecognition>();
    module.satisfy({1});
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    module.answers["C1_DoPredict"] = -2;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(out<SceneRecognitionBuffer>()->classes.empty());
    EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_EXECUTE_ERROR), -2);
}

TEST_F(SceneFixture, SceneV3FillsClassesAndFeatureAndGivesTheRecordBack) {
    ScriptedC3ClsModule module;
    module.entries = {{7, 0.2f, 0}, {9, 0.8f, 1}};
    module.feature = {1.0f, 2.0f, 3.0f};
    auto node = make<AlgorithmSceneRecognitionV3>();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("C3Cls_SetParamF(handle=h1, id=2, value=2)"), 2);  // at load and at apply
    EXPECT_EQ(module.count("C3Cls_LoadModelFromBuff(handle=h1, kind=1, model=c3)"), 1);
    SceneRecogV3Buffer* b = out<SceneRecogV3Buffer>();
    ASSERT_EQ(b->classes.size(), 2u);
    EXPECT_EQ(b->classes[1]->id, 1);  // the entry's position, not the module's value
    EXPECT_FLOAT_EQ(b->classes[1]->confidence, 0.8f);
    EXPECT_TRUE(b->classes[1]->satisfied);
    EXPECT_FALSE(b->classes[0]->satisfied);
    EXPECT_EQ(b->feature, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(module.liveResults, 0);

    module.answers["C3Cls_DO"] = -5;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(b->classes.empty());
    EXPECT_TRUE(b->feature.empty());
    EXPECT_EQ(module.liveResults, 0);
}

TEST_F(SceneFixture, VideoClassification) {
    ScriptedVideoClsModule module;
    module.entries = {{4, 0.5f, 0.5f}, {6, 0.49f, 0.5f}, {8, 0.9f, 0.1f}};
    module.names = {{4, "dance"}, {6, "sport"}};
    auto node = make<AlgorithmVideoCls>();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.last("VideoCls_DO"), "VideoCls_DO(handle=h1, last=1)");
    VideoClsBuffer* b = out<VideoClsBuffer>();
    ASSERT_EQ(b->classes.size(), 3u);
    EXPECT_TRUE(b->classes[0]->satisfied);  // a score equal to its threshold
    EXPECT_FALSE(b->classes[1]->satisfied);
    EXPECT_EQ(b->classes[0]->name, "dance");
    EXPECT_EQ(b->classes[2]->name, "");  // no name for class 8
    EXPECT_EQ(b->classes[2]->classIndex, 8);
    EXPECT_FLOAT_EQ(b->classes[2]->threshold, 0.1f);

    node->updateIntParam({{"video_model_is_last", 0}});
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(b->classes.empty());
    EXPECT_EQ(module.lastIsLast, 0);

    node->updateIntParam({{"video_model_is_last", 1}});
    module.answers["VideoCls_DO"] = -3;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(b->classes.empty());
    EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_EXECUTE_ERROR), -3);
}

TEST_F(SceneFixture, GraphNamesCreateTheNodes) {
    for (AlgorithmType type : {SCENE_RECOGNITION, SCENE_RECOG_V3, VIDEO_CLS}) {
        ZaskAlgorithmConfig config;
        config.type = type;
        SharePtr<ZaskAlgorithm> node = world.app->createAlgorithm(config);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getType(), type);
    }
}

}  // namespace
