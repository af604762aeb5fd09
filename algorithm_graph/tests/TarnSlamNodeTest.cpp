#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/AlgorithmTarnSlam.h"
#include "algorithm_graph/Algorithm/TarnSlam/LETrackable.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "plane_slam/testing/ScriptedTarnSlam.h"

using namespace Zask;
using LustrinEngine::SharePtr;
using plane_slam::testing::ScriptedTarnSlam;

namespace {

TarnSLAM_Pose trackingPose(float tx, float ty, float tz, int32_t status = 1) {
    TarnSLAM_Pose pose{};
    pose.R[0] = pose.R[4] = pose.R[8] = 1.0f;
    pose.T[0] = tx;
    pose.T[1] = ty;
    pose.T[2] = tz;
    pose.status = status;
    pose.plane_detected = 1;
    return pose;
}

// Element (row, column) of a column-major matrix.
float at(const LustrinEngine::Matrix4x4f& m, int row, int column) { return m[row + 4 * column]; }

class TarnSlamNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        slam.plane.normal[1] = 1.0f;
        slam.plane.offset = 0.75f;
        slam.plane.center[0] = 0.5f;
        slam.planePose = trackingPose(1.0f, 2.0f, 3.0f);
        world.app->setDeviceName("pixel");
        world.app->setTimestamp(2.5);
        frameParams["frame_device_orientation"] = 0;
        frameParams["display_width"] = 720;
        frameParams["display_height"] = 1280;
        world.context.intParams = &frameParams;
    }
    SharePtr<AlgorithmTarnSlam> makeNode() {
        auto node = facetest::makeNode<AlgorithmTarnSlam>(world.app.get());
        ZaskAlgorithmConfig config;
        config.type = SLAM_TARN;
        node->preConfig(config);
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    SlamBuffer* out() { return dynamic_cast<SlamBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }

    ScriptedTarnSlam slam;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
    CommonIntParams frameParams;
};

}  // namespace

TEST_F(TarnSlamNodeFixture, PortraitCropIsCentredAndItsGreyMatchesTheReference) {
    // A pattern that differs at every position, so a shifted crop shows.
    for (uint32_t y = 0; y < 1280; ++y) {
        for (uint32_t x = 0; x < 720; ++x) {
            uint8_t* p = &world.pixels[(size_t(y) * 720 + x) * 4];
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(x + y * 3);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        }
    }
    auto node = makeNode();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(slam.last("runTarnSLAM"), "runTarnSLAM(t1, 480x640, channels=1, stride=480, click=1@0.5,0.5, t=2.5)");
    const auto seen = slam.seen();
    ASSERT_EQ(seen.image.size(), size_t(480 * 640));
    int worst = 0;
    for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 480; ++x) {
            const uint8_t* p = &world.pixels[(size_t(y + 320) * 720 + size_t(x + 120)) * 4];
            const double grey = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            worst = std::max(worst, std::abs(int(seen.image[size_t(y) * 480 + x]) - int(std::lround(grey))));
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(slam.outstandingArrays(), 0);
}

TEST_F(TarnSlamNodeFixture, OrientationChangeRecreatesTheTrackerWithALandscapeCrop) {
    auto node = makeNode();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_NE(slam.last("initTarnSLAMFromBuffer").find("device=pixel, model=zvslammodel_v5.0, version=2, orientation=0"),
              std::string::npos);
    frameParams["frame_device_orientation"] = 1;
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(slam.count("destroyTarnSLAM(t1)"), 1);
    EXPECT_EQ(slam.createdTrackers(), 2);
    EXPECT_NE(slam.last("initTarnSLAMFromBuffer").find("orientation=1"), std::string::npos);
    EXPECT_EQ(slam.last("runTarnSLAM").rfind("runTarnSLAM(t2, 640x480, channels=1, stride=640", 0), 0u);

    // A display-size change recreates it as well; the intrinsics are asked for the new size.
    frameParams["display_width"] = 1080;
    frameParams["display_height"] = 1920;
    run(*node);
    EXPECT_EQ(slam.createdTrackers(), 3);
    EXPECT_EQ(slam.last("getIntrinsic"), "getIntrinsic(1080x1920)");
    node.reset();
    EXPECT_EQ(slam.liveTrackers(), 0);
    EXPECT_EQ(slam.badUses(), 0);
}

