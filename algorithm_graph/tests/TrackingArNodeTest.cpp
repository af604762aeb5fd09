// The image-target AR tracking node against the scripted tracker, and its
// plane image on a synthetic target drawn with a known pose.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/TrackingAr/AlgorithmTrackingAr.h"
#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedTrackingArModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
using vision::testing::ScriptedTrackingArModule;

namespace {

// Reads absolute model paths as the application's finder does.
struct PathFinder : facetest::FolderResourceFinder {
    bool findResource(ZaskAlgorithmModel& model) override {
        if (!model.absolutePath) return FolderResourceFinder::findResource(model);
        lookups.push_back(model.name);
        model.data = new char[4]{'p', 'a', 't', 'h'};
        model.size = 4;
        return true;
    }
};

class TrackingArTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.app->setResourceFinder(&finder);
        world.context.intParams = &ints;
        world.context.floatParams = &floats;
    }
    SharePtr<AlgorithmTrackingAr> make(bool withKey = true) {
        auto node = facetest::makeNode<AlgorithmTrackingAr>(world.app.get());
        if (withKey) node->updateStringParam({{"tracking_ar_model_key", "trackingar/target.model"}});
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    TrackingArInfo* out() {
        auto* b = dynamic_cast<TrackingArBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        return b ? b->info.get() : nullptr;
    }

    ScriptedTrackingArModule module;
    facetest::NodeWorld world{640, 480};
    PathFinder finder;
    CommonIntParams ints;
    CommonFloatParams floats;
    facetest::ExecuteWatch watch;
};

TEST_F(TrackingArTest, ModelNames) {
    {
        calv_testing::EngineLogCapture log;
        auto node = make(false);
        node->updateStringParam({{"tracking_ar_model_key", ""}});
        node->init();
        EXPECT_FALSE(node->isInit());
        EXPECT_EQ(log.count("TrackingAR empty model name."), 1);
        EXPECT_EQ(module.liveHandles(), 0);
    }
    {
        auto node = make(false);
        node->updateStringParam({{"tracking_ar_model_path", "target.model"}});
        node->init();
        EXPECT_TRUE(node->isInit());
        EXPECT_EQ(module.lastPath, "target.model");
        ASSERT_FALSE(finder.lookups.empty());
        EXPECT_EQ(finder.lookups.back(), "");  // no '/': no name
        node->destroy();
    }
    {
        // A refused model is a missing module, with the library's code kept aside.
        module.answers["Dorvo_TrackingAr_init"] = -7;
        auto node = make();
        node->init();
        EXPECT_FALSE(node->isInit());
        EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), -7);
        EXPECT_EQ(module.liveHandles(), 0);
    }
}

TEST_F(TrackingArTest, TrackingTypeOneWithoutPlatformTrackerOrRotationBecomesZero) {
    auto node = make();
    node->updateIntParam({{"tracking_ar_ext_tracking_type", 1}});
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->libraryParams().trackingType, 0);
    EXPECT_EQ(module.last("Dorvo_TrackingAr_setParams"), "Dorvo_TrackingAr_setParams(handle=h2, type=0)");
}

vision::Dorvo_TrackingAr_Result facingPose(double roll, double shiftX, double depth);

