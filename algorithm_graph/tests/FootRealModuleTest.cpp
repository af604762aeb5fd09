// The foot node over the real foot module: the package found through the
// resource finder, a frame in which the detector finds no foot.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Foot/AlgorithmFoot.h"
#include "algorithm_graph/Algorithm/Foot/FootBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/FootApi.h"
#include "vision/modules/foot/src/FootModuleTable.h"
#include "vision/modules/foot/tests/FootTestNets.h"

using namespace Zask;

TEST(FootRealModuleTest, NodeRunsTheFootModule) {
    vorpa::RegisterFootModule();
    const std::string root = std::string(CALV_TEST_OUTPUT_DIR) + "/foot-real-module";
    std::filesystem::create_directories(root + "/footmodel");
    // Presence far below the gate: whatever the detector finds is dropped.
    std::ofstream(root + "/footmodel/zv_foot_v4.0.model", std::ios::binary)
        << vorpa::testing::foot::FootPackage(1.0f, 1.0f);

    facetest::NodeWorld world(720, 1280);
    world.finder = facetest::FolderResourceFinder(root);
    for (size_t p = 3; p < world.pixels.size(); p += 4) world.pixels[p] = 255;
    facetest::ExecuteWatch watch;
    auto node = facetest::makeNode<AlgorithmFoot>(world.app.get());
    facetest::watchExecute(*node, watch);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS)) << frame;
    }
    auto* buffer = dynamic_cast<FootBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->feet.empty());
    ASSERT_NE(buffer->mask.get(), nullptr);
    EXPECT_EQ(buffer->mask->mask_width, 720);
    EXPECT_EQ(buffer->mask->mask_height, 1280);
    node->destroy();
    vision::ModuleRegistry<vision::FootApi>::set(nullptr);
}
