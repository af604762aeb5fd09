#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/HandObjectSegTrack/AlgorithmHandObjectSegTrack.h"
#include "algorithm_graph/Algorithm/HandObjectSegTrack/HandObjectSegTrackBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedHandObjectModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

class HandObjectNodeFixture : public ::testing::Test {
protected:
    SharePtr<AlgorithmHandObjectSegTrack> make() {
        auto node = facetest::makeNode<AlgorithmHandObjectSegTrack>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    HandObjectSegTrackBuffer* out() {
        return dynamic_cast<HandObjectSegTrackBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    vt::ScriptedHandObjectModule module;
    facetest::NodeWorld world;  // 720 x 1280
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(HandObjectNodeFixture, FirstFrameRebuildsOnceWithTheDefaultsOverTheModuleRecord) {
    module.defaults.reserved[0] = 42.0f;
    auto node = make();
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(module.createdHandles(), 2);
    EXPECT_EQ(module.liveHandles(), 1);
    EXPECT_EQ(module.count("Dorvo_HandObjectSegTrack_init(handle=h2, path=(null), model=hand_object_segtrack)"), 1);
    EXPECT_EQ(module.count("Dorvo_HandObjectSegTrack_setParams(handle=h2)"), 1);
    const auto& p = module.lastParams;
    EXPECT_FLOAT_EQ(p.match_dist_thresh, 200.0f);
    EXPECT_EQ(p.store_frame_thresh, 20);
    EXPECT_EQ(p.lost_frame_thresh, 10);
    EXPECT_FLOAT_EQ(p.object_size_thresh, 2500.0f);
    EXPECT_FLOAT_EQ(p.hand_size_thresh, 4000.0f);
    EXPECT_FALSE(p.use_optical_flow);
    EXPECT_EQ(p.seg_step, 2);
    EXPECT_EQ(p.label_prop_step, 1);
    EXPECT_FLOAT_EQ(p.prop_decay_rate, 0.5f);
    EXPECT_FLOAT_EQ(p.prop_weight, 0.3f);
    EXPECT_FLOAT_EQ(p.reserved[0], 42.0f);  // left at the module's default

    // Nothing changed: no rebuild.
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(module.createdHandles(), 2);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(HandObjectNodeFixture, OneChangedValueRebuildsAndPassesTheOtherNine) {
    auto node = make();
    node->updateIntParam({{"hand_object_seg_track_seg_step", 5}, {"hand_object_seg_track_use_optical_flow", 3}});
    ASSERT_EQ(run(*node), kOk);
    const int created = module.createdHandles();
    node->updateFloatParam({{"hand_object_seg_track_prop_weight", 0.6f}});
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(module.createdHandles(), created + 1);
    EXPECT_EQ(module.liveHandles(), 1);
    const auto& p = module.lastParams;
    EXPECT_FLOAT_EQ(p.prop_weight, 0.6f);
    EXPECT_EQ(p.seg_step, 5);
    EXPECT_TRUE(p.use_optical_flow);
    EXPECT_FLOAT_EQ(p.match_dist_thresh, 200.0f);
    EXPECT_EQ(p.store_frame_thresh, 20);
    EXPECT_EQ(p.lost_frame_thresh, 10);
    EXPECT_FLOAT_EQ(p.object_size_thresh, 2500.0f);
    EXPECT_FLOAT_EQ(p.hand_size_thresh, 4000.0f);
    EXPECT_EQ(p.label_prop_step, 1);
    EXPECT_FLOAT_EQ(p.prop_decay_rate, 0.5f);
    node->destroy();
}

TEST_F(HandObjectNodeFixture, FrameReachesTheModuleAsThreeChannelsInTheSameOrder) {
    for (size_t i = 0; i < world.pixels.size(); ++i) world.pixels[i] = uint8_t(i * 7 + 3);
    auto node = make();
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(module.lastFormat, 3);
    EXPECT_EQ(module.lastMat.channels, 3);
    EXPECT_EQ(module.lastMat.width, 720);
    EXPECT_EQ(module.lastMat.height, 1280);
    EXPECT_EQ(module.lastMat.reserved, 0);
    ASSERT_EQ(module.lastImage.size(), size_t(720) * 1280 * 3);
    for (size_t p : {size_t(0), size_t(1), size_t(720 * 640 + 17), size_t(720 * 1280 - 1)}) {
        for (size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(module.lastImage[p * 3 + c], world.pixels[p * 4 + c]) << p << " " << c;
        }
    }
    node->destroy();
}

TEST_F(HandObjectNodeFixture, ObjectsAreNormalisedAndAnEmptyFrameStillUpdatesTheMask) {
    module.maskWidth = 4;
    module.maskHeight = 2;
    module.maskChannels = 2;
    module.mask.assign(16, 9);
    module.objects = {{360, 640, 72, 128, 0.25f}, {0, 1280, 720, 0, -1.0f}};
    auto node = make();
    ASSERT_EQ(run(*node), kOk);
    HandObjectSegTrackBuffer* buffer = out();
    ASSERT_EQ(buffer->objects.size(), 2u);
    const ObjectTrackInfo& first = *buffer->objects[0];
    EXPECT_FLOAT_EQ(first.centerX, 0.5f);
    EXPECT_FLOAT_EQ(first.centerY, 0.5f);
    EXPECT_FLOAT_EQ(first.width, 0.1f);
    EXPECT_FLOAT_EQ(first.height, 0.1f);
    EXPECT_FLOAT_EQ(first.rotateAngle, 0.25f);
    EXPECT_FLOAT_EQ(buffer->objects[1]->centerY, 1.0f);
    ASSERT_EQ(buffer->seg->mask.size(), 16u);

    module.objects.clear();
    module.maskWidth = 3;
    module.maskHeight = 1;
    module.maskChannels = 1;
    module.mask = {1, 2, 3};
    ASSERT_EQ(run(*node), kOk);
    EXPECT_TRUE(out()->objects.empty());
    EXPECT_EQ(out()->seg->mask_width, 3);
    EXPECT_EQ(out()->seg->mask_height, 1);
    EXPECT_EQ(out()->seg->mask, (std::vector<uint8_t>{1, 2, 3}));
    node->destroy();
}

TEST_F(HandObjectNodeFixture, FailuresGiveTheirStatuses) {
    auto node = make();
    world.image->setPixelFormat(static_cast<LEPixelFormat>(1));
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));
    world.image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);

    module.answers["Dorvo_HandObjectSegTrack_process"] = -5;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(out(), nullptr);
    node->destroy();

    module.answers["Dorvo_HandObjectSegTrack_init"] = -1;
    auto failing = make();
    EXPECT_EQ(run(*failing), 0u);  // initialisation failed, nothing ran
    EXPECT_EQ(module.liveHandles(), 0);
}
