// The face GAN and HDR net nodes over the real modules (not scripted
// doubles): model packages from the vision test kit are found by the nodes'
// resource finder, and what the nodes publish is the kit networks' answer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceGan/AlgorithmFaceGan.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Algorithm/HdrNet/AlgorithmHdrNet.h"
#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/FaceGanApi.h"
#include "vision/api/HdrNetApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/facegan/src/GanInterface.h"
#include "vision/modules/hdrnet/src/HdrnetInterface.h"

using namespace Zask;
using LustrinEngine::SharePtr;

namespace {

void WriteModel(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A network whose grid is the identity affine in every cell and bin.
std::string HdrPackage() {
    std::vector<float> identity(vision::kHdrnetGridFloats, 0.0f);
    for (int cell = 0; cell < 256; ++cell)
        for (int o = 0; o < 3; ++o)
            for (int bin = 0; bin < 8; ++bin) identity[size_t(((cell * 4 + o) * 3 + o) * 8 + bin)] = 1.0f;
    const vorpa::testing::TestNet net = vorpa::testing::TestNetBuilder(vorpa::testing::NetForm::kFloat, 64, 64, 3)
                                            .GlobalPool("pool", "data")
                                            .Constant("fusion_conv1", "pool", identity)
                                            .Build({"fusion_conv1"});
    vision::HdrnetModelParam p{};
    p.channel_mix_bias = 0.5f;
    vpack::ModelSpec param;
    param.name = "effect_back_fast_param";
    param.config = "guide";
    param.weight.assign(reinterpret_cast<const char*>(&p), sizeof p);
    param.keyBytes = 32;
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("effect_back_fast", net), param}, "hdrnet");
}

TEST(GanHdrRealModuleTest, HdrNodePublishesTheGridOnEveryFrame) {
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "hdrnet-real-module";
    WriteModel(root / "hdrnetmodel" / "zv_hdrnet_effect_v4.0.model", HdrPackage());
    vorpa::hdrnet::RegisterHdrnetModule();
    {
        facetest::NodeWorld world;
        world.finder = facetest::FolderResourceFinder(root.string());
        facetest::ExecuteWatch watch;
        auto node = facetest::makeNode<AlgorithmHdrNet>(world.app.get());
        facetest::watchExecute(*node, watch);
        // The network runs every sixth frame; the frames between still get
        // the (interpolated) grid.
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS)) << frame;
            auto* buffer = dynamic_cast<HdrNetBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
            ASSERT_TRUE(buffer && buffer->info) << frame;
            const HdrNetInfo& info = *buffer->info;
            ASSERT_EQ(info.grid.size(), size_t(vision::kHdrnetGridFloats));
            EXPECT_FLOAT_EQ(info.grid[0], 1.0f);  // output R, cell 0, bin 0: coefficient of R
            EXPECT_FLOAT_EQ(info.grid[1], 0.0f);
            EXPECT_FLOAT_EQ(info.channelMixBias, 0.5f);
        }
        node->destroy();
    }
    vision::ModuleRegistry<vision::HdrNetApi>::set(nullptr);
}

TEST(GanHdrRealModuleTest, FaceGanNodePublishesBothEyes) {
    // Generators: constant alpha 1 and colour (c - 128) / 128 x 127 + 127;
    // a constant classifier.
    auto generator = [](const std::string& output) {
        vorpa::testing::TestNet net;
        net.config = "1 2\nDataV2 data 1 64 128 3 2 0 0\n"
                     "Convolution half 4 1 1 1 1 0 0 1 0 2 11 4 11 2 11 data half\n"
                     "Eltwise " + output + " half half " + output + " 4 0 0\n";
        auto put16 = [&](int16_t v) { net.weight.append(reinterpret_cast<const char*>(&v), 2); };
        auto put32 = [&](int32_t v) { net.weight.append(reinterpret_cast<const char*>(&v), 4); };
        for (int o = 0; o < 4; ++o)
            for (int c = 0; c < 3; ++c) put16(o == c ? 8 : 0);
        for (int o = 0; o < 4; ++o) put32(o == 3 ? 1024 : 0);
        return net;
    };
    const vorpa::testing::TestNet cls = vorpa::testing::TestNetBuilder(vorpa::testing::NetForm::kInt8, 112, 112, 3)
                                            .GlobalPool("pool", "data")
                                            .Constant("prob_double", "pool", {0.0f, 0.25f, 0.375f})
                                            .Build({"prob_double"});
    const std::string pkg = vorpa::testing::PackNets(
        {vorpa::testing::ModelOf("single2double", generator("867")),
         vorpa::testing::ModelOf("double2single", generator("903")), vorpa::testing::ModelOf("plump", generator("output")),
         vorpa::testing::ModelOf("eyeclass", cls)},
        "facegan");
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "facegan-real-module";
    WriteModel(root / "faceganmodel" / "zv_facegan_class_v4.0.model", pkg);
    vorpa::facegan::RegisterFaceGanModule();
    {
        facetest::NodeWorld world;
        world.finder = facetest::FolderResourceFinder(root.string());
        for (size_t i = 0; i < world.pixels.size(); ++i) world.pixels[i] = uint8_t((i * 7) % 251);
        SharePtr<FaceMidBuffer> faces(new FaceMidBuffer());
        CommonIntParams ints;
        CommonFloatParams floats;
        world.context.inputMidBuffers[1] = faces.get();
        world.context.intParams = &ints;
        world.context.floatParams = &floats;
        faces->faceInfo.face_count = 1;
        auto& face = faces->faceInfo.base_infos[0];
        face.id = 5;
        for (int i = 0; i < 106; ++i) face.points_array[i] = AIPoint{300.0f + i, 500.0f + i};
        // Eye corners and lids around two eye centres.
        const int left[8] = {52, 53, 72, 54, 55, 56, 73, 57}, right[8] = {61, 60, 75, 59, 58, 63, 76, 62};
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * 3.14159265f / 4.0f;
            face.points_array[left[i]] = AIPoint{250.0f - 40.0f * std::cos(a), 500.0f - 15.0f * std::sin(a)};
            face.points_array[right[i]] = AIPoint{450.0f + 40.0f * std::cos(a), 500.0f - 15.0f * std::sin(a)};
        }
        facetest::ExecuteWatch watch;
        auto node = facetest::makeNode<AlgorithmFaceGan>(world.app.get());
        facetest::watchExecute(*node, watch);
        ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
        auto* buffer = dynamic_cast<FaceGanBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->faces.size(), 2u);
        for (int side = 0; side < 2; ++side) {
            const FaceGanInfo& info = *buffer->faces[size_t(side)];
            EXPECT_EQ(info.faceID, 5);
            EXPECT_EQ(info.objectType, side == 0 ? 1 : 4);  // config 0x33: single to double on both eyes
            EXPECT_EQ(info.outWidth, 128);
            EXPECT_EQ(info.data.size(), size_t(128 * 128 * 3));
            EXPECT_EQ(info.affine.size(), 6u);
        }
        node->destroy();
    }
    vision::ModuleRegistry<vision::FaceGanApi>::set(nullptr);
}

}  // namespace
