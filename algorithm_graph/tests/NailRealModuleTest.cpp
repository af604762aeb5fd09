// The nail node over the real nail module: packages found through the
// resource finder, a green hand with two nails.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Nail/AlgorithmNail.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/TryonApi.h"
#include "vision/modules/nail/src/NailModuleTable.h"
#include "vision/modules/nail/tests/NailTestNets.h"

using namespace Zask;

TEST(NailRealModuleTest, NodeRunsTheNailModule) {
    vorpa::RegisterNailModule();
    const std::string root = std::string(CALV_TEST_OUTPUT_DIR) + "/nail-real-module";
    std::filesystem::create_directories(root + "/nailmodel");
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(root + "/nailmodel/" + name, std::ios::binary) << bytes;
    };
    write("zv_nail_seg_v4.0.model", vorpa::testing::NailSegPackage());
    write("zv_nail_kpts_v3.0.model", vorpa::testing::NailKptPackage());

    facetest::NodeWorld world(720, 1280);
    world.finder = facetest::FolderResourceFinder(root);
    for (size_t p = 0; p < world.pixels.size(); p += 4) {
        world.pixels[p + 1] = 255;  // green hand
        world.pixels[p + 3] = 255;
    }
    // Two magenta nails: red whichever way round the channels are read.
    for (const auto& r : {std::array<int, 4>{100, 200, 120, 200}, std::array<int, 4>{400, 600, 200, 300}})
        for (int y = r[1]; y < r[1] + r[3]; ++y)
            for (int x = r[0]; x < r[0] + r[2]; ++x) {
                uint8_t* p = &world.pixels[(size_t(y) * 720 + x) * 4];
                p[0] = p[2] = 255;
            }
    facetest::ExecuteWatch watch;
    auto node = facetest::makeNode<AlgorithmNail>(world.app.get());
    facetest::watchExecute(*node, watch);
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<NailBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->info.get(), nullptr);
    EXPECT_EQ(buffer->info->width, 256);
    EXPECT_EQ(buffer->info->height, 448);
    size_t lit = 0;
    for (uint8_t v : buffer->info->alpha) lit += v > 95;
    EXPECT_GT(lit, 1000u);
    node->destroy();
    vision::ModuleRegistry<vision::NailApi>::set(nullptr);
}
