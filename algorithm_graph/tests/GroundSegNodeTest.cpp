#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/GroundSeg/AlgorithmGroundSeg.h"
#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "plane_slam/testing/ScriptedTarnSlam.h"
#include "vision/api/testing/ScriptedGroundSegModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

class GroundSegNodeFixture : public ::testing::Test {
protected:
    SharePtr<AlgorithmGroundSeg> make() {
        auto node = facetest::makeNode<AlgorithmGroundSeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    GroundSegResult* result() {
        auto* buffer = dynamic_cast<GroundSegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        return buffer ? buffer->result.get() : nullptr;
    }

    vt::ScriptedGroundSegModule module;
    plane_slam::testing::ScriptedTarnSlam slam;
    facetest::NodeWorld world;  // 720 x 1280
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(GroundSegNodeFixture, WithoutThePlaneTrackerStabilisationIsOffAndTheFrameStillSegments) {
    auto node = make();
    calv_testing::EngineLogCapture log;
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(log.count("groundseg slamResult == nodeContext.inputBuffers.end()"), 1);
    EXPECT_EQ(module.count("GS_SetParamF(handle=h1, id=3, value=0)"), 1);
    EXPECT_EQ(module.count("GS_InitModelFromBuf(handle=h1, model=zv_ground_seg_v2.1, layer=prob)"), 1);
    for (int id = 0; id < 4; ++id) EXPECT_EQ(module.count("GS_SetParamF(handle=h1, id=" + std::to_string(id)), id == 3 ? 2 : 1);
    const GroundSegResult& ground = *result();
    EXPECT_EQ(ground.width, 128);
    EXPECT_EQ(ground.height, 224);
    EXPECT_EQ(ground.srcImageWidth, 720);
    EXPECT_EQ(ground.srcImageHeight, 1280);
    ASSERT_EQ(ground.mask_data.size(), 114688u);
    EXPECT_EQ(ground.mask_data.back(), 42);

    module.answers["GS_DoGroundSegmentation"] = -4;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(result(), nullptr);
    EXPECT_EQ(log.count("groundseg algorithm fail:-4"), 1);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(GroundSegNodeFixture, TheTrackersHomographyAndIntrinsicsReachTheModule) {
    for (int i = 0; i < 9; ++i) slam.homography.H[i] = float(i);
    slam.homography.status = 3;
    slam.intrinsic = {500.0f, 600.0f, 360.0f, 640.0f};
    SharePtr<SlamBuffer> slamBuffer(new SlamBuffer());
    world.context.inputBuffers[1] = slamBuffer.get();
    auto node = make();
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(log.count("groundseg algorithm inputSlam slamInfo.isNull"), 1);

    slamBuffer->result = SharePtr<SlamResult>(new SlamResult());
    int trackerToken = 0;  // the tracker the plane-tracking node would publish
    slamBuffer->result->tracker = &trackerToken;
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(module.lastStatus, 3);
    EXPECT_FLOAT_EQ(module.lastH[8], 8.0f);
    const float k[9] = {500, 0, 360, 0, 600, 640, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(module.lastKin[i], k[i]) << i;
        EXPECT_FLOAT_EQ(module.lastKout[i], k[i]) << i;
    }
    EXPECT_EQ(module.count("GS_SetParamF(handle=h1, id=3, value=0)"), 0);
    node->destroy();
}
