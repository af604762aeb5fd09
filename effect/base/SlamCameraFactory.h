#pragma once
// The host platform's camera tracker as the app registers it through the C
// interface: a support check and the camera's creation and release, and the
// per-frame hooks on a created camera.  Every hook may be null (not
// registered); callers skip a null hook.  Hooks are called on the thread that
// runs the tracking task.

#include <atomic>
#include <cstdint>

#include "effect/api/vqe_slam_types.h"

namespace VQE {

struct SlamCameraFactory {
    // Nonzero: the platform tracks planes itself.
    using SupportChecker = int (*)();
    // Kind 0 and the screen point content starts at; the host's camera handle.
    using CameraCreator = void* (*)(int32_t kind, float x, float y);
    using CameraDeallocator = void (*)(void* camera);

    static inline std::atomic<SupportChecker> supportChecker{nullptr};
    static inline std::atomic<CameraCreator> cameraCreator{nullptr};
    static inline std::atomic<CameraDeallocator> cameraDeallocator{nullptr};
    static inline std::atomic<bool> useBuildInARIfPossible{false};
};

struct SlamCameraEventHandler {
    // -1 not available, 0 not tracking, 1 limited, 2 normal.
    using CameraStateGetter = int (*)(void* camera);
    using CameraPoseGetter = void (*)(void* camera, vqe_pose* pose);
    using CameraIntrinsicsGetter = int (*)(void* camera, float* fx, float* fy, float* cx, float* cy);
    using CameraProjectionGetter = int (*)(void* camera, float projection[16]);
    using PlaneDetectedChecker = int (*)(void* camera, vqe_plane* plane, int32_t* type, vqe_pose* pose,
                                         vqe_AR_effect_touch_data_st* touch, bool* hit);
    using PlaneDetectedCountGetter = int (*)(void* camera);
    using PlaneDetectedGetter = int (*)(void* camera, int32_t index, vqe_plane* plane);
    // 0 when the plane with the identifier was found.
    using SpecifiedPlaneGetter = int (*)(void* camera, vqe_plane* plane, const char* identifier, vqe_pose* pose,
                                         vqe_AR_effect_touch_data_st* touch, bool* hit);
    // 0 when the hit test ran.
    using HitTestPlaneGetter = int (*)(void* camera, vqe_plane* plane, vqe_pose* pose, float x, float y);
    using AnchorAction = void (*)(void* camera, const vqe_slam_anchor* anchor);
    // 0 on success.
    using ConfigurationGetter = int (*)(void* camera, vqe_slam_configuration* configuration);

    static inline std::atomic<CameraStateGetter> cameraStateGetter{nullptr};
    static inline std::atomic<CameraPoseGetter> cameraPoseGetter{nullptr};
    static inline std::atomic<CameraIntrinsicsGetter> cameraIntrinsicsGetter{nullptr};
    static inline std::atomic<CameraProjectionGetter> cameraProjectionGetter{nullptr};
    static inline std::atomic<PlaneDetectedChecker> planeDetectedChecker{nullptr};
    static inline std::atomic<PlaneDetectedCountGetter> planeDetectedCountGetter{nullptr};
    static inline std::atomic<PlaneDetectedGetter> planeDetectedGetter{nullptr};
    static inline std::atomic<SpecifiedPlaneGetter> specifiedPlaneGetter{nullptr};
    static inline std::atomic<HitTestPlaneGetter> hitTestPlaneGetter{nullptr};
    static inline std::atomic<AnchorAction> anchorAddOrUpdateAction{nullptr};
    static inline std::atomic<AnchorAction> anchorRemoveAction{nullptr};
    static inline std::atomic<ConfigurationGetter> configurationGetter{nullptr};
};

}  // namespace VQE
