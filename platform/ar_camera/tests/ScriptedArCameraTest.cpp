#include <gtest/gtest.h>

#include <cstring>

#include "platform/ar_camera/ScriptedArCamera.h"

using platform::ScriptedArCamera;

TEST(ScriptedArCamera, PlaysItsScriptAndRefusesReleasedCameras) {
    ScriptedArCamera host;
    EXPECT_FALSE(host.load("[1, 2]"));
    ASSERT_TRUE(host.load(R"({"states": [0, 2], "poses": [{"translation": [1, 2, 3]}],
        "intrinsics": [500, 500, 360, 640], "configuration": {"kind": 1, "planeDetection": true},
        "planes": [{"identifier": "floor", "offset": 0.5}], "hitTest": {"result": 0, "plane": "floor"},
        "hitPose": {"translation": [0, 0, -1]}, "planeDetected": 3})"));
    void* camera = ScriptedArCamera::cameraCreator(0, 0.5f, 0.5f);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(ScriptedArCamera::cameraStateGetter(camera), 0);
    EXPECT_EQ(ScriptedArCamera::cameraStateGetter(camera), 2);
    EXPECT_EQ(ScriptedArCamera::cameraStateGetter(camera), 2);  // the last repeats
    vqe_pose pose{};
    ScriptedArCamera::cameraPoseGetter(camera, &pose);
    EXPECT_EQ(pose.translation[2], 3.0f);
    EXPECT_EQ(pose.rotation[8], 1.0f);
    float fx = 0, fy = 0, cx = 0, cy = 0;
    EXPECT_EQ(ScriptedArCamera::cameraIntrinsicsGetter(camera, &fx, &fy, &cx, &cy), 0);
    EXPECT_EQ(cy, 640.0f);
    vqe_slam_configuration configuration{};
    EXPECT_EQ(ScriptedArCamera::configurationGetter(camera, &configuration), 0);
    EXPECT_TRUE(configuration.planeDetection);
    vqe_plane plane{};
    EXPECT_EQ(ScriptedArCamera::hitTestPlaneGetter(camera, &plane, &pose, 0.25f, 0.75f), 0);
    EXPECT_STREQ(plane.name, "floor");
    EXPECT_EQ(pose.translation[2], -1.0f);
    EXPECT_EQ(ScriptedArCamera::planeDetectedChecker(camera, &plane, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(host.count("hitTestPlaneGetter(c1, 0.25, 0.75)"), 1);

    ScriptedArCamera::cameraDeallocator(camera);
    EXPECT_EQ(host.liveCameras(), 0);
    EXPECT_EQ(host.badUses(), 0);
    EXPECT_EQ(ScriptedArCamera::cameraStateGetter(camera), -1);
    EXPECT_EQ(host.badUses(), 1);
}

TEST(ScriptedArCamera, WithoutScriptedAnswersTheGettersFail) {
    ScriptedArCamera host;
    ASSERT_TRUE(host.load("{}"));
    void* camera = ScriptedArCamera::cameraCreator(0, 0.5f, 0.5f);
    float fx = 1;
    EXPECT_EQ(ScriptedArCamera::cameraIntrinsicsGetter(camera, &fx, &fx, &fx, &fx), -1);
    vqe_slam_configuration configuration{};
    EXPECT_EQ(ScriptedArCamera::configurationGetter(camera, &configuration), -1);
    vqe_plane plane{};
    vqe_pose pose{};
    EXPECT_EQ(ScriptedArCamera::hitTestPlaneGetter(camera, &plane, &pose, 0.5f, 0.5f), -1);
    EXPECT_EQ(ScriptedArCamera::specifiedPlaneGetter(camera, &plane, "x", &pose, nullptr, nullptr), -1);
    EXPECT_EQ(ScriptedArCamera::cameraStateGetter(camera), -1);
}
