// The matting node over the real portrait matting module (not a double):
// the module published in the registry, a model file found through the
// resource finder, a frame with a person-shaped rectangle.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Matting/AlgorithmMatting.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/MattingApi.h"
#include "vision/modules/matting/src/MattingModuleTable.h"
#include "vision/modules/matting/tests/MattingTestNets.h"

using namespace Zask;

TEST(MattingRealModuleTest, NodeRunsThePortraitMattingModule) {
    vorpa::RegisterPortraitMattingModule();
    const std::string root = std::string(CALV_TEST_OUTPUT_DIR) + "/matting-real-module";
    std::filesystem::create_directories(root + "/mattingmodel");
    const std::vector<uint8_t> model = vorpa::testing::MattingContainer(224, 128);
    {
        std::ofstream out(root + "/mattingmodel/zv_matting_v14.0.model", std::ios::binary);
        out.write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
    }

    facetest::NodeWorld world(720, 1280);
    world.finder = facetest::FolderResourceFinder(root);
    // A red person in the middle of a black RGBA frame.
    for (uint32_t y = 300; y < 1100; ++y)
        for (uint32_t x = 200; x < 520; ++x) {
            uint8_t* p = &world.pixels[(size_t(y) * 720 + x) * 4];
            p[0] = 255;
            p[3] = 255;
        }
    facetest::ExecuteWatch watch;
    auto node = facetest::makeNode<AlgorithmMatting>(world.app.get());
    facetest::watchExecute(*node, watch);
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<MattingBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    const MattingResult* result = buffer->info.get();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->width, 128);
    EXPECT_EQ(result->height, 224);
    ASSERT_EQ(result->mask_data.size(), size_t(128) * 224);
    // Inside the person (frame 360, 700 -> alpha 64, 122) and outside it.
    EXPECT_GT(result->mask_data[122 * 128 + 64], 200);
    EXPECT_EQ(result->mask_data[10 * 128 + 10], 0);
    node->destroy();
    vision::ModuleRegistry<vision::PortraitMattingApi>::set(nullptr);
}
