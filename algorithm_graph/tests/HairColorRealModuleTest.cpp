// The hair node over the real hair parser (not a scripted double): a model
// package from the vision test kit is found by the node's resource finder,
// and the published mask, box and hair parameter are the module's answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/HairColor/AlgorithmHairColor.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/MattingApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/hairparser/src/HairParserInterface.h"

using namespace Zask;

namespace {

// Hair = (red - 128) / 64 and skin = (green - 128) / 64, per pixel.
std::string HairPackage() {
    const vorpa::testing::TestNet net =
        vorpa::testing::TestNetBuilder(vorpa::testing::NetForm::kInt8, 224, 128, 3)
            .Shift("hair_1", "data", {{2, 0, 0, 1.0f / 64}}, 0)
            .Shift("skin", "data", {{1, 0, 0, 1.0f / 64}}, 0)
            .Build({"hair_1", "skin"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("HairSeg", net)}, "hairparser");
}

TEST(HairColorRealModuleTest, NodePublishesTheParsersMask) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "hair-real-module";
    std::filesystem::create_directories(root / "hairparser");
    {
        const std::string bytes = HairPackage();
        std::ofstream out(root / "hairparser" / "zv_hair_v11.0.model", std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    vorpa::hair::RegisterHairParserModule();
    {
        facetest::NodeWorld world;  // 720 x 1280 -> 128 x 224
        world.finder = facetest::FolderResourceFinder(root.string());
        // Hair on the upper half.
        for (size_t i = 0; i < world.pixels.size() / 4; ++i) {
            world.pixels[4 * i] = i / 720 < 640 ? 192 : 128;
            world.pixels[4 * i + 1] = 128;
            world.pixels[4 * i + 2] = 128;
            world.pixels[4 * i + 3] = 255;
        }
        facetest::ExecuteWatch watch;
        auto node = facetest::makeNode<AlgorithmHairColor>(world.app.get());
        facetest::watchExecute(*node, watch);
        ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
        auto* buffer = dynamic_cast<HairColorBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        ASSERT_TRUE(buffer && buffer->result);
        const HairResult& hair = *buffer->result;
        ASSERT_EQ(hair.width, 128);
        ASSERT_EQ(hair.height, 224);
        EXPECT_EQ(hair.mask_data[10 * 128 + 64], 255);
        EXPECT_EQ(hair.mask_data[200 * 128 + 64], 0);
        EXPECT_GT(hair.reflection, 0.0f);
        node->destroy();
    }
    vision::ModuleRegistry<vision::HairParseApi>::set(nullptr);
}

}  // namespace
