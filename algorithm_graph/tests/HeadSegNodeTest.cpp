#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/HeadSeg/AlgorithmHeadSeg.h"
#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedHeadSegModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class HeadSegNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        world.context.inputMidBuffers[1] = faces.get();
    }
    void setFaces(int32_t n) {
        faces->faceInfo.face_count = n;
        for (int32_t i = 0; i < n; ++i) {
            faces->faceInfo.base_infos[i].id = 100 + i;
            faces->faceInfo.base_infos[i].points_array[5] = {float(10 * i), 3.0f};
        }
    }
    SharePtr<AlgorithmHeadSeg> make() {
        auto node = facetest::makeNode<AlgorithmHeadSeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    HeadSegBuffer* out() { return dynamic_cast<HeadSegBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }

    vt::ScriptedHeadSegModule module;
    facetest::NodeWorld world;  // 720 x 1280
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
};

}  // namespace

TEST_F(HeadSegNodeFixture, AtMostTwoFacesReachTheModule) {
    setFaces(3);
    module.setResults(2, 4);
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(module.lastFaces.size(), 2u);
    EXPECT_EQ(module.lastFaces[0].face_id, 100);
    EXPECT_EQ(module.lastFaces[1].face_id, 101);
    EXPECT_FLOAT_EQ(module.lastFaces[1].points[5].x, 10.0f);
    EXPECT_EQ(module.count("HSeg_SetConfig(handle=h1, width=128, height=128)"), 1);
    ASSERT_EQ(out()->heads.size(), 2u);
    const HeadSegInfo& head = *out()->heads[1];
    EXPECT_EQ(head.face_id, 101);
    EXPECT_EQ(head.srcWidth, 720);
    EXPECT_EQ(head.srcHeight, 1280);
    EXPECT_EQ(head.channel, 1);
    ASSERT_EQ(head.alpha.size(), 16u);
    EXPECT_EQ(head.alpha[15], 11);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(HeadSegNodeFixture, CameraMatrixTakesTheFrameScalesOut) {
    setFaces(1);
    module.setResults(1, 2);
    world.image->setXScale(0.5f);
    world.image->setYScale(0.25f);
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    const HeadSegInfo& head = *out()->heads[0];
    ASSERT_EQ(head.matrix, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(head.cameraMatrix, (std::vector<double>{2, 4, 3, 16, 20, 6}));
    EXPECT_DOUBLE_EQ(head.xScale, 0.5);
    EXPECT_DOUBLE_EQ(head.yScale, 0.25);
    node->destroy();
}

TEST_F(HeadSegNodeFixture, NoFacesNoHeadsOrAFailedRunClearTheHeads) {
    setFaces(1);
    module.setResults(1, 2);
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));

    setFaces(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_TRUE(out()->heads.empty());

    setFaces(1);
    module.setResults(0, 2);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));

    module.setResults(1, 2);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    calv_testing::EngineLogCapture log;
    module.answers["HSeg_DoHeadSeg"] = -7;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(out()->heads.empty());
    EXPECT_EQ(log.count("HSeg_DoHeadSeg fail:-7"), 1);
    node->destroy();
}

TEST_F(HeadSegNodeFixture, GraphNamesCreateTheHeadSegNode) {
    initAlgorithmRegister();
    for (const char* name : {"headseg"}) {
        auto found = ZaskAlgorithmTypeMap.find(name);
        ASSERT_NE(found, ZaskAlgorithmTypeMap.end()) << name;
        ZaskAlgorithmConfig config;
        config.type = found->second;
        EXPECT_NE(dynamic_cast<AlgorithmHeadSeg*>(world.app->createAlgorithm(config).get()), nullptr) << name;
    }
}
