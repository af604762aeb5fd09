#pragma once
// The app's AR camera, registered through the C interface: whether it is
// supported, how it is made and released, and whether the built-in plane
// tracker is preferred when possible.  Null (false) until registered.

#include <atomic>

#include "effect/api/vqe_effect_device_api.h"

namespace VQE {

struct SlamCameraFactory {
    // Nonzero: the platform tracks planes itself.
    using SupportChecker = int (*)();
    using CameraCreator = vqe_slam_camera_creator;
    using CameraDeallocator = vqe_slam_camera_deallocator;
    static inline std::atomic<SupportChecker> supportChecker{nullptr};
    static inline std::atomic<CameraCreator> cameraCreator{nullptr};
    static inline std::atomic<CameraDeallocator> cameraDeallocator{nullptr};
    static inline std::atomic<bool> useBuildInARIfPossible{false};
};

}  // namespace VQE
