#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/Kaveno/AlgorithmKaveno.h"
#include "algorithm_graph/Algorithm/Kaveno/KavenoBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedKavenoModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class KavenoNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        faces->faceInfo.face_count = 1;
        faces->faceInfo.base_infos[0].id = 42;
        world.context.inputMidBuffers[1] = faces.get();
    }
    SharePtr<AlgorithmKaveno> make() {
        auto node = facetest::makeNode<AlgorithmKaveno>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    KavenoBuffer* out() { return dynamic_cast<KavenoBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }

    vt::ScriptedKavenoModule module;
    facetest::NodeWorld world{4, 2};
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
};

}  // namespace

TEST_F(KavenoNodeFixture, RunPublishesTheGeneratedImage) {
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.calls[0], "kaveno_CreateHandle()");
    EXPECT_EQ(module.calls[1], "kaveno_SetParamF(handle=h1, id=0, value=0)");
    EXPECT_EQ(module.calls[2], "kaveno_LoadModelFromBuff(handle=h1, kind=0, model=zv_kaveno_v1.0)");
    EXPECT_EQ(module.lastArgs.face_count, 1);
    EXPECT_EQ(module.lastArgs.face_ids[0], 42);
    ASSERT_EQ(out()->infos.size(), 1u);
    const KavenoInfo& info = *out()->infos[0];
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 1);
    EXPECT_EQ(info.image_width, 4);
    EXPECT_EQ(info.image_height, 2);
    EXPECT_EQ(info.image, std::vector<uint8_t>(8, 5));
    const float affine[6] = {1, 2, 3, 4, 5, 6};
    const LustrinEngine::Matrix4x4f expected = affineToMatrix(affine);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(info.affine.Get(r, c), expected.Get(r, c));
    }
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.liveResults, 0);
}

TEST_F(KavenoNodeFixture, ACountAboveOnePublishesTheOneImageOnce) {
    auto node = make();
    module.resultCount = 3;
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(out()->infos.size(), 1u);
    EXPECT_EQ(out()->infos[0]->image, std::vector<uint8_t>(8, 5));
    node->destroy();
}

TEST_F(KavenoNodeFixture, BothSpellingsOfASettingReachTheSameParameter) {
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.clearCalls();
    node->updateFloatParam({{"kaveno_kkavenop3", 0.25f}, {"kaveno_kkavenoP3", 0.75f}, {"kaveno_kkavenop7", 2.0f}});
    run(*node);
    EXPECT_EQ(module.count("kaveno_SetParamF(handle=h1, id=103, value=0.25)"), 1);
    EXPECT_EQ(module.count("kaveno_SetParamF(handle=h1, id=103, value=0.75)"), 1);
    EXPECT_EQ(module.count("kaveno_SetParamF(handle=h1, id=107, value=2)"), 1);
    module.clearCalls();
    run(*node);
    EXPECT_EQ(module.count("kaveno_SetParamF"), 0);
    node->destroy();
}

TEST_F(KavenoNodeFixture, CropTypeChangeRecreatesOnTheNextFrameWithTheSettingsKept) {
    auto node = make();
    node->updateFloatParam({{"kaveno_kkavenop1", 0.5f}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.clearCalls();
    node->updateIntParam({{"kaveno_crop_type", 2}});
    run(*node);
    EXPECT_EQ(module.calls[0], "kaveno_ReleaseRet()");
    EXPECT_EQ(module.calls[1], "kaveno_ReleaseHandle(handle=h1)");
    EXPECT_EQ(module.calls[2], "kaveno_CreateHandle()");
    EXPECT_EQ(module.calls[3], "kaveno_SetParamF(handle=h2, id=0, value=2)");
    // The new module is given the setting the graph still holds.
    EXPECT_EQ(module.count("kaveno_SetParamF(handle=h2, id=101, value=0.5)"), 1);
    EXPECT_EQ(module.last("kaveno_DO"), "kaveno_DO(handle=h2, format=0, faces=1)");
    node->destroy();
}

TEST_F(KavenoNodeFixture, ThreeChannelFrameRunsLikeTheFourChannelFrameOfItsOrder) {
    struct Row {
        int32_t threeFormat;
        int32_t fourFormat;
    };
    for (const Row& row : {Row{2, 1}, Row{3, 0}}) {
        // The same colours as three channels and as four.
        std::vector<uint8_t> three(4 * 2 * 3), four(4 * 2 * 4);
        for (size_t p = 0; p < 8; ++p) {
            for (size_t c = 0; c < 3; ++c) {
                three[p * 3 + c] = uint8_t(10 * p + c);
                four[p * 4 + c] = uint8_t(10 * p + c);
            }
            four[p * 4 + 3] = 255;
        }
        auto node = make();
        world.image->setPixelFormat(static_cast<LEPixelFormat>(row.fourFormat));
        world.image->setData(four.data());
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        const vision::KavenoArgs fourArgs = module.lastArgs;
        const std::vector<uint8_t> fourSeen = module.lastImage;

        world.image->setPixelFormat(static_cast<LEPixelFormat>(row.threeFormat));
        world.image->setData(three.data());
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        EXPECT_EQ(module.lastArgs.pixel_format, fourArgs.pixel_format);
        EXPECT_EQ(module.lastArgs.bytes_per_row, fourArgs.bytes_per_row);
        EXPECT_EQ(module.lastImage, fourSeen);
        node->destroy();
    }
    world.image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
    world.image->setData(world.pixels.data());
}

TEST_F(KavenoNodeFixture, NoFacesFailuresAndMissingInputs) {
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    faces->faceInfo.face_count = 0;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out()->infos.empty());
    faces->faceInfo.face_count = 1;

    module.resultCount = 0;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    module.resultCount = 1;
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    {
        calv_testing::EngineLogCapture log;
        module.answers["kaveno_DO"] = -4;
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
        EXPECT_TRUE(out()->infos.empty());
        EXPECT_EQ(log.count("AlgorithmKaveno do execute failed: -4"), 1);
        module.answers.clear();
    }
    world.context.inputMidBuffers.erase(1);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    world.context.inputMidBuffers[1] = faces.get();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    auto image = world.context.inputBuffers[0];
    world.context.inputBuffers.erase(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    EXPECT_TRUE(out()->infos.empty());
    world.context.inputBuffers[0] = image;
    node->destroy();

    // A model the module refuses leaves no module behind; the next frame retries.
    module.answers["kaveno_LoadModelFromBuff"] = -7;
    auto failing = make();
    failing->init();
    EXPECT_EQ(failing->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_INIT_FAILED));
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.liveResults, 0);
    module.answers.clear();
    failing->init();
    EXPECT_TRUE(failing->isInit());
    failing->destroy();
}

TEST_F(KavenoNodeFixture, GraphNameCreatesTheNode) {
    initAlgorithmRegister();
    ZaskAlgorithmConfig config;
    config.type = ZaskAlgorithmTypeMap.at("kaveno");
    EXPECT_NE(dynamic_cast<AlgorithmKaveno*>(world.app->createAlgorithm(config).get()), nullptr);
}
