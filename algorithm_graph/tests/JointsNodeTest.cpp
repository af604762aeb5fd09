#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Joints/AlgorithmJoints.h"
#include "algorithm_graph/Algorithm/Joints/JointsBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedJointsModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class JointsNodeFixture : public ::testing::Test {
protected:
    template <class Node>
    SharePtr<Node> make() {
        auto node = facetest::makeNode<Node>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    template <class Buffer>
    Buffer* out() {
        return dynamic_cast<Buffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    vt::ScriptedJointsModule module;
    facetest::NodeWorld world;  // 720 x 1280
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(JointsNodeFixture, AllJointsInPixelsWithTheRadiusOverTheShorterSide) {
    module.joints = {{100, 200, 36, 3}, {5, 6, 72, 11}};
    auto node = make<AlgorithmJoints1>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("ZVJointsCreate()"), 1);
    EXPECT_EQ(module.count("ZVJointsInitFromBuf(handle=h1, model=zv_joints_v5.0)"), 1);
    EXPECT_EQ(module.count("ZVJointsDelayedPredict(handle=h1, format=0, width=720, height=1280, stride=2880, "
                           "rotation=0, delay=2)"),
              1);
    const JointInfo& info = *out<Joints1Buffer>()->joints;
    ASSERT_EQ(info.key_points_xy.size(), 2u);
    EXPECT_FLOAT_EQ(info.key_points_xy[0].x, 100.0f);
    EXPECT_FLOAT_EQ(info.key_points_xy[0].y, 200.0f);
    EXPECT_FLOAT_EQ(info.key_points_r[0], 0.05f);
    EXPECT_EQ(info.key_points_type[1], 11u);

    // A failing prediction goes on with what the module gave; a count without
    // an array is nothing to read.
    module.answers["ZVJointsDelayedPredict"] = -3;
    module.nullArray = true;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out<Joints1Buffer>()->joints->key_points_xy.empty());
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(JointsNodeFixture, SlottedJointsFillTheirSlotsAndIgnoreOtherTypes) {
    module.joints = {{360, 320, 10, 2}, {1, 1, 1, 9}};
    auto node = make<AlgorithmJoints2>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("ZVJointsCreateFestival()"), 1);
    const JointV2Info& info = *out<Joints2Buffer>()->joints;
    ASSERT_EQ(info.key_points_xy.size(), 8u);
    EXPECT_EQ(info.number, 1);
    for (int slot = 0; slot < 8; ++slot) {
        if (slot == 2) continue;
        EXPECT_EQ(info.key_points_detected[size_t(slot)], 0) << slot;
        EXPECT_FLOAT_EQ(info.key_points_xy[size_t(slot)].x, 0.0f) << slot;
    }
    EXPECT_EQ(info.key_points_detected[2], 1);
    EXPECT_FLOAT_EQ(info.key_points_xy[2].x, 0.5f);
    EXPECT_FLOAT_EQ(info.key_points_xy[2].y, 0.75f);

    // Once a joint was placed, the number stays while the record lives.
    module.joints.clear();
    run(*node);
    EXPECT_EQ(out<Joints2Buffer>()->joints->number, 1);
    EXPECT_EQ(out<Joints2Buffer>()->joints->key_points_detected[2], 0);
}

TEST_F(JointsNodeFixture, CreationOrModelFailureIsStatus4) {
    module.answers["ZVJointsCreate"] = -1;
    auto first = make<AlgorithmJoints1>();
    first->init();
    EXPECT_EQ(first->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));

    module.answers.clear();
    module.answers["ZVJointsInitFromBuf"] = 5;
    auto second = make<AlgorithmJoints2>();
    second->init();
    EXPECT_EQ(second->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(module.liveHandles(), 0);
}
