#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Algorithm/ExpressionDetect/AlgorithmExpressionDetect.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/AlgorithmFaceAttr.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
using vision::testing::ScriptedFaceAttrModule;

namespace {

class AttributeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerZaskHandleInfoCreators();
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        setFaces(1);
        world.context.inputMidBuffers[1] = faces.get();
    }
    void setFaces(int32_t n) {
        faces->faceInfo.face_count = n;
        for (int32_t i = 0; i < n; ++i) faces->faceInfo.base_infos[i].id = 100 + i;
    }
    // Module results for n faces: boy probability p, expression type 3.
    void setResults(int32_t n, float boyProb = 0.9f) {
        module.result = vision::AIFaceAttrResult{};
        module.result.face_count = n;
        for (int32_t i = 0; i < n; ++i) {
            vision::AIFaceAttrInfo& info = module.result.attr_info[i];
            info.age = 20.0f + static_cast<float>(i);
            info.boy_prob = boyProb;
            info.attractive = 0.7f;
            info.happy_score = 0.8f;
            info.exp_type = 3;
            for (int k = 0; k < 7; ++k) info.exp_probs[k] = 0.1f * static_cast<float>(k);
        }
    }
    template <class Node>
    SharePtr<Node> make() {
        auto node = facetest::makeNode<Node>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    FaceAttributeBuffer* out() {
        return dynamic_cast<FaceAttributeBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    ScriptedFaceAttrModule module;
    facetest::NodeWorld world;
    SharePtr<FaceMidBuffer> faces;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(AttributeFixture, GraphNamesCreateTheFaceFamilyNodes) {
    const struct {
        const char* name;
        bool (*is)(ZaskAlgorithm*);
    } rows[] = {
        {"expression_detect", [](ZaskAlgorithm* a) { return dynamic_cast<AlgorithmExpressionDetect*>(a) != nullptr; }},
        {"face_attr", [](ZaskAlgorithm* a) { return dynamic_cast<AlgorithmFaceAttr*>(a) != nullptr; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(ZaskAlgorithmTypeMap.count(row.name));
        ZaskAlgorithmConfig config;
        config.type = ZaskAlgorithmTypeMap.at(row.name);
        EXPECT_TRUE(row.is(world.app->createAlgorithm(config).get()));
    }
}

TEST_F(AttributeFixture, ExpressionNodeFillsRecordsWithGenderByThresholds) {
    struct Row {
        float boyProb;
        int32_t gender;
    };
    const Row rows[] = {{0.9f, 1}, {0.6f, -1}, {0.5f, -1}, {0.4f, -1}, {0.1f, 2}};
    auto node = make<AlgorithmExpressionDetect>();
    node->updateIntParam({{"face_attr_detect_ability", 0x1f}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.boyProb);
        setResults(1, row.boyProb);
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        ASSERT_EQ(out()->attributes.size(), 1u);
        const FaceAttribute& record = *out()->attributes[0];
        EXPECT_EQ(record.gender, row.gender);
        EXPECT_FLOAT_EQ(record.age, 20.0f);
        EXPECT_EQ(record.exp_type, 3);
        EXPECT_EQ(record.exp_probs.size(), 7u);
    }
    EXPECT_EQ(module.last("FS_DoAttrPredictBatch"),
              "FS_DoAttrPredictBatch(handle=h1, format=0, width=720, height=1280, count=1, ability=0x1f)");
}

TEST_F(AttributeFixture, ExpressionNodeWithoutAbilityOrFacesAnswers129WithNoRecords) {
    auto node = make<AlgorithmExpressionDetect>();
    node->updateIntParam({{"face_attr_detect_ability", 0x4}});
    setResults(1);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    node->updateIntParam({{"face_attr_detect_ability", 0}});
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_TRUE(out()->attributes.empty());

    node->updateIntParam({{"face_attr_detect_ability", 0x4}});
    setFaces(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_EQ(module.predictCount, 1);
}

TEST_F(AttributeFixture, ExpressionNodeResultCountsAndFailures) {
    auto node = make<AlgorithmExpressionDetect>();
    node->updateIntParam({{"face_attr_detect_ability", 0x4}, {"face_attr_force_detect", 1}});
    setFaces(3);
    setResults(2);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(out()->attributes.size(), 2u);  // three faces, two results
    EXPECT_EQ(module.lastAbility, 0x10000004u);  // force rides along while set
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.lastAbility, 0x10000004u);

    module.result.attr_info[0].exp_type = 7;  // not an expression the module knows
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_TRUE(out()->attributes.empty());

    setResults(2);
    module.answers["FS_DoAttrPredictBatch"] = -5;
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BATCH_FAILED));
    EXPECT_EQ(log.count("FS_DoAttrPredictBatch fail:-5"), 1);
    EXPECT_TRUE(out()->attributes.empty());

    world.context.inputMidBuffers.erase(1);
    log.clear();
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    EXPECT_EQ(log.count("LEAssert_Return failed:retAIFaceInfo != nodeContext.inputMidBuffers.end()"), 1);
}

TEST_F(AttributeFixture, TaskFirstTheExpressionNodeAdoptsAndLoadsNoModel) {
    ZaskAlgorithmHandleManager manager;
    ZaskSharedHandle task(EXPRESSION_DETECT);
    void* taskModule = nullptr;
    const char model[] = "task";
    vision::callModule(&vision::FaceAttrApi::FS_CreateAttrHandlerFromBuf, vision::kVisionNoModule, 0, model,
                       int64_t(sizeof(model)), &taskModule);
    ASSERT_NE(task.retain(&manager, taskModule), nullptr);

    auto node = make<AlgorithmExpressionDetect>();
    node->attachZaskAlgorithmHandleManager(&manager);
    node->updateIntParam({{"face_attr_detect_ability", 0x4}});
    setResults(1);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->getModuleHandle(), taskModule);
    EXPECT_EQ(manager.getHandle(EXPRESSION_DETECT)->getUseCount(), 2);
    EXPECT_EQ(module.count("FS_CreateAttrHandlerFromBuf"), 1);
    EXPECT_TRUE(world.finder.lookups.empty());

    // Both released: the module waits for the clean-up.
    node->destroy();
    EXPECT_TRUE(task.release(&manager, taskModule));
    EXPECT_EQ(module.liveHandles(), 1);
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(AttributeFixture, AttributeNodeLoadsBothModelsPrivately) {
    ZaskAlgorithmHandleManager manager;
    auto node = make<AlgorithmFaceAttr>();
    node->attachZaskAlgorithmHandleManager(&manager);
    node->updateIntParam({{"face_attr_detect_ability", 0x2}});
    setResults(1);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_GE(module.calls.size(), 2u);
    EXPECT_EQ(module.calls[0], "FS_CreateAttrHandlerFromBuf(config=0, model=zv_face_attribute_v7.0)");
    EXPECT_EQ(module.calls[1], "FS_AttrLoadModelFromBuff(handle=h1, kind=1, model=zv_face_attribute_extra_v3.0)");
    EXPECT_EQ(manager.getHandle(FACE_ATTR), nullptr);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);

    // A missing extra model fails the initialisation and frees the module.
    world.finder.hidden.insert("faceattr/zv_face_attribute_extra_v3.0.model");
    auto second = make<AlgorithmFaceAttr>();
    second->init();
    EXPECT_EQ(second->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(facetest::profilerDetail(*second, 1), -1000);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(AttributeFixture, AttributeNodeFillsOnlyAskedFieldsAndKeepsGenderInTheMiddle) {
    auto node = make<AlgorithmFaceAttr>();
    node->updateIntParam({{"face_attr_detect_ability", 0x2}});
    setResults(1, 0.9f);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    const FaceAttribute& record = *out()->attributes[0];
    EXPECT_EQ(record.gender, 1);
    EXPECT_FLOAT_EQ(record.boyProb, 0.9f);
    EXPECT_FLOAT_EQ(record.age, 0.0f);  // not asked for
    EXPECT_EQ(record.exp_type, -1);
    EXPECT_EQ(module.count("FS_DoAttrPredict("), 1);  // one face: the single call

    setResults(1, 0.6f);  // undecided: the previous gender stays
    run(*node);
    EXPECT_EQ(out()->attributes[0]->gender, 1);
    EXPECT_FLOAT_EQ(out()->attributes[0]->boyProb, 0.6f);

    setFaces(2);
    setResults(2, 0.1f);
    run(*node);
    EXPECT_EQ(module.count("FS_DoAttrPredictBatch("), 1);
    EXPECT_EQ(out()->attributes.size(), 2u);
    EXPECT_EQ(out()->attributes[1]->gender, 2);
}

TEST_F(AttributeFixture, AttributeNodeAbilityZeroForceAndEmptyInputs) {
    auto node = make<AlgorithmFaceAttr>();
    node->updateIntParam({{"face_attr_detect_ability", 0x1}});
    setResults(1);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));

    node->updateIntParam({{"face_attr_detect_ability", 0}});
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_DISABLED));
    EXPECT_EQ(out()->attributes.size(), 1u);  // the previous records stay

    node->updateIntParam({{"face_attr_detect_ability", 0x1}, {"face_attr_force_detect", 1}});
    run(*node);
    EXPECT_EQ(module.lastAbility, 0x10000001u);
    run(*node);
    EXPECT_EQ(module.lastAbility, 0x1u);  // the force lasted one frame
    EXPECT_EQ(node->getIntParams().at("face_attr_force_detect"), 0);

    module.answers["FS_DoAttrPredict"] = -9;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(out()->attributes.empty());
    EXPECT_EQ(facetest::profilerDetail(*node, 2), -9);
    module.answers.clear();

    setFaces(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));  // an empty output, not 129
    world.context.inputMidBuffers.erase(1);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out()->attributes.empty());
}
