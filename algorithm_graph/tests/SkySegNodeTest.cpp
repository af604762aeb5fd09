#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/SkySeg/AlgorithmSkySeg.h"
#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedSkySegModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

class SkySegNodeFixture : public ::testing::Test {
protected:
    SharePtr<AlgorithmSkySeg> make() {
        auto node = facetest::makeNode<AlgorithmSkySeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    SkyResult* result() {
        auto* buffer = dynamic_cast<SkySegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        return buffer ? buffer->result.get() : nullptr;
    }

    vt::ScriptedSkySegModules module;
    facetest::NodeWorld world;  // 720 x 1280
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(SkySegNodeFixture, LargeMasksArePublishedScaledToFit128By224) {
    struct Case {
        int32_t width, height, publishedWidth, publishedHeight;
    };
    const Case cases[] = {
        {256, 256, 128, 128}, {160, 320, 112, 224}, {128, 224, 128, 224}, {100, 100, 100, 100}, {720, 360, 128, 64},
    };
    for (const Case& c : cases) {
        module.outWidth = c.width;
        module.outHeight = c.height;
        auto node = make();
        ASSERT_EQ(run(*node), kOk) << c.width << "x" << c.height;
        const SkyResult& sky = *result();
        EXPECT_EQ(sky.width, c.publishedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(sky.height, c.publishedHeight) << c.width << "x" << c.height;
        ASSERT_EQ(sky.mask_data.size(), size_t(c.publishedWidth) * size_t(c.publishedHeight));
        EXPECT_EQ(sky.mask_data.back(), module.value);  // a uniform mask stays uniform
        EXPECT_TRUE(sky.valid);
        EXPECT_EQ(sky.channel, 1);
        node->destroy();
    }
    EXPECT_EQ(module.count("SS_InitModelFromBuf(handle=h1, kind=1, model=zv_skyseg_v7.0)"), 1);
    EXPECT_EQ(module.count("SS_SetParam(handle=h1, 128, 224)"), 1);
    EXPECT_EQ(module.count("SS_DoSkySegment(handle=h1, format=0, width=720, height=1280, value=256)"), 1);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(SkySegNodeFixture, SkyArGetsTheDeviceRotationWheneverItIsAnnounced) {
    CommonIntParams ints{{"device_rotation_is_available", 0}, {"device_is_forward", 0}};
    CommonFloatParams floats{{"device_rotation_quat_0", 0.5f},
                             {"device_rotation_quat_1", -0.25f},
                             {"device_rotation_quat_2", 0.125f},
                             {"device_rotation_quat_3", 1.0f}};
    world.context.intParams = &ints;
    world.context.floatParams = &floats;
    auto node = make();
    node->updateIntParam({{"skyseg_is_dorvo_viz", 1}, {"skyseg_guided_filters", 5}});
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(module.count("SkyAr_initFromBuf"), 1);
    EXPECT_EQ(module.lastParams.guided_filters, 5);
    EXPECT_TRUE(module.lastParams.stop_for_low_angle);
    EXPECT_DOUBLE_EQ(module.lastQuaternion[0], 0.5);
    EXPECT_DOUBLE_EQ(module.lastQuaternion[1], -0.25);
    EXPECT_DOUBLE_EQ(module.lastQuaternion[3], 1.0);
    EXPECT_FALSE(module.lastForward);

    // Not announced: zeros, and forward by default.
    CommonIntParams none;
    world.context.intParams = &none;
    ASSERT_EQ(run(*node), kOk);
    EXPECT_DOUBLE_EQ(module.lastQuaternion[0], 0.0);
    EXPECT_TRUE(module.lastForward);

    // Back to the vision library's module.
    node->updateIntParam({{"skyseg_is_dorvo_viz", 0}});
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(module.count("SkyAr_ReleaseHandle"), 1);
    EXPECT_EQ(module.count("SS_CreateHandler"), 1);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(SkySegNodeFixture, BadFormatsFailuresAndOversizedMasks) {
    auto node = make();
    ASSERT_EQ(run(*node), kOk);
    {
        calv_testing::EngineLogCapture log;
        world.image->setPixelFormat(static_cast<LEPixelFormat>(2));
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));
        EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);
        world.image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
    }
    calv_testing::EngineLogCapture log;
    module.answers["SS_DoSkySegment"] = -2;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(result(), nullptr);
    EXPECT_EQ(log.count("skyseg algorithm fail:-2"), 1);

    // A shape larger than the mask buffer is never handed to the module.
    module.answers.clear();
    module.outWidth = 1024;
    module.outHeight = 1024;
    module.clearCalls();
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(module.count("SS_DoSkySegment"), 0);
    node->destroy();
}

TEST_F(SkySegNodeFixture, AnEmptyModelKeyNamesAnEmptyModel) {
    auto node = make();
    node->updateStringParam({{"skyseg_model_key", ""}});
    node->init();
    EXPECT_FALSE(node->isInit());
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(module.liveHandles(), 0);
}
