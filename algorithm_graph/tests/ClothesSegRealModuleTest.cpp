// The clothes node over the real clothes module (not a scripted double): a
// model package from the vision test kit is found by the node's resource
// finder, and the published mask and box are the kit network's answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "algorithm_graph/Algorithm/ClothesSeg/AlgorithmClothesSeg.h"
#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/ClothesSegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/clothesseg/src/ClothesSegInterface.h"

using namespace Zask;

namespace {

// Clothes = red - 128, person = green - 128, at half resolution.
std::string ClothesPackage() {
    const vorpa::testing::TestNet net =
        vorpa::testing::TestNetBuilder(vorpa::testing::NetForm::kInt8, 224, 128, 3)
            .Shift("cl", "data", {{0}, {2}}, 0)
            .Shift("hu", "data", {{0}, {1}}, 0)
            .Pool("clothes_prob", "cl", 2)
            .Pool("human_prob", "hu", 2)
            .GlobalPool("clothes_exists_prob", "cl")
            .GlobalPool("human_exists_prob", "hu")
            .Build({"clothes_prob", "human_prob", "clothes_exists_prob", "human_exists_prob"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("ClothesSeg", net)}, "clothesseg");
}

TEST(ClothesSegRealModuleTest, NodePublishesTheModulesMaskAndBox) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "clothesseg-real-module";
    std::filesystem::create_directories(root / "clothessegmodel");
    {
        const std::string bytes = ClothesPackage();
        std::ofstream out(root / "clothessegmodel" / "zv_clothes_seg_v3.0.model", std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    vorpa::module::clothes_seg::RegisterClothesSegModule();
    {
        facetest::NodeWorld world;  // 720 x 1280 -> network 128 x 224
        world.finder = facetest::FolderResourceFinder(root.string());
        // A person everywhere, clothes on the lower half.
        for (size_t i = 0; i < world.pixels.size() / 4; ++i) {
            world.pixels[4 * i] = i / 720 >= 640 ? 255 : 128;
            world.pixels[4 * i + 1] = 255;
            world.pixels[4 * i + 2] = 128;
            world.pixels[4 * i + 3] = 255;
        }
        facetest::ExecuteWatch watch;
        auto node = facetest::makeNode<AlgorithmClothesSeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
        auto* buffer = dynamic_cast<ClothesSegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        ASSERT_TRUE(buffer && buffer->info);
        const ClothesSegInfo& info = *buffer->info;
        ASSERT_EQ(info.width, 128);
        ASSERT_EQ(info.height, 224);
        EXPECT_EQ(info.mask_data[10 * 128 + 64], 0);
        EXPECT_EQ(info.mask_data[200 * 128 + 64], 255);
        EXPECT_EQ(info.left, 0);
        EXPECT_EQ(info.right, 127);
        EXPECT_NEAR(info.top, 112, 2);
        EXPECT_EQ(info.bottom, 223);
        node->destroy();
    }
    vision::ModuleRegistry<vision::ClothesSegApi>::set(nullptr);
}

}  // namespace
