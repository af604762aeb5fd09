// The foot node over the real foot module: the package found through the
// resource finder, a frame in which the detector finds no foot.

#include <gtest/gtest.h>

#include <cmath>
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

TEST(FootRealModuleTest, NodeReportsATrackedFootWithItsShoeMask) {
    vorpa::RegisterFootModule();
    const std::string root = std::string(CALV_TEST_OUTPUT_DIR) + "/foot-real-module-feet";
    std::filesystem::create_directories(root + "/footmodel");
    std::ofstream(root + "/footmodel/zv_foot_v4.0.model", std::ios::binary)
        << vorpa::testing::foot::FootPackage(-2.0f, 1.0f);

    facetest::NodeWorld world(720, 1280);
    world.finder = facetest::FolderResourceFinder(root);
    for (size_t p = 3; p < world.pixels.size(); p += 4) world.pixels[p] = 255;
    facetest::ExecuteWatch watch;
    auto node = facetest::makeNode<AlgorithmFoot>(world.app.get());
    std::string shoe;
    for (int i = 0; i < 30; ++i) {
        const float a = float(i) / 30 * 6.2832f;
        shoe += std::to_string(3 * std::cos(a)) + "," + std::to_string(6 * std::sin(a)) + ",0,";
    }
    node->updateStringParam({{"foot_left_shoe", shoe}, {"foot_right_shoe", shoe}});
    node->updateIntParam({{"foot_use_delay_mode", int64_t(0)}});
    facetest::watchExecute(*node, watch);
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<FootBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->feet.size(), 1u);
    EXPECT_EQ(buffer->feet[0]->footId, 0);
    EXPECT_GT(buffer->feet[0]->foot_prob, 0.9f);
    node->destroy();
    vision::ModuleRegistry<vision::FootApi>::set(nullptr);
}
