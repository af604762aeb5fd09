#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/SceneNormal/AlgorithmSceneNormal.h"
#include "algorithm_graph/Algorithm/SceneNormal/SceneNormalBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedSceneNormalModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class SceneNormalNodeFixture : public ::testing::Test {
protected:
    SceneNormalNodeFixture() : world(8, 4) {
        for (size_t i = 0; i < world.pixels.size(); ++i) world.pixels[i] = uint8_t(i);
    }
    SharePtr<AlgorithmSceneNormal> make() {
        auto node = facetest::makeNode<AlgorithmSceneNormal>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    SceneNormalInfo* info() {
        auto* buffer = dynamic_cast<SceneNormalBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        return buffer ? buffer->info.get() : nullptr;
    }

    vt::ScriptedSceneNormalModule module;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(SceneNormalNodeFixture, TheFrameGoesWithoutItsAlphaAtItsOwnSize) {
    module.map.assign(128 * 224 * 3, 7);
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("Dorvo_SceneNormal_setParams(handle=h1, flag=0, value=0)"), 1);
    EXPECT_EQ(module.count("Dorvo_SceneNormal_initFromBuf(handle=h1, kind=0, model=dorvo_scene_normal_v2.0)"), 1);
    EXPECT_EQ(module.lastInput.image.width, 8);
    EXPECT_EQ(module.lastInput.image.height, 4);
    EXPECT_EQ(module.lastInput.image.channels, 3);
    ASSERT_EQ(module.lastImage.size(), size_t(8 * 4 * 3));
    for (size_t p = 0; p < 32; ++p) {
        for (size_t c = 0; c < 3; ++c) ASSERT_EQ(module.lastImage[p * 3 + c], world.pixels[p * 4 + c]) << p;
    }
    EXPECT_EQ(info()->width, 128);
    EXPECT_EQ(info()->height, 224);
    EXPECT_EQ(info()->mask_data.size(), size_t(128 * 224 * 3));
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(SceneNormalNodeFixture, MapsBeyond128By224OrNotThreeChannelsAreNotPublished) {
    module.map.assign(64 * 32 * 3, 7);
    module.width = 64;
    module.height = 32;
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    struct Case {
        int32_t width, height, channels;
    };
    const Case refused[] = {{129, 224, 3}, {128, 225, 3}, {128, 224, 1}, {-1, 4, 3}};
    for (const Case& c : refused) {
        module.width = c.width;
        module.height = c.height;
        module.channels = c.channels;
        module.map.assign(size_t(std::max(c.width, 1)) * size_t(c.height) * size_t(c.channels), 9);
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS)) << c.width;
        EXPECT_EQ(info()->width, 64) << c.width;
        EXPECT_EQ(info()->mask_data.back(), 7) << c.width;
    }
    module.answers["Dorvo_SceneNormal_process"] = -1;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(info(), nullptr);

    calv_testing::EngineLogCapture log;
    world.image->setPixelFormat(static_cast<LEPixelFormat>(2));
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));
    EXPECT_EQ(log.count("SceneNormal invalid pixel format 2"), 1);
    node->destroy();
}

TEST_F(SceneNormalNodeFixture, AnEmptyModelKeyLoadsTheDefaultModel) {
    auto node = make();
    node->updateStringParam({{"scene_normal_model_key", ""}});
    node->init();
    EXPECT_TRUE(node->isInit());
    EXPECT_EQ(module.count("Dorvo_SceneNormal_initFromBuf(handle=h1, kind=0, model=dorvo_scene_normal_v2.0)"), 1);
    node->destroy();
}