TEST_F(TrackingArTest, AFailedReinitLeavesTheMissingModuleAlone) {
    auto node = make();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    module.answers["Dorvo_TrackingAr_init"] = -7;
    // A new tracking type rebuilds the module (which fails) and changes the type it is told.
    node->updateIntParam({{"tracking_ar_ext_tracking_type", 1}});
    module.clearCalls();
    run(*node);
    EXPECT_EQ(module.count("Dorvo_TrackingAr_setParams(handle=null"), 0);
    EXPECT_EQ(module.count("Dorvo_TrackingAr_setParams"), 0);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(TrackingArTest, PlaneSizesBeyondTheFrameAreRefusedWithOneLine) {
    auto node = make();
    node->updateIntParam({{"tracking_ar_need_plane_img", 1},
                          {"tracking_ar_plane_img_width", int64_t(1) << 20},
                          {"tracking_ar_plane_img_height", int64_t(1) << 20}});
    module.result = facingPose(0.0, 0.0, 3.0);
    calv_testing::EngineLogCapture log;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    ASSERT_NE(out(), nullptr);
    EXPECT_TRUE(out()->planeImg.empty());
    EXPECT_EQ(log.count("exceeds the frame"), 1);
}

TEST_F(TrackingArTest, UnsupportedFormatKeepsTheRecord) {
    auto node = make();
    module.result = {3, 1, 2, {}};
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    world.image->setPixelFormat(static_cast<LEPixelFormat>(2));
    module.result.objectId = 9;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_BAD_FORMAT));
    EXPECT_EQ(out()->objectId, 3);
}

TEST_F(TrackingArTest, PoseOnlyWhileTracked) {
    auto node = make();
    module.result.objectId = 5;
    module.result.status = 2;
    module.result.accuracy = 2;
    for (int k = 0; k < 16; ++k) module.result.pose[k] = float(k + 1);
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    TrackingArInfo* info = out();
    EXPECT_EQ(info->status, 2);
    EXPECT_EQ(info->accuracy, 2);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(info->pose[k], 0.0f);
    module.result.status = 1;
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(info->pose[5], 6.0f);

    module.answers["Dorvo_TrackingAr_trackFrame"] = -1;
    module.result.status = 0;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(info->status, 1);  // the previous frame's values stay
}

TEST_F(TrackingArTest, OrientationOneUsesC4AndC5Horizontally) {
    auto node = make();
    ints["camera_intrinsic_is_valid"] = 1;
    ints["frame_device_orientation"] = 1;
    ints["device_is_forward"] = 1;
    const float c[9] = {500, 0, 320, 0, 600, 240, 0, 0, 1};
    for (int k = 0; k < 9; ++k) floats["camera_intrinsic_" + std::to_string(k)] = c[k];
    world.image->setXScale(2.0f);
    world.image->setYScale(4.0f);
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.lastCamera.cameraMatrixElements, 9);
    EXPECT_FLOAT_EQ(module.lastCameraMatrix[0], 300.0f);  // c4 / x scale
    EXPECT_FLOAT_EQ(module.lastCameraMatrix[2], 120.0f);  // c5 / x scale
    EXPECT_FLOAT_EQ(module.lastCameraMatrix[4], 125.0f);  // c0 / y scale
    EXPECT_FLOAT_EQ(module.lastCameraMatrix[5], 80.0f);   // c2 / y scale
}

TEST_F(TrackingArTest, ResetIsOneShotAndAMirrorChangeRebuildsTheModule) {
    auto node = make();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    node->updateIntParam({{"tracking_ar_reset", 1}});
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("Dorvo_TrackingAr_reset"), 1);

    const int created = module.createdHandles();
    ints["device_is_forward"] = 0;  // the front camera: mirrored frames
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.createdHandles(), created + 1);
    EXPECT_TRUE(out()->isMirrored);
    EXPECT_NE(module.lastFrame.image.data, static_cast<const void*>(world.pixels.data()));  // a flipped copy
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.createdHandles(), created + 1);  // no change, no rebuild
    EXPECT_EQ(module.liveHandles(), 1);
}