TEST_F(TarnSlamNodeFixture, FirstTrackedFrameStoresTheClickedPlaneAndConsumesTheClick) {
    auto node = makeNode();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    SlamResult& result = *out()->result;
    EXPECT_TRUE(result.enable);
    EXPECT_TRUE(result.valid);
    EXPECT_TRUE(result.planeUpdate);
    EXPECT_EQ(node->clickFlag(), 0);
    EXPECT_EQ(node->planeState(), 1);
    EXPECT_EQ(node->storedPlane().offset, 0.75f);
    EXPECT_EQ(slam.count("getPlanePose(flag=1, click=1@0.5,0.5)"), 1);
    ASSERT_EQ(result.anchors.size(), 2u);
    EXPECT_EQ(result.anchors[0]->name, "Anchor_tarnslamPlane");
    EXPECT_EQ(result.anchors[0]->kind, 1);
    EXPECT_EQ(result.anchors[0]->trackingState, 2);
    EXPECT_EQ(result.anchors[1]->name, "Anchor_tarnSlamPoint");
    EXPECT_EQ(result.anchors[1]->kind, 5);
    auto* point = dynamic_cast<LEAnchor*>(result.anchors[1].get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(at(point->getTransform(), 0, 3), 1.0f);  // the plane pose's translation
    EXPECT_EQ(at(point->getTransform(), 2, 3), 3.0f);
    EXPECT_TRUE(result.touchInfo->touchDirty);
    EXPECT_EQ(at(result.planeTransform, 1, 3), 2.0f);

    // The next frame keeps the stored plane without asking the tracker again.
    slam.planePose = trackingPose(9, 9, 9);
    run(*node);
    EXPECT_FALSE(out()->result->planeUpdate);
    EXPECT_FALSE(out()->result->touchInfo->touchDirty);
    EXPECT_EQ(slam.count("getPlanePose"), 1);
    EXPECT_EQ(at(out()->result->planeTransform, 1, 3), 2.0f);
}

TEST_F(TarnSlamNodeFixture, ClickIsKeptUntilTheTrackerTracks) {
    slam.poses = {trackingPose(0, 0, 0, 0), trackingPose(0, 0, 0, 1)};
    auto node = makeNode();
    run(*node);
    EXPECT_EQ(node->clickFlag(), 1);
    EXPECT_FALSE(out()->result->enable);
    run(*node);
    EXPECT_EQ(node->clickFlag(), 0);
    EXPECT_TRUE(out()->result->planeUpdate);
}

TEST_F(TarnSlamNodeFixture, BeforeAnyClickThePlanePoseIsIdentity) {
    auto node = makeNode();
    node->init();
    AlgorithmMessage click;
    click.type = 9;
    click.doubles = {0.2, 0.3};
    click.ints = {0, 0};
    node->dealMessage(click);
    run(*node);
    const SlamResult& result = *out()->result;
    EXPECT_TRUE(result.enable);
    EXPECT_FALSE(result.planeUpdate);
    EXPECT_TRUE(result.planeTransform.IsIdentity());
    EXPECT_EQ(slam.count("getPlanePose"), 0);
}

TEST_F(TarnSlamNodeFixture, VersionStringsMapToTheirCodesAndUnknownOnesAreEntered) {
    const struct {
        const char* text;
        int32_t code;
    } rows[] = {{"0.0", 0}, {"1.1.0", 2}, {"1.1", 3}, {"1.8", 4}, {"1.2", 5},
                {"1.3", 6}, {"0.3", 7},   {"2.1", 8}, {"no-such-version", 0}};
    for (const auto& row : rows) EXPECT_EQ(AlgorithmTarnSlam::versionCode(row.text), row.code) << row.text;
    EXPECT_EQ(AlgorithmTarnSlam::versionCode("no-such-version"), 0);

    auto node = makeNode();
    node->updateStringParam({{"tarn_slam_version_zask", "1.8"}});
    run(*node);
    EXPECT_EQ(node->version(), 4);
    EXPECT_EQ(slam.last("setTarnSLAMVersion"), "setTarnSLAMVersion(t1, 4)");
    node->updateStringParam({{"tarn_slam_version_zask", "zask-unknown"}});
    run(*node);
    EXPECT_EQ(node->version(), 0);
    EXPECT_EQ(slam.last("setTarnSLAMVersion"), "setTarnSLAMVersion(t1, 0)");
}

TEST_F(TarnSlamNodeFixture, PlanePoseSourceFollowsVersionAndClick) {
    const struct {
        const char* version;
        int64_t click;
        int origin;
        int clicked;
    } rows[] = {{"1.2", 1, 1, 0}, {"1.3", 0, 1, 0}, {"1.1", 0, 0, 0}, {"1.1", 1, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.version) + " click " + std::to_string(row.click));
        slam.clearCalls();
        facetest::NodeWorld fresh;
        auto node = facetest::makeNode<AlgorithmTarnSlam>(fresh.app.get());
        node->preConfig(ZaskAlgorithmConfig{});
        node->updateStringParam({{"tarn_slam_version_zask", row.version}});
        node->init();
        node->updateIntParam({{"tarn_slam_click_flag", row.click}});
        node->execute(fresh.context);
        EXPECT_EQ(slam.count("getPlanePoseOnOrigin"), row.origin);
        EXPECT_EQ(slam.count("getPlanePose("), row.clicked);
    }
}

