#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/ClothesSeg/AlgorithmClothesSeg.h"
#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedClothesSegModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

TEST(ClothesSegNode, PublishesTheMaskAndBoxAndClearsThemOnFailure) {
    vt::ScriptedClothesSegModule module;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
    auto node = facetest::makeNode<AlgorithmClothesSeg>(world.app.get());
    facetest::watchExecute(*node, watch);
    module.output = {nullptr, 4, 2, 0.5f, -0.25f, 10, 20, 30, 40};
    module.mask = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("ClothesSeg_LoadModelFromBuff(handle=h1, kind=0, model=zv_clothes_seg_v3.0)"), 1);
    EXPECT_EQ(module.count("ClothesSeg_SetParamF(handle=h1, id=0, value=3)"), 1);
    EXPECT_EQ(module.count("ClothesSeg_SetParamF(handle=h1, id=1, value=3)"), 1);
    auto* buffer = dynamic_cast<ClothesSegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    const ClothesSegInfo& info = *buffer->info;
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.left, 10);
    EXPECT_EQ(info.bottom, 40);
    EXPECT_FLOAT_EQ(info.shiftY, -0.25f);
    EXPECT_EQ(info.mask_data, module.mask);

    module.answers["ClothesSeg_DO"] = -1;
    EXPECT_EQ(facetest::runFrame(*node, world.context, watch), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(buffer->info.get(), nullptr);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}