TEST_F(TrackingArTest, ProjectionFromIntrinsicsAndTurnedViewAndRotation) {
    auto node = make();
    ints["camera_intrinsic_is_valid"] = 1;
    ints["device_is_forward"] = 1;
    const float c[9] = {500, 0, 320, 0, 600, 120, 0, 0, 1};
    for (int k = 0; k < 9; ++k) floats["camera_intrinsic_" + std::to_string(k)] = c[k];
    world.image->setXScale(1.0f);
    world.image->setYScale(1.0f);
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    const LustrinEngine::Matrix4x4f& p = out()->projection;
    EXPECT_FLOAT_EQ(p.Get(0, 0), 2 * 500.0f / 640);
    EXPECT_FLOAT_EQ(p.Get(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(p.Get(1, 1), 2 * 600.0f / 480);
    EXPECT_FLOAT_EQ(p.Get(1, 2), -(1 - 2 * 120.0f / 480));
    EXPECT_FLOAT_EQ(p.Get(2, 3), -0.20002f);
    EXPECT_FLOAT_EQ(p.Get(3, 2), -1.0f);

    // Orientation 1 turns the view by a quarter about z and the device rotation with it.
    ints["frame_device_orientation"] = 1;
    ints["device_rotation_is_available"] = 1;
    for (int k = 0; k < 16; ++k) floats["camera_view_matrix_" + std::to_string(k)] = float(k + 1);
    floats["device_rotation_quat_0"] = 1.0f;  // w: no rotation
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    const float* view = module.lastFrame.cameraView;
    EXPECT_FLOAT_EQ(view[0], 2.0f);
    EXPECT_FLOAT_EQ(view[1], -1.0f);
    EXPECT_FLOAT_EQ(view[2], 3.0f);
    EXPECT_FLOAT_EQ(view[3], 4.0f);
    const float* q = module.lastFrame.quaternion;  // w, x, y, z
    EXPECT_NEAR(q[0], 0.70710677f, 1e-6f);
    EXPECT_NEAR(q[1], 0.0f, 1e-6f);
    EXPECT_NEAR(q[2], 0.0f, 1e-6f);
    EXPECT_NEAR(q[3], 0.70710677f, 1e-6f);
}

TEST_F(TrackingArTest, CalibratedFieldOfViewIsPushedOnce) {
    auto node = make();
    node->updateIntParam({{"tracking_ar_is_calib_enabled", 1}, {"tracking_ar_is_calib_set", 1}});
    node->updateFloatParam({{"tracking_ar_calib_fov", 50.0f}});
    ints["device_is_forward"] = 1;
    ints["camera_intrinsic_is_valid"] = 1;  // ignored while calibrated
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.last("Dorvo_TrackingAr_setCamera"), "Dorvo_TrackingAr_setCamera(elements=0, fov=50, size=640x480)");
    LustrinEngine::Matrix4x4f expected;
    expected.SetPerspective(50.0f, 640.0f / 480.0f, 0.1f, 1000.0f);
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(out()->projection[k], expected[k]);
    const int pushes = module.count("Dorvo_TrackingAr_setCamera");
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("Dorvo_TrackingAr_setCamera"), pushes);
}

TEST(TrackingArPlane, InsideIncludesItsBounds) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(is_plane_inside_image(identity, 10, 10, 10, 10, 0, 0));
    EXPECT_FALSE(is_plane_inside_image(identity, 10, 10, 11, 10, 0, 0));
    EXPECT_TRUE(is_plane_inside_image(identity, 10, 10, 11, 10, 1, 0));
    const double shifted[9] = {1, 0, -1, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(is_plane_inside_image(shifted, 10, 10, 10, 10, 0, 0));
    EXPECT_TRUE(is_plane_inside_image(shifted, 10, 10, 10, 10, 1, 0));
}

