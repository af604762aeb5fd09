// Process-wide hooks of an app that runs its own AR tracking, the built-in
// plane tracker's release notice, and the plane and circle record helpers.
#include <cstring>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/SlamCameraEventHandler.h"
#include "effect/base/SlamCameraFactory.h"
#include "render_core/util/device/DeviceInfo.h"
#include "render_core/util/message/MessageCenter.h"

using namespace VQE;
using namespace VQE::api;

namespace {
// Tells the built-in plane tracker that a handle goes away.
constexpr int kMsgBuildInSlamHandlerWillRelease = 769;
}  // namespace

VQE_EXPORT void vqe_register_slam_camera_factory_callback(vqe_slam_support_checker supportChecker,
                                                          vqe_slam_camera_creator cameraCreator,
                                                          vqe_slam_camera_deallocator cameraDeallocator) {
    SlamCameraFactory::supportChecker.store(supportChecker);
    SlamCameraFactory::cameraCreator.store(cameraCreator);
    SlamCameraFactory::cameraDeallocator.store(cameraDeallocator);
}

VQE_EXPORT void vqe_set_use_buildin_slam_if_possible_switch(bool on) {
    SlamCameraFactory::useBuildInARIfPossible.store(on);
}

VQE_EXPORT void vqe_register_slam_camera_callback(
    vqe_slam_camera_state_getter stateGetter, vqe_slam_camera_pose_getter poseGetter,
    vqe_slam_camera_intrinsics_getter intrinsicsGetter, vqe_slam_camera_projection_getter projectionGetter,
    vqe_slam_plane_detected_checker planeDetectedChecker,
    vqe_slam_plane_detected_count_getter planeDetectedCountGetter, vqe_slam_plane_detected_getter planeDetectedGetter,
    vqe_slam_specified_plane_getter specifiedPlaneGetter, vqe_slam_hit_test_plane_getter hitTestPlaneGetter,
    vqe_slam_anchor_add_or_update_action anchorAddOrUpdateAction, vqe_slam_anchor_remove_action anchorRemoveAction,
    vqe_slam_configuration_getter configurationGetter) {
    noThrowVoid("vqe_register_slam_camera_callback", [&]() {
        SlamCameraEventHandler::cameraStateGetter.store(stateGetter);
        SlamCameraEventHandler::cameraPoseGetter.store(poseGetter);
        SlamCameraEventHandler::cameraIntrinsicsGetter.store(intrinsicsGetter);
        // The render core's camera facts read the intrinsics from the same function.
        VRC::CCameraInfo::setIntrinsicsGetter(intrinsicsGetter);
        SlamCameraEventHandler::cameraProjectionGetter.store(projectionGetter);
        SlamCameraEventHandler::planeDetectedChecker.store(planeDetectedChecker);
        SlamCameraEventHandler::planeDetectedCountGetter.store(planeDetectedCountGetter);
        SlamCameraEventHandler::planeDetectedGetter.store(planeDetectedGetter);
        SlamCameraEventHandler::specifiedPlaneGetter.store(specifiedPlaneGetter);
        SlamCameraEventHandler::hitTestPlaneGetter.store(hitTestPlaneGetter);
        SlamCameraEventHandler::anchorAddOrUpdateAction.store(anchorAddOrUpdateAction);
        SlamCameraEventHandler::anchorRemoveAction.store(anchorRemoveAction);
        SlamCameraEventHandler::configurationGetter.store(configurationGetter);
    });
}

VQE_EXPORT void vqe_register_slam_entity_transform_update_callback(vqe_slam_entity_transform_updater updater) {
    SlamCameraEventHandler::transformUpdater.store(updater);
}

VQE_EXPORT void vqe_buildin_slam_handler_will_release(uint64_t handle) {
    noThrowVoid("vqe_buildin_slam_handler_will_release", [&]() {
        VRC::MessageCenter::sendMessage(kMsgBuildInSlamHandlerWillRelease, static_cast<long>(handle), 0, nullptr);
    });
}

VQE_EXPORT bool is_plane_valid(const vqe_plane* plane) { return plane && plane->name[0] != '\0'; }

VQE_EXPORT void clean_plane(vqe_plane* plane) {
    if (!plane) return;
    plane->normal[0] = 0.0f;
    plane->normal[1] = 1.0f;
    plane->normal[2] = 0.0f;
    plane->offset = 0.0f;
    // The name up to its current length, and never past the array.
    std::memset(plane->name, 0, strnlen(plane->name, sizeof(plane->name)));
}

VQE_EXPORT vqe_circle* clean_circle(vqe_circle* circle) {
    if (!circle) return circle;
    circle->flag = 0;
    circle->id = -1;
    circle->center[0] = circle->center[1] = circle->center[2] = 0.0f;
    circle->normal[0] = 0.0f;
    circle->normal[1] = 1.0f;
    circle->normal[2] = 0.0f;
    circle->radius = 0.0f;
    return circle;
}

VQE_EXPORT void vqe_register_on_3d_object_response_box_event_callback(void*) {}
VQE_EXPORT void vqe_register_on_3d_object_modify_operation_event_callback(void*) {}
VQE_EXPORT void vqe_register_on_new_event_should_send_callback(void*) {}
VQE_EXPORT void vqe_register_on_ar_model_loaded_callback(void*) {}
VQE_EXPORT void vqe_slam_camera_update_environment_cube(void*, const void*) {}
VQE_EXPORT void vqe_on_slam_entity_transform_update(void*, const char*, const float*) {}
VQE_EXPORT void vqe_ar_set_ambient_light_intensity(void*, float) {}
VQE_EXPORT void vqe_ar_set_ambient_light_color_temperature(void*, float) {}
VQE_EXPORT void vqe_get_slam_entity_state_binary_data(void*, void*, int*) {}
VQE_EXPORT void vqe_set_slam_entity_state_binary_data(void*, const void*, int) {}
VQE_EXPORT void vqe_on_receive_ar_event(void*, const char*) {}
VQE_EXPORT void vqe_ar_get_root_entity_name_and_transform(void*, char*, float*) {}
