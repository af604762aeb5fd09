#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/AfterEffect/AfterEffectBuffer.h"
#include "algorithm_graph/Algorithm/AfterEffect/AlgorithmAfterEffect.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedAfterEffectModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class AfterEffectNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        attrs = SharePtr<FaceAttrMidBuffer>(new FaceAttrMidBuffer());
        world.context.inputMidBuffers[1] = faces.get();
        module.ret.score = 1.0f;
        module.ret.face_score = 2.0f;
        module.ret.quality = 3.0f;
        module.ret.sharpness = 4.0f;
        module.ret.meaningless_prob = 5.0f;
        module.ret.portrait_score = 6.0f;
    }
    SharePtr<AlgorithmAfterEffect> make() {
        auto node = facetest::makeNode<AlgorithmAfterEffect>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    AfterEffectBuffer* out() {
        return dynamic_cast<AfterEffectBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    vt::ScriptedAfterEffectModule module;
    facetest::NodeWorld world{64, 32};
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
    SharePtr<FaceAttrMidBuffer> attrs;
};

}  // namespace

TEST_F(AfterEffectNodeFixture, EverySettingReachesItsOwnModuleKind) {
    auto node = make();
    run(*node);
    EXPECT_EQ(module.calls[1], "AfterEffect_LoadModelFromBuff(handle=h1, kind=0, model=zv_after_effect_v6.0)");
    for (const char* call : {"AfterEffect_SetParamF(handle=h1, id=0, value=0)",
                             "AfterEffect_SetParamF(handle=h1, id=1, value=60)",
                             "AfterEffect_SetParamF(handle=h1, id=2, value=1)",
                             "AfterEffect_SetParamF(handle=h1, id=3, value=6)",
                             "AfterEffect_SetParamF(handle=h1, id=4, value=0)",
                             "AfterEffect_SetParamF(handle=h1, id=5, value=1)"}) {
        EXPECT_EQ(module.count(call), 1) << call;
    }
    module.clearCalls();
    node->updateIntParam({{"after_effect_sample_max_cover", 9}});
    run(*node);
    EXPECT_EQ(module.calls, (std::vector<std::string>{"AfterEffect_SetParamF(handle=h1, id=3, value=9)"}));
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(AfterEffectNodeFixture, WithoutFunctionTypeOneNothingIsScored) {
    auto node = make();
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    node->updateIntParam({{"after_effect_func_type", 2}});
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("AfterEffect_DO"), 0);
    ASSERT_NE(out(), nullptr);
    EXPECT_TRUE(out()->scores.empty());
    node->destroy();
}

TEST_F(AfterEffectNodeFixture, ScoresAndFrameTime) {
    struct Row {
        bool asFloat;
        bool asInt;
        int32_t expected;
    };
    for (const Row& row : {Row{false, false, 0}, Row{false, true, 0}, Row{true, false, 1234}, Row{true, true, 1234}}) {
        auto node = make();
        node->updateIntParam({{"after_effect_func_type", 1}});
        if (row.asInt) node->updateIntParam({{"after_effect_video_time_stamp", 777}});
        if (row.asFloat) node->updateFloatParam({{"after_effect_video_time_stamp", 1234.7f}});
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        EXPECT_EQ(module.lastArgs.type, 1);
        EXPECT_EQ(module.lastArgs.timestamp, row.expected);
        EXPECT_EQ(module.lastArgs.base.image_width, 64);
        EXPECT_EQ(module.lastArgs.face_info, &faces->faceInfo);
        ASSERT_EQ(out()->scores.size(), 1u);
        const LEScoreInfo& info = *out()->scores[0];
        EXPECT_EQ(info.time, row.expected);
        EXPECT_FLOAT_EQ(info.score, 1.0f);
        EXPECT_FLOAT_EQ(info.sharepness_score, 4.0f);
        EXPECT_FLOAT_EQ(info.portrait_score, 6.0f);
        node->destroy();
    }
}

TEST_F(AfterEffectNodeFixture, AttributesOnlyWithAFaceAndTheAttributeInput) {
    struct Row {
        int64_t use;
        int32_t faces;
        bool linked;
        bool passed;
    };
    for (const Row& row : {Row{1, 1, true, true}, Row{1, 0, true, false}, Row{1, 1, false, false},
                           Row{0, 1, true, false}}) {
        faces->faceInfo.face_count = row.faces;
        world.context.inputMidBuffers.erase(2);
        if (row.linked) world.context.inputMidBuffers[2] = attrs.get();
        auto node = make();
        node->updateIntParam({{"after_effect_func_type", 1}, {"after_effect_use_face_attr", row.use}});
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        EXPECT_EQ(module.lastArgs.face_attr, row.passed ? &attrs->result : nullptr)
            << row.use << " " << row.faces << " " << row.linked;
        node->destroy();
    }
}

TEST_F(AfterEffectNodeFixture, FailuresAndMissingInputs) {
    auto node = make();
    node->updateIntParam({{"after_effect_func_type", 1}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    {
        calv_testing::EngineLogCapture log;
        module.answers["AfterEffect_DO"] = -104;
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
        EXPECT_TRUE(out()->scores.empty());
        EXPECT_EQ(log.count("AfterEffect_DO fail:-104"), 1);
        int32_t detail = 0;
        EXPECT_TRUE(node->getProfiler()->getIntParam(PROFILER_EXECUTE_ERROR, detail));
        EXPECT_EQ(detail, -104);
    }
    module.answers.clear();
    world.context.inputMidBuffers.erase(1);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    world.context.inputMidBuffers[1] = faces.get();
    world.image->setPixelFormat(static_cast<LEPixelFormat>(7));
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));
    node->destroy();

    module.answers["AfterEffect_LoadModelFromBuff"] = -102;
    auto failing = make();
    failing->init();
    EXPECT_FALSE(failing->isInit());
    int32_t detail = 0;
    EXPECT_TRUE(failing->getProfiler()->getIntParam(PROFILER_INIT_ERROR, detail));
    EXPECT_EQ(detail, -102);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(AfterEffectNodeFixture, GraphNameCreatesTheNode) {
    initAlgorithmRegister();
    auto found = ZaskAlgorithmTypeMap.find("after_effect");
    ASSERT_NE(found, ZaskAlgorithmTypeMap.end());
    ZaskAlgorithmConfig config;
    config.type = found->second;
    EXPECT_NE(dynamic_cast<AlgorithmAfterEffect*>(world.app->createAlgorithm(config).get()), nullptr);
}