TEST(TarnSlamAnchors, NormalRuleFollowsTheAlignment) {
    const struct {
        LTGPlaneAlignment alignment;
        LustrinEngine::Vector3f normal;
    } rows[] = {{LTG_PLANE_ALIGNMENT_HORIZONTAL_DOWN, {0, -1, 0}},
                {LTG_PLANE_ALIGNMENT_HORIZONTAL_UP, {0, 1, 0}},
                {LTG_PLANE_ALIGNMENT_ARBITRARY, {0.6f, 0.8f, 0}}};
    for (const auto& row : rows) {
        SharePtr<LEPlaneAnchor> anchor(new LEPlaneAnchor());
        anchor->setAlignment(row.alignment);
        anchor->setNormal(LustrinEngine::Vector3f(0.6f, 0.8f, 0.0f));
        const LustrinEngine::Vector3f normal = anchor->getNormal();
        EXPECT_EQ(normal.x, row.normal.x) << row.alignment;
        EXPECT_EQ(normal.y, row.normal.y) << row.alignment;
        EXPECT_EQ(normal.z, row.normal.z) << row.alignment;
    }
    SharePtr<LEPlaneAnchor> anchor(new LEPlaneAnchor());
    std::vector<LustrinEngine::Vector3f> boundary = {{1, 2, 3}, {4, 5, 6}};
    anchor->setBoundary(boundary);
    anchor->setBoundary(anchor->getBoundary());
    ASSERT_EQ(anchor->getBoundary().size(), 2u);
    EXPECT_EQ(anchor->getBoundary()[1].y, 5.0f);
}

TEST_F(TarnSlamNodeFixture, MotionMessagesReachTheTrackerWithTheTimeOffset) {
    AlgorithmMessage motion;
    motion.type = 6;
    const double device[5] = {500, 500, 360, 640, 0.25};
    motion.data = device;
    ZaskAlgorithm::getOrCreateDeviceInfo(&motion);
    auto node = makeNode();
    node->init();

    const double acc[4] = {1, 2, 3, 10};
    AlgorithmMessage sample;
    sample.type = 1;
    sample.data = acc;
    sample.dataSize = sizeof(acc);
    sample.timestamp = 10;
    node->dealMessage(sample);
    EXPECT_EQ(slam.last("ingestAcc"), "ingestAcc(1, 2, 3, t=10.25)");

    const double a[3] = {1, 2, 3}, g[3] = {4, 5, 6}, r[9] = {7, 0, 0, 0, 1, 0, 0, 0, 1};
    AlgorithmMessage imu;
    imu.type = 5;
    imu.pointers = {a, g, r};
    imu.timestamp = 1;
    node->dealMessage(imu);
    EXPECT_EQ(slam.last("ingestImu"), "ingestImu(acc=1, gyr=4, gra=0,0,0, rot=7, t=1.25)");

    // Two pointers: the assertion is logged and nothing is fed.
    calv_testing::EngineLogCapture log;
    imu.pointers = {a, g};
    node->dealMessage(imu);
    EXPECT_EQ(log.count("LEAssert_Return failed:msg.mDataPtr.size() == 3"), 1);
    EXPECT_EQ(slam.count("ingestImu"), 1);

    // A payload shorter than its kind needs is not read.
    sample.dataSize = 2 * sizeof(double);
    node->dealMessage(sample);
    EXPECT_EQ(slam.count("ingestAcc"), 1);

    const double zero[5] = {};
    motion.data = zero;
    ZaskAlgorithm::getOrCreateDeviceInfo(&motion);
}

