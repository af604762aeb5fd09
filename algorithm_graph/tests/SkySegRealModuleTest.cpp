// The sky node over the real sky module (not a scripted double): a model
// package from the vision test kit is found by the node's resource finder,
// and the published mask is the kit network's answer for the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/SkySeg/AlgorithmSkySeg.h"
#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/SkySegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/skyseg/src/SkySegInterface.h"

using namespace Zask;

namespace {

// Sky score = red - 128, background = blue - 128, per pixel.
std::string SkyPackage() {
    const vorpa::testing::TestNet net = vorpa::testing::TestNetBuilder(vorpa::testing::NetForm::kInt8, 224, 128, 3)
                                            .Shift("softmax", "data", {{0}, {2}}, 0)
                                            .Build({"softmax"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("base", net)}, "skyseg");
}

TEST(SkySegRealModuleTest, NodePublishesTheModulesMask) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "skyseg-real-module";
    std::filesystem::create_directories(root / "skysegmodel");
    {
        const std::string bytes = SkyPackage();
        std::ofstream out(root / "skysegmodel" / "zv_skyseg_v7.0.model", std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    vorpa::skyseg::RegisterSkySegModule();
    {
        facetest::NodeWorld world;  // 720 x 1280
        world.finder = facetest::FolderResourceFinder(root.string());
        // Top half sky (red 255, blue 128), bottom half ground (red 128, blue 255).
        for (size_t i = 0; i < world.pixels.size() / 4; ++i) {
            const bool top = i / 720 < 640;
            world.pixels[4 * i] = top ? 255 : 128;
            world.pixels[4 * i + 2] = top ? 128 : 255;
            world.pixels[4 * i + 3] = 255;
        }
        facetest::ExecuteWatch watch;
        auto node = facetest::makeNode<AlgorithmSkySeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
        auto* buffer = dynamic_cast<SkySegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        ASSERT_TRUE(buffer && buffer->result);
        const SkyResult& sky = *buffer->result;
        ASSERT_EQ(sky.width, 128);
        ASSERT_EQ(sky.height, 224);
        EXPECT_EQ(sky.mask_data[10 * 128 + 64], 255);
        EXPECT_EQ(sky.mask_data[200 * 128 + 64], 0);
        node->destroy();
    }
    vision::ModuleRegistry<vision::SkySegApi>::set(nullptr);
}

}  // namespace
