#include <gtest/gtest.h>

#include <cstring>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Foot/AlgorithmFoot.h"
#include "algorithm_graph/Algorithm/Foot/FootBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedFootModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

::FootInfo foot(int32_t id, bool isLeft) {
    ::FootInfo entry{};
    entry.footId = id;
    entry.is_left = isLeft;
    entry.box[0] = 72;
    entry.box[1] = 128;
    entry.box[2] = 360;
    entry.box[3] = 640;
    entry.key_points[0] = {360.0f, 1280.0f, true};
    entry.u_model[0] = 0.25f;
    entry.u_model[1] = -0.5f;
    entry.u_model[2] = 0.75f;
    entry.u_model[3] = 1.0f;
    for (int i = 0; i < 12; ++i) entry.transMat[i] = float(i + 1);
    return entry;
}

class FootNodeFixture : public ::testing::Test {
protected:
    SharePtr<AlgorithmFoot> make() {
        auto node = facetest::makeNode<AlgorithmFoot>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    FootBuffer* out() { return dynamic_cast<FootBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }

    vt::ScriptedFootModule module;
    facetest::NodeWorld world;  // 720 x 1280
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST(FootShoeText, SplitsAtCommasAndTakesCompleteTriples) {
    struct Case {
        const char* text;
        std::vector<std::vector<float>> points;
    };
    const Case cases[] = {
        {"0.1,0.2,0.3,0.4,0.5,0.6", {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}}},
        {",0.1,,0.2,0.3,", {{0.1f, 0.2f, 0.3f}}},
        {"1,2,3,4", {{1, 2, 3}}},
        {"1,2", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tokens;
        AlgorithmFoot::split(c.text, tokens, ",");
        std::vector<ZVKeyPoint3D> points(5);
        AlgorithmFoot::parseShoePoints(tokens, points);
        ASSERT_EQ(points.size(), c.points.size()) << c.text;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_FLOAT_EQ(points[i].x, c.points[i][0]) << c.text;
            EXPECT_FLOAT_EQ(points[i].y, c.points[i][1]) << c.text;
            EXPECT_FLOAT_EQ(points[i].z, c.points[i][2]) << c.text;
            EXPECT_TRUE(points[i].is_detect);
        }
    }
    // No tokens at all leaves the points and says so.
    for (const char* text : {"", ",,,"}) {
        calv_testing::EngineLogCapture log;
        std::vector<std::string> tokens;
        AlgorithmFoot::split(text, tokens, ",");
        std::vector<ZVKeyPoint3D> points(2);
        AlgorithmFoot::parseShoePoints(tokens, points);
        EXPECT_EQ(points.size(), 2u) << text;
        EXPECT_EQ(log.count("Algorithm Foot: shoes key points parse error!!!"), 1) << text;
    }
}

TEST_F(FootNodeFixture, EachFootUsesTheShoePointsOfItsSide) {
    module.feet = {foot(7, false), foot(8, true)};
    auto node = make();
    node->updateStringParam({{"foot_left_shoe", "1,2,3"}, {"foot_right_shoe", "4,5,6,7,8,9"}});
    ASSERT_EQ(run(*node), kOk);
    ASSERT_EQ(module.maskIndices, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(module.maskPoints[0].size(), 2u);  // right
    EXPECT_FLOAT_EQ(module.maskPoints[0][0].x, 4.0f);
    ASSERT_EQ(module.maskPoints[1].size(), 1u);  // left
    EXPECT_FLOAT_EQ(module.maskPoints[1][0].x, 1.0f);
    const FootMaskInfo& masks = *out()->mask;
    EXPECT_EQ(masks.mask_width, 720);
    EXPECT_EQ(masks.firstFootMask.back(), 100);
    EXPECT_EQ(masks.secondFootMask.back(), 101);
    EXPECT_EQ(module.count("Foot_SetParamF(handle=h1, id=1, value=0)"), 1);
    EXPECT_EQ(module.count("Foot_SetParamF(handle=h1, id=2, value=1)"), 1);
    EXPECT_EQ(module.count("Foot_LoadModelFromBuff(handle=h1, kind=1, model=zv_foot_v4.0)"), 1);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.liveResults, 0);
}

TEST_F(FootNodeFixture, FootRecordsCarryNormalisedBoxesPointsSegmentsAndPoses) {
    module.feet = {foot(7, true)};
    auto node = make();
    ASSERT_EQ(run(*node), kOk);
    ASSERT_EQ(out()->feet.size(), 1u);
    const Zask::FootInfo& info = *out()->feet[0];
    EXPECT_EQ(info.footId, 7);
    EXPECT_TRUE(info.is_left);
    EXPECT_FLOAT_EQ(info.key_points_xy[0].x, 0.5f);
    EXPECT_FLOAT_EQ(info.key_points_xy[0].y, 0.0f);
    EXPECT_EQ(info.key_points_is_detect[0], 1);
    EXPECT_EQ(info.key_points_xy.size(), 66u);
    EXPECT_FLOAT_EQ(info.box[0], 0.1f);
    EXPECT_FLOAT_EQ(info.box[2], 0.4f);
    ASSERT_EQ(info.segment.size(), 25600u);
    EXPECT_EQ(info.segment.back(), 10);
    EXPECT_EQ(info.segment_second.back(), 20);
    // The module's direction words travel unread, byte for byte.
    const ::FootInfo sent = foot(7, true);
    unsigned char carried[13];
    std::memcpy(carried, &info.extra64, 8);
    std::memcpy(carried + 8, &info.extra32, 4);
    carried[12] = info.extra8;
    EXPECT_EQ(std::memcmp(carried, sent.u_model, sizeof(carried)), 0);
    // Rows of the pose with (0, 0, 0, 1) below, column-major; u_Model turns rows 1 and 2 over.
    EXPECT_FLOAT_EQ(info.transMat.Get(0, 3), 4.0f);
    EXPECT_FLOAT_EQ(info.transMat.Get(1, 0), 5.0f);
    EXPECT_FLOAT_EQ(info.transMat.Get(3, 3), 1.0f);
    EXPECT_FLOAT_EQ(info.u_Model.Get(1, 0), -5.0f);
    EXPECT_FLOAT_EQ(info.u_Model.Get(2, 3), -12.0f);
    EXPECT_FLOAT_EQ(info.u_Model.Get(0, 3), 4.0f);
    node->destroy();
}

TEST_F(FootNodeFixture, MasksFollowTheFramesFeetAndSize) {
    module.feet = {foot(1, true), foot(2, false)};
    auto node = make();
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(out()->mask->secondFootMask.back(), 101);

    // The second foot leaves: its slot is empty, not the old foot's mask.
    module.feet = {foot(1, true)};
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(out()->feet.size(), 1u);
    EXPECT_EQ(out()->mask->firstFootMask.back(), 100);
    for (uint8_t byte : out()->mask->secondFootMask) ASSERT_EQ(byte, 0);

    // A new frame size reallocates and clears both masks.
    module.feet.clear();
    facetest::NodeWorld large(1080, 1920);
    large.context.container = world.container.get();
    large.context.nodeId = world.context.nodeId;
    ASSERT_EQ(facetest::runFrame(*node, large.context, watch), kOk);
    const FootMaskInfo& masks = *out()->mask;
    EXPECT_EQ(masks.mask_width, 1080);
    EXPECT_EQ(masks.mask_height, 1920);
    ASSERT_EQ(masks.firstFootMask.size(), size_t(1080) * 1920);
    for (uint8_t byte : masks.firstFootMask) ASSERT_EQ(byte, 0);
    for (uint8_t byte : masks.secondFootMask) ASSERT_EQ(byte, 0);
    EXPECT_TRUE(out()->feet.empty());
    node->destroy();
}

TEST_F(FootNodeFixture, ModuleFailuresKeepThePreviousFrame) {
    module.feet = {foot(1, true)};
    auto node = make();
    ASSERT_EQ(run(*node), kOk);
    calv_testing::EngineLogCapture log;
    module.answers["Foot_DO"] = -1;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(log.count("FootTask: Do Error!!!"), 1);
    EXPECT_EQ(out()->mask->firstFootMask.back(), 100);
    module.answers["Foot_DO"] = 0;
    module.answers["Foot_GetMask"] = -104;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(log.count("FOOT ALGORITHM GET FOOT MASK ERROR!"), 1);
    node->destroy();
    EXPECT_EQ(module.liveResults, 0);
}