TEST_F(TarnSlamNodeFixture, UnusablePosesKeepTheLastAnchors) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto node = makeNode();
    run(*node);
    ASSERT_TRUE(out()->result->enable);
    const std::vector<SharePtr<LETrackable>> anchors = out()->result->anchors;
    const TarnSLAM_Pose rows[] = {trackingPose(150, 0, 0), trackingPose(0, nan, 0), trackingPose(0, 0, 1, 2)};
    for (const TarnSLAM_Pose& pose : rows) {
        slam.poses = {pose};
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
        const SlamResult& result = *out()->result;
        EXPECT_FALSE(result.enable);
        EXPECT_FALSE(result.planeUpdate);
        ASSERT_EQ(result.anchors.size(), 2u);
        EXPECT_EQ(result.anchors[0].get(), anchors[0].get());
        EXPECT_EQ(result.anchors[1].get(), anchors[1].get());
    }
    EXPECT_FALSE(AlgorithmTarnSlam::checkSlamData(trackingPose(60, 80, 0.1f)));
    EXPECT_TRUE(AlgorithmTarnSlam::checkSlamData(trackingPose(60, 80, 0)));
}

TEST_F(TarnSlamNodeFixture, ProjectionFromTheTrackerIntrinsics) {
    slam.intrinsic = {500, 500, 360, 640};
    auto node = makeNode();
    run(*node);
    const float n = 0.01f, f = 1000.0f;
    const float rows[16] = {1000.0f / 720, 0, 0, 0, 0, 1000.0f / 1280, 0, 0,
                            0, 0, -(n + f) / (f - n), -2 * n * f / (f - n), 0, 0, -1, 0};
    const LustrinEngine::Matrix4x4f& projection = out()->result->projection;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(at(projection, r, c), rows[4 * r + c]) << r << "," << c;
    }
}

TEST_F(TarnSlamNodeFixture, FailedCreationIsRetriedEachFrameAndReportsNoModule) {
    slam.initCode = 3;
    calv_testing::EngineLogCapture log;
    auto node = makeNode();
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(slam.count("initTarnSLAMFromBuffer"), 3);  // init, then each frame
    EXPECT_GE(log.count("AlgorithmTarnSlam(zvslammodel_v5.0.model) init model fail:3"), 1);
    slam.initCode = 0;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
}

TEST_F(TarnSlamNodeFixture, SmallFramesAndMissingInputsAreRefused) {
    auto node = makeNode();
    world.image->setWidth(400);
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_INPUT_MISSING));
    EXPECT_EQ(log.count("AlgorithmTarnSlam: invalid image buffer with size:[400, 1280]"), 1);
    EXPECT_EQ(slam.count("runTarnSLAM"), 0);

    world.context.inputBuffers.erase(0);
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_INPUT_MISSING));
    EXPECT_EQ(log.count("LEAssert_Return failed:input_0 != nodeContext.inputBuffers.end()"), 1);
}

