#pragma once
// The app's AR tracking as the engine's AR features ask it: camera state,
// pose, intrinsics and projection, detected planes, hit tests, anchors and
// the session configuration; and where entity transforms are reported.
// Process-wide slots, registered through the C interface (null until then).
// Atomic so that a late registration never tears a read on the frame thread.

#include <atomic>

#include "effect/api/vqe_effect_device_api.h"

namespace VQE {

struct SlamCameraEventHandler {
    static inline std::atomic<vqe_slam_camera_state_getter> cameraStateGetter{nullptr};
    static inline std::atomic<vqe_slam_camera_pose_getter> cameraPoseGetter{nullptr};
    static inline std::atomic<vqe_slam_camera_intrinsics_getter> cameraIntrinsicsGetter{nullptr};
    static inline std::atomic<vqe_slam_camera_projection_getter> cameraProjectionGetter{nullptr};
    static inline std::atomic<vqe_slam_plane_detected_checker> planeDetectedChecker{nullptr};
    static inline std::atomic<vqe_slam_plane_detected_count_getter> planeDetectedCountGetter{nullptr};
    static inline std::atomic<vqe_slam_plane_detected_getter> planeDetectedGetter{nullptr};
    static inline std::atomic<vqe_slam_specified_plane_getter> specifiedPlaneGetter{nullptr};
    static inline std::atomic<vqe_slam_hit_test_plane_getter> hitTestPlaneGetter{nullptr};
    static inline std::atomic<vqe_slam_anchor_add_or_update_action> anchorAddOrUpdateAction{nullptr};
    static inline std::atomic<vqe_slam_anchor_remove_action> anchorRemoveAction{nullptr};
    static inline std::atomic<vqe_slam_configuration_getter> configurationGetter{nullptr};
    static inline std::atomic<vqe_slam_entity_transform_updater> transformUpdater{nullptr};
};

}  // namespace VQE
