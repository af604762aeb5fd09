// The ground node over the real ground module (not a scripted double): a
// model package from the vision test kit is found by the node's resource
// finder, and the published mask is the kit network's answer (no plane
// tracker input, so no local map).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/GroundSeg/AlgorithmGroundSeg.h"
#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/GroundSegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/groundSeg/src/GroundSegInterface.h"

using namespace Zask;

namespace {

// Ground = (red - 128) / 64: red 192 is ground (255).
std::string GroundPackage() {
    const vorpa::testing::TestNet net =
        vorpa::testing::TestNetBuilder(vorpa::testing::NetForm::kInt8, 224, 128, 3)
            .Shift("prob", "data", {{0, 0, 0, 1.0f / 64}, {2, 0, 0, 1.0f / 64}}, 0)
            .Build({"prob"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("shufflenet_w16_2_3_5_10", net)}, "groundseg");
}

TEST(GroundSegRealModuleTest, NodePublishesTheModulesMask) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "groundseg-real-module";
    std::filesystem::create_directories(root / "groundSegmodel");
    {
        const std::string bytes = GroundPackage();
        std::ofstream out(root / "groundSegmodel" / "zv_ground_seg_v2.1.model", std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    vorpa::module::groundSeg::RegisterGroundSegModule();
    {
        facetest::NodeWorld world;  // 720 x 1280 -> 128 x 224
        world.finder = facetest::FolderResourceFinder(root.string());
        // Ground on the lower half.
        for (size_t i = 0; i < world.pixels.size() / 4; ++i) {
            world.pixels[4 * i] = i / 720 >= 640 ? 192 : 128;
            world.pixels[4 * i + 1] = 128;
            world.pixels[4 * i + 2] = 128;
            world.pixels[4 * i + 3] = 255;
        }
        facetest::ExecuteWatch watch;
        auto node = facetest::makeNode<AlgorithmGroundSeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
        auto* buffer = dynamic_cast<GroundSegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        ASSERT_TRUE(buffer && buffer->result);
        const auto& result = *buffer->result;
        EXPECT_EQ(result.mask_data[10 * 128 + 64], 0);
        EXPECT_EQ(result.mask_data[200 * 128 + 64], 255);
        node->destroy();
    }
    vision::ModuleRegistry<vision::GroundSegApi>::set(nullptr);
}

}  // namespace