// A pose whose plane faces the camera, turned by `roll` in its plane, at
// depth `depth` (library convention: y up, looking down -z).
vision::Dorvo_TrackingAr_Result facingPose(double roll, double shiftX, double depth) {
    // The camera-side rotation is Rz(roll) * Rx(-pi/2): the node's Rx(pi/2) then leaves Rz(roll).
    const double c = std::cos(roll), s = std::sin(roll);
    const double Rz[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    const double RxInv[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    double Rcam[9];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            Rcam[r * 3 + k] = Rz[r * 3] * RxInv[k] + Rz[r * 3 + 1] * RxInv[3 + k] + Rz[r * 3 + 2] * RxInv[6 + k];
    const double Tcam[3] = {shiftX, 0, depth};
    vision::Dorvo_TrackingAr_Result result{};
    result.status = 1;
    result.objectId = 0;
    for (int r = 0; r < 3; ++r) {
        const double sign = r == 0 ? 1.0 : -1.0;
        for (int k = 0; k < 3; ++k) result.pose[k * 4 + r] = float(sign * Rcam[r * 3 + k]);
        result.pose[12 + r] = float(sign * Tcam[r]);
    }
    result.pose[15] = 1;
    return result;
}

TEST(TrackingArPlane, SyntheticTargetIsRecoveredInsideAndEmptyWhenPartlyOutside) {
    const int W = 640, H = 480, w = 64, h = 48;
    const float fov = 60.0f;
    cv::Mat target(h, w, CV_8UC3);
    cv::RNG rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            target.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 4), uchar(y * 5), uchar((x / 8 + y / 8) % 2 ? 220 : 30));
    cv::GaussianBlur(target, target, cv::Size(5, 5), 1.5);
    const double roll = 0.2, depth = 3.0;
    // Draw the target into the frame: plane (u, v) -> image through K * [Rz | c + T / g].
    const double A = std::max(W, H) * 0.5 / std::tan(fov * M_PI / 360.0);
    const double c = std::cos(roll), s = std::sin(roll), g = 1.0 / std::max(w, h);
    const double cx = c * (-w / 2.0) - s * (-h / 2.0), cy = s * (-w / 2.0) + c * (-h / 2.0);
    const double P[9] = {c, -s, cx, s, c, cy, 0, 0, depth / g};
    const cv::Mat K = (cv::Mat_<double>(3, 3) << A, 0, W / 2.0, 0, A, H / 2.0, 0, 0, 1);
    const cv::Mat E = K * cv::Mat(3, 3, CV_64F, const_cast<double*>(P));
    cv::Mat rgba;
    cv::cvtColor(target, rgba, cv::COLOR_RGB2RGBA);
    cv::Mat frame(H, W, CV_8UC4, cv::Scalar(9, 9, 9, 255));
    cv::warpPerspective(rgba, frame, E, frame.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);

    std::vector<uint8_t> plane;
    AlgorithmTrackingAr::getPlaneImage(frame.data, W, H, int32_t(frame.step[0]), fov, facingPose(roll, 0, depth), w,
                                       h, plane);
    ASSERT_EQ(plane.size(), size_t(w * h * 3));
    // The first and third channels come back exchanged.
    double error = 0;
    int n = 0;
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x, ++n) {
            const cv::Vec3b want = target.at<cv::Vec3b>(y, x);
            const uint8_t* got = &plane[(size_t(y) * w + x) * 3];
            error += std::abs(got[0] - want[2]) + std::abs(got[1] - want[1]) + std::abs(got[2] - want[0]);
        }
    }
    EXPECT_LT(error / (3.0 * n), 6.0) << "mean absolute error per channel";

    // Moved sideways until a corner leaves the frame.
    AlgorithmTrackingAr::getPlaneImage(frame.data, W, H, int32_t(frame.step[0]), fov,
                                       facingPose(roll, 0.95 * depth * W / 2.0 / A, depth), w, h, plane);
    EXPECT_TRUE(plane.empty());
    // A size no frame holds is refused before anything is allocated for it.
    facetest::resetLargestAllocation();
    AlgorithmTrackingAr::getPlaneImage(frame.data, W, H, int32_t(frame.step[0]), fov, facingPose(roll, 0, depth),
                                       1 << 20, 1 << 20, plane);
    EXPECT_TRUE(plane.empty());
    EXPECT_LT(facetest::largestAllocation(), size_t(W) * H * 4);
    // Not tracked: nothing.
    vision::Dorvo_TrackingAr_Result lost = facingPose(roll, 0, depth);
    lost.status = 2;
    AlgorithmTrackingAr::getPlaneImage(frame.data, W, H, int32_t(frame.step[0]), fov, lost, w, h, plane);
    EXPECT_TRUE(plane.empty());
}

}  // namespace