TEST_F(TarnSlamNodeFixture, HumanStabilityFeedsTheMatteAsMask) {
    auto node = makeNode();
    node->updateIntParam({{"tarn_slam_human_stability", 1}});
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(log.count("matting buffer not found while humanStability is needed."), 1);

    SharePtr<MattingBuffer> matting(new MattingBuffer());
    matting->info = SharePtr<MattingResult>(new MattingResult());
    matting->info->width = 4;
    matting->info->height = 2;
    matting->info->mask_data.assign(8, 200);
    world.context.inputBuffers[1] = matting.get();
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(slam.last("setTarnSLAMMask"), "setTarnSLAMMask(mask, 4x2, type=0)");
    // A mask shorter than its stated size goes over as no mask.
    matting->info->mask_data.resize(3);
    run(*node);
    EXPECT_EQ(slam.last("setTarnSLAMMask"), "setTarnSLAMMask(null, 4x2, type=0)");
}

TEST_F(TarnSlamNodeFixture, FeaturePointsDepthsAndCircleArePublished) {
    slam.points = {1, 2, 3, 4, 5, 6};
    slam.depths = {7, 8, 9};
    slam.circle = {true, 4, {1, 2, 3}, {0, 1, 0}, 0.5f};
    slam.reason = 3;
    auto node = makeNode();
    node->updateIntParam({{"tarn_slam_with_depth", 1}});
    run(*node);
    const SlamResult& result = *out()->result;
    EXPECT_EQ(result.sizeOfFeaturePoints, 3);
    EXPECT_EQ(result.featurePoints, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(result.depths, (std::vector<float>{7, 8, 9}));
    EXPECT_TRUE(result.withDepth);
    EXPECT_EQ(result.trackingStateReason, 3);
    EXPECT_EQ(result.tracker, node->tracker());
    EXPECT_TRUE(out()->circle->hasEllipse);
    EXPECT_EQ(out()->circle->ID, 4);
    EXPECT_EQ(out()->circle->position[2], 3.0f);
    EXPECT_EQ(slam.outstandingArrays(), 0);
}

// Messages from another thread while frames re-create the tracker: nothing
// is fed to a destroyed tracker (run under ThreadSanitizer as well).
TEST(SlowTarnSlamNodeThreads, MessagesDuringFramesWithTrackerRecreation) {
    ScriptedTarnSlam slam;
    slam.setLogging(false);
    facetest::NodeWorld world(640, 640);
    CommonIntParams frameParams{{"frame_device_orientation", 0}};
    world.context.intParams = &frameParams;
    auto node = facetest::makeNode<AlgorithmTarnSlam>(world.app.get());
    node->preConfig(ZaskAlgorithmConfig{});
    node->init();
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const double a[3] = {1, 2, 3}, r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        int i = 0;
        while (!stop.load()) {
            AlgorithmMessage message;
            message.type = 1 + (i % 5);
            message.data = r;
            message.dataSize = sizeof(r);
            message.pointers = {a, a, r};
            if (++i % 7 == 0) {
                message.type = 9;
                message.doubles = {0.4, 0.6};
                message.ints = {1, 0};
            }
            node->dealMessage(message);
        }
    });
    for (int frame = 0; frame < 1000; ++frame) {
        if (frame % 50 == 0) frameParams["frame_device_orientation"] = (frame / 50) % 2;
        node->execute(world.context);
    }
    stop = true;
    sender.join();
    node.reset();
    EXPECT_EQ(slam.badUses(), 0);
    EXPECT_EQ(slam.liveTrackers(), 0);
    EXPECT_EQ(slam.createdTrackers(), 20);
    EXPECT_EQ(slam.outstandingArrays(), 0);
}

TEST_F(TarnSlamNodeFixture, PlaneNormalOverrideAndClickParametersReachTheTracker) {
    auto node = makeNode();
    run(*node);
    node->updateFloatParam({{"tarn_slam_plane_normal_x", 0.0f}, {"tarn_slam_plane_normal_y", -1.0f},
                            {"tarn_slam_plane_normal_z", 0.0f}, {"tarn_slam_click_x", 0.25f}});
    run(*node);
    EXPECT_EQ(slam.count("setPlaneNormal(0, -1, 0)"), 1);
    EXPECT_EQ(slam.last("getPlanePose"), "getPlanePose(flag=1, click=1@0.25,0.5)");
    run(*node);
    EXPECT_EQ(slam.count("setPlaneNormal"), 1);  // applied once per change
}
