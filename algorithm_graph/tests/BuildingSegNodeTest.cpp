#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "algorithm_graph/Algorithm/BuildingSeg/AlgorithmBuildingSeg.h"
#include "algorithm_graph/Algorithm/BuildingSeg/BuildingSegBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedBuildingSegModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

struct BuildingRig {
    BuildingRig(uint32_t width, uint32_t height) : world(width, height) {
        std::mt19937 random(11);
        for (auto& p : world.pixels) p = uint8_t(random());
        world.context.intParams = &ints;
        world.context.floatParams = &floats;
    }
    SharePtr<AlgorithmBuildingSeg> make() {
        auto node = facetest::makeNode<AlgorithmBuildingSeg>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    BuildingSegInfo* info() {
        auto* buffer = dynamic_cast<BuildingSegBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        return buffer ? buffer->info.get() : nullptr;
    }
    // The frame as BGR at 153 x 268, as OpenCV makes it.
    std::vector<uint8_t> expectedInput() {
        cv::Mat rgba(int(world.image->getHeight()), int(world.image->getWidth()), CV_8UC4, world.pixels.data());
        cv::Mat bgr;
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        if (bgr.cols != 153 || bgr.rows != 268) cv::resize(bgr, bgr, cv::Size(153, 268), 0, 0, cv::INTER_LINEAR);
        return std::vector<uint8_t>(bgr.data, bgr.data + bgr.total() * 3);
    }
    CommonIntParams ints;
    CommonFloatParams floats;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST(BuildingSegNode, FramesReachTheModuleAsBgrAt153By268) {
    vt::ScriptedBuildingSegModule module;
    module.mask.assign(153 * 268, 4);
    for (auto size : {std::pair<uint32_t, uint32_t>{720, 1280}, {153, 268}}) {
        BuildingRig rig(size.first, size.second);
        auto node = rig.make();
        ASSERT_EQ(rig.run(*node), kOk);
        EXPECT_EQ(module.lastInput.image.width, 153);
        EXPECT_EQ(module.lastInput.image.height, 268);
        EXPECT_EQ(module.lastInput.image.channels, 3);
        EXPECT_EQ(module.lastInput.pixel_format, 2);
        EXPECT_EQ(module.lastImage, rig.expectedInput()) << size.first;
        const BuildingSegInfo& info = *rig.info();
        EXPECT_EQ(info.width, 153);
        EXPECT_EQ(info.height, 268);
        ASSERT_EQ(info.mask_data.size(), size_t(153 * 268));
        EXPECT_EQ(info.mask_data.back(), 4);
        EXPECT_FLOAT_EQ(info.shiftX, 0.25f);
        node->destroy();
    }
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST(BuildingSegNode, OtherMaskSizesKeepTheRecordButUpdateTheShift) {
    vt::ScriptedBuildingSegModule module;
    BuildingRig rig(720, 1280);
    module.maskWidth = 100;
    module.maskHeight = 100;
    module.mask.assign(100 * 100, 9);
    auto node = rig.make();
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(rig.info()->width, 0);
    EXPECT_TRUE(rig.info()->mask_data.empty());
    EXPECT_FLOAT_EQ(rig.info()->shiftY, -0.5f);

    module.maskWidth = 153;
    module.maskHeight = 268;
    module.mask.assign(153 * 268, 5);
    ASSERT_EQ(rig.run(*node), kOk);
    module.maskWidth = 154;
    module.mask.assign(154 * 268, 6);
    module.shift[0] = 3.0f;
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(rig.info()->width, 153);
    EXPECT_EQ(rig.info()->mask_data.back(), 5);
    EXPECT_FLOAT_EQ(rig.info()->shiftX, 3.0f);

    module.answers["Dorvo_BuildingSeg_process"] = -1;
    EXPECT_EQ(rig.run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(rig.info(), nullptr);
    node->destroy();
}

TEST(BuildingSegNode, ConfiguredParametersWinOverTheModuleDefaultsAndAllGoOnTheFirstFrame) {
    vt::ScriptedBuildingSegModule module;
    module.mask.assign(153 * 268, 4);
    BuildingRig rig(153, 268);
    auto node = rig.make();
    node->updateIntParam({{"building_seg_step", 9}});
    ASSERT_EQ(rig.run(*node), kOk);
    ASSERT_EQ(module.sentParams.size(), 1u);
    EXPECT_EQ(module.sentParams[0].type, 1u);
    EXPECT_EQ(module.sentParams[0].label_prop_step, 2);
    EXPECT_EQ(module.sentParams[0].step, 9);
    EXPECT_TRUE(module.sentParams[0].require_building_brightness);
    // Once every name has been seen, frames without changes send nothing.
    for (int frame = 0; frame < 4; ++frame) ASSERT_EQ(rig.run(*node), kOk);
    const size_t sent = module.sentParams.size();
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(module.sentParams.size(), sent);
    node->updateIntParam({{"building_seg_type", 4}});
    ASSERT_EQ(rig.run(*node), kOk);
    ASSERT_EQ(module.sentParams.size(), sent + 1);
    EXPECT_EQ(module.sentParams.back().type, 4u);
    EXPECT_EQ(module.sentParams.back().step, 9);
    node->destroy();
}

TEST(BuildingSegNode, DeviceRotationAndBadFormats) {
    vt::ScriptedBuildingSegModule module;
    module.mask.assign(153 * 268, 4);
    BuildingRig rig(153, 268);
    rig.ints["device_rotation_is_available"] = 0;
    rig.floats = {{"device_rotation_quat_0", 0.5f},
                  {"device_rotation_quat_1", 0.25f},
                  {"device_rotation_quat_2", -1.0f},
                  {"device_rotation_quat_3", 2.0f}};
    auto node = rig.make();
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_DOUBLE_EQ(module.lastInput.quaternion[0], 0.5);
    EXPECT_DOUBLE_EQ(module.lastInput.quaternion[2], -1.0);
    EXPECT_DOUBLE_EQ(module.lastInput.quaternion[3], 2.0);

    rig.ints.clear();
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_DOUBLE_EQ(module.lastInput.quaternion[0], 0.0);

    calv_testing::EngineLogCapture log;
    rig.world.image->setPixelFormat(static_cast<LEPixelFormat>(2));
    EXPECT_EQ(rig.run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));
    EXPECT_EQ(log.count("BuildingSeg invalid pixel format 2"), 1);
    node->destroy();
}
