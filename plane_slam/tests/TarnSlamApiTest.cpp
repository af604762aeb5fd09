#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plane_slam/api/TarnSlamApi.h"
#include "plane_slam/testing/ScriptedTarnSlam.h"

using plane_slam::testing::ScriptedTarnSlam;

TEST(TarnSlamApi, CameraInfoDefaultsAndNullPointer) {
    EXPECT_EQ(initCameraInfo(nullptr), nullptr);
    TarnSLAM_CameraInfo info{};
    EXPECT_EQ(initCameraInfo(&info), &info);
    EXPECT_EQ(info.color, 2);
    EXPECT_EQ(info.is_front, 0);
    EXPECT_EQ(info.orientation, 3);
    EXPECT_EQ(info.fx, -1.0f);
    EXPECT_EQ(info.cy, -1.0f);
    EXPECT_EQ(info.skew, 0.0f);
    EXPECT_EQ(info.fov, -1.0f);
    EXPECT_EQ(info.reserved0, 0);
    EXPECT_TRUE(info.enabled);
    EXPECT_EQ(info.reserved1, 1);
    EXPECT_EQ(info.reserved2, 0);
}

// Without a library, and with a null tracker, every call answers as for no tracker.
TEST(TarnSlamApi, NullTrackerAnswersWithAndWithoutLibrary) {
    for (bool withLibrary : {false, true}) {
        SCOPED_TRACE(withLibrary);
        std::unique_ptr<ScriptedTarnSlam> library;
        if (withLibrary) library = std::make_unique<ScriptedTarnSlam>();
        EXPECT_EQ(initTarnSLAMFromBuffer("d", "m", 1, nullptr, 2, nullptr), kTarnSlamNoTracker);
        EXPECT_EQ(ingestAcc(nullptr, 1, 2, 3, 0), 0);
        EXPECT_EQ(ingestImu(nullptr, TarnSLAM_ImuData{}), 0);
        TarnSLAM_ClickFlag click{1, 0.5f, 0.5f};
        EXPECT_EQ(runTarnSLAM(nullptr, nullptr, 0, 0, 1, 0, click, 0).status, -1);
        EXPECT_EQ(getPlanePose(nullptr, TarnSLAM_Pose{}, 1, click).status, -1);
        EXPECT_EQ(getPlanePoseOnOrigin(nullptr, TarnSLAM_Pose{}, 1, TarnSLAM_Plane{}).status, -1);
        TarnSLAM_Plane plane = getPlane(nullptr, TarnSLAM_Pose{}, 1);
        EXPECT_EQ(plane.boundary, nullptr);
        EXPECT_EQ(plane.offset, 0.0f);
        EXPECT_EQ(getFeaturePoints(nullptr, true).count, 0);
        EXPECT_EQ(getTrackingStateReason(nullptr), 6);
        TarnSLAM_Circle circle = getCircle(nullptr);
        EXPECT_FALSE(circle.found);
        EXPECT_EQ(circle.id, -1);
        EXPECT_EQ(getLightEstimation(nullptr, nullptr, 0, 0, 1, 0).valid, 0);
        TarnSLAM_CameraIntrinsic intrinsic{};
        EXPECT_EQ(getIntrinsic(nullptr, 720, 1280, &intrinsic), 0);
        EXPECT_EQ(getHomographyFromLastFrame(nullptr, 0).status, -1);
        destroyTarnSLAM(nullptr);
        if (library) {
            EXPECT_TRUE(library->calls().empty());
            EXPECT_EQ(library->badUses(), 0);
        }
    }
}

TEST(TarnSlamApi, FailedCreationLeavesNoTracker) {
    ScriptedTarnSlam library;
    library.initCode = 7;
    void* tracker = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(initTarnSLAMFromBuffer("dev", "abc", 3, nullptr, 2, &tracker), 7);
    EXPECT_EQ(tracker, nullptr);
    EXPECT_EQ(library.liveTrackers(), 0);
}

TEST(TarnSlamApi, ScriptedTrackerPlaysItsTableAndArraysComeBack) {
    ScriptedTarnSlam library;
    TarnSLAM_Pose first{};
    first.status = 1;
    first.T[0] = 2.0f;
    TarnSLAM_Pose second{};
    second.status = 0;
    library.poses = {first, second};
    library.points = {1, 2, 3, 4};
    library.depths = {9, 8};
    library.boundary = {0, 0, 0, 1, 0, 0, 1, 0, 1};
    library.plane.offset = 0.25f;

    void* tracker = nullptr;
    TarnSLAM_CameraInfo info{};
    initCameraInfo(&info);
    ASSERT_EQ(initTarnSLAMFromBuffer("phone", "model", 5, &info, 4, &tracker), 0);
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(library.seen().device, "phone");
    EXPECT_EQ(library.seen().version, 4);

    uint8_t image[6] = {1, 2, 3, 4, 5, 6};
    TarnSLAM_ClickFlag click{1, 0.5f, 0.5f};
    EXPECT_EQ(runTarnSLAM(tracker, image, 3, 2, 1, 3, click, 1.0).T[0], 2.0f);
    EXPECT_EQ(runTarnSLAM(tracker, image, 3, 2, 1, 3, click, 2.0).status, 0);
    EXPECT_EQ(runTarnSLAM(tracker, image, 3, 2, 1, 3, click, 3.0).status, 0);  // the last repeats
    EXPECT_EQ(library.seen().image, std::vector<uint8_t>(image, image + 6));

    TarnSLAM_Plane plane = getPlane(tracker, first, 1);
    EXPECT_EQ(plane.boundary_count, 3);
    EXPECT_EQ(plane.offset, 0.25f);
    TarnSLAM_Points points = getFeaturePoints(tracker, true);
    EXPECT_EQ(points.count, 2);
    EXPECT_EQ(points.depths[1], 8.0f);
    EXPECT_EQ(library.outstandingArrays(), 3);
    releasePlane(&plane);
    releasePoints(&points);
    EXPECT_EQ(library.outstandingArrays(), 0);
    EXPECT_EQ(points.count, 0);

    EXPECT_EQ(ingestGyr(tracker, 1, 2, 3, 4), 1);
    destroyTarnSLAM(tracker);
    EXPECT_EQ(library.liveTrackers(), 0);
    EXPECT_EQ(ingestGyr(tracker, 1, 2, 3, 4), 0);  // a destroyed tracker is not fed
    EXPECT_EQ(library.badUses(), 1);
}
