// The head node over the real head segmentation module (not a scripted
// double): a model package from the vision test kit is found by the node's
// resource finder, the face node's landmarks place the crop, and the
// published head mask is the kit network's answer inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/HeadSeg/AlgorithmHeadSeg.h"
#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/HeadSegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/headseg/src/HeadSegHandler.h"
#include "vision/modules/headseg/src/HeadSegInterface.h"

using namespace Zask;
using LustrinEngine::SharePtr;

namespace {

// Head = (red - 128) / 64: red 192 is head (255).
std::string HeadPackage() {
    const vorpa::testing::TestNet net =
        vorpa::testing::TestNetBuilder(vorpa::testing::NetForm::kInt8, 128, 128, 3)
            .Shift("prob", "data", {{0, 0, 0, 1.0f / 64}, {2, 0, 0, 1.0f / 64}}, 0)
            .Build({"prob"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("base", net)}, "headseg");
}

TEST(HeadSegRealModuleTest, NodePublishesTheModulesHeadMask) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "headseg-real-module";
    std::filesystem::create_directories(root / "headsegmodel");
    {
        const std::string bytes = HeadPackage();
        std::ofstream out(root / "headsegmodel" / "zv_headseg_v6.0.model", std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    vorpa::beautyengine3::RegisterHeadSegModule();
    {
        facetest::NodeWorld world;  // 720 x 1280
        world.finder = facetest::FolderResourceFinder(root.string());
        // The face's unit square (the reference face times 200 at 260, 540)
        // is head-coloured.
        const cv::Rect head(260, 540, 200, 200);
        for (size_t i = 0; i < world.pixels.size() / 4; ++i) {
            const cv::Point p(int(i % 720), int(i / 720));
            world.pixels[4 * i] = head.contains(p) ? 192 : 128;
            world.pixels[4 * i + 1] = 128;
            world.pixels[4 * i + 2] = 128;
            world.pixels[4 * i + 3] = 255;
        }
        SharePtr<FaceMidBuffer> faces(new FaceMidBuffer());
        faces->faceInfo.face_count = 1;
        faces->faceInfo.base_infos[0].id = 9;
        for (int k = 0; k < 106; ++k) {
            faces->faceInfo.base_infos[0].points_array[k] = {260 + 200 * vorpa::beautyengine3::ReferenceFace()[k].x,
                                                             540 + 200 * vorpa::beautyengine3::ReferenceFace()[k].y};
        }
        world.context.inputMidBuffers[1] = faces.get();
        facetest::ExecuteWatch watch;
        auto node = facetest::makeNode<AlgorithmHeadSeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
        auto* buffer = dynamic_cast<HeadSegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->heads.size(), 1u);
        const HeadSegInfo& info = *buffer->heads[0];
        EXPECT_EQ(info.face_id, 9);
        ASSERT_EQ(info.width, 128);
        ASSERT_EQ(info.height, 128);
        // The unit square lands at 45.2 .. 82.8 in the crop.
        EXPECT_EQ(info.alpha[64 * 128 + 64], 255);
        EXPECT_EQ(info.alpha[20 * 128 + 20], 0);
        node->destroy();
    }
    vision::ModuleRegistry<vision::HeadSegApi>::set(nullptr);
}

}  // namespace
