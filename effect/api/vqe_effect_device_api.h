#ifndef VQE_EFFECT_DEVICE_API_H
#define VQE_EFFECT_DEVICE_API_H
/* Device attitude, camera pose, AR tracking state, touches and gestures of
 * an effect handle, the duet destination size, and the process-wide hooks of
 * an app that runs its own AR tracking.  Included by vqe_effect_api.h. */

#include <stdbool.h>
#include <stdint.h>

#include "effect/api/vqe_effect_touch.h"
#include "effect/api/vqe_export.h"

/* A 4x4 matrix of 16 floats, column-major. */
typedef float vqe_matrix4x4[16];

/* ------------------------------------------------ device and tracking facts */
/* Each answers 0, -5 (null handle), -6 (unknown handle), -47 (null array).
 * While the engine reads the device sensors itself the pushed rotation and
 * its availability are not kept (scene-engine effects still receive it). */
VQE_EXPORT int vqe_effect_set_device_rotation_available(void* handle, int available);
/* rotation: x, y, z, w. */
VQE_EXPORT int vqe_effect_set_device_rotation(void* handle, const float* rotation);
VQE_EXPORT int vqe_effect_set_device_rotation_timestamp(void* handle, const float* rotation, double timestamp);
VQE_EXPORT int vqe_effect_set_camera_pose(void* handle, const vqe_matrix4x4 pose);
VQE_EXPORT int vqe_set_tracking_status(void* handle, int status);
VQE_EXPORT int vqe_set_raw_feature_points_count(void* handle, int count);

/* ---------------------------------------------------- touches and gestures */
/* A scene-engine touch (type 0 began, 1 moved, 2 stationary, 3 ended, 4
 * cancelled); two quick taps of one pointer also make a double-click
 * manipulation.  1 for a null or unknown handle; 0 when the touch is dropped
 * (duet forbidden region) or no scene engine runs; else the engine's answer. */
VQE_EXPORT int vqe_effect_touch_event(void* handle, int pointer_id, int touch_type, int pointer_count, float x,
                                      float y, float force, float size);
/* Sends the manipulation to the effects (unknown handles: ignored). */
VQE_EXPORT void vqe_effect_update_manipulation(void* handle, vqe_manipulate_data_st manipulation);
VQE_EXPORT void vqe_effect_process_pan_event(void* handle, float x, float y, float dx, float dy, float factor);
VQE_EXPORT void vqe_effect_process_panEvent(void* handle, float x, float y, float factor);
VQE_EXPORT void vqe_effect_process_scaleEvent(void* handle, float scale, float factor);
VQE_EXPORT void vqe_effect_process_rotationEvent(void* handle, float rotation, float factor);
VQE_EXPORT void vqe_effect_process_long_press_event(void* handle, float x, float y);
VQE_EXPORT void vqe_effect_process_touch_down_event(void* handle, int value, float x, float y);
VQE_EXPORT void vqe_effect_process_touch_up_event(void* handle, int value, float x, float y);
VQE_EXPORT void vqe_effect_process_touchDownEvent(void* handle, float x, float y);
VQE_EXPORT void vqe_effect_process_touchUpEvent(void* handle, float x, float y);
VQE_EXPORT void vqe_effect_process_touchEvent(void* handle, float x, float y);
/* Accepted and ignored. */
VQE_EXPORT void vqe_effect_process_double_click_event(void* handle, float x, float y);
VQE_EXPORT void vqe_effect_update_touches(void* handle, const vqe_touchs_t* touches);
VQE_EXPORT int vqe_effect_is_gesture_registered(void* handle, int gesture);
VQE_EXPORT int vqe_effect_suspend_gesture_recognizer(void* handle, int gesture, bool suspend);

/* The simplified interface's forms.  Touch types 0 to 4 (others: ignored);
 * gesture types 0 touch, 1 pan, 2 rotation, 3 scale, 4 long press, 5 double
 * click.  0, -5. */
VQE_EXPORT int vqe_effect_ai_set_device_rotation(void* handle, const float* rotation);
VQE_EXPORT int vqe_effect_ai_process_touch(void* handle, int touch_type, int pointer_id, int pointer_count, float x,
                                           float y, float force, float size);
VQE_EXPORT int vqe_effect_ai_process_gesture(void* handle, int gesture_type, float x, float y, float dx, float dy,
                                             float factor);

/* The output size of a duet effect.  Both pointers written when given and
 * the engine has a duet layout.  0, -5, -6. */
VQE_EXPORT int vqe_effect_get_duet_dst_texture_resolution(void* handle, int* width, int* height);

/* -------------------------------------------------------- SLAM and AR hooks */
/* Plane, pose, touch, anchor and configuration records of the plane tracker
 * and of an app's own AR camera.  A plane is valid while its name is not
 * empty. */
#include "platform/ar_camera/ArCameraTypes.h"

typedef struct vqe_circle {
    uint8_t flag;
    int32_t id;
    float center[3];
    float normal[3];
    float radius;
} vqe_circle;

typedef int (*vqe_slam_support_checker)(void);
/* Every camera hook takes the camera the creator made.  The creator gets kind
 * 0 and the screen point the content starts at. */
typedef void* (*vqe_slam_camera_creator)(int kind, float x, float y);
typedef void (*vqe_slam_camera_deallocator)(void* camera);
/* -1 not available, 0 not tracking, 1 limited, 2 normal. */
typedef int (*vqe_slam_camera_state_getter)(void* camera);
typedef int (*vqe_slam_camera_pose_getter)(void* camera, vqe_pose* pose);
/* (context, fx, fy, cx, cy) in pixels; 0 means success. */
typedef int (*vqe_slam_camera_intrinsics_getter)(void* context, float* fx, float* fy, float* cx, float* cy);
typedef int (*vqe_slam_camera_projection_getter)(void* camera, float* projection, float near_plane, float far_plane);
typedef int (*vqe_slam_plane_detected_checker)(void* camera, vqe_plane* plane, int32_t* plane_type, vqe_pose* pose,
                                               vqe_AR_effect_touch_data_st* touch, bool* hit);
typedef int (*vqe_slam_plane_detected_count_getter)(void* camera);
typedef int (*vqe_slam_plane_detected_getter)(void* camera, int index, vqe_plane* plane);
/* 0 when the plane of that name was found. */
typedef int (*vqe_slam_specified_plane_getter)(void* camera, vqe_plane* plane, const char* name, vqe_pose* pose,
                                               vqe_AR_effect_touch_data_st* touch, bool* hit);
/* 0 when the hit test ran; the plane's name is empty when it hit none. */
typedef int (*vqe_slam_hit_test_plane_getter)(void* camera, vqe_plane* plane, vqe_pose* pose, float x, float y);
typedef int (*vqe_slam_anchor_add_or_update_action)(void* camera, const vqe_slam_anchor* anchor);
typedef int (*vqe_slam_anchor_remove_action)(void* camera, const vqe_slam_anchor* anchor);
/* 0 on success. */
typedef int (*vqe_slam_configuration_getter)(void* camera, vqe_slam_configuration* configuration);
typedef void (*vqe_slam_entity_transform_updater)(const char* name, const float* transform);

/* Process-wide slots read by the engine's AR features; register before the
 * first frame that uses AR.  Registering again replaces the functions. */
VQE_EXPORT void vqe_register_slam_camera_factory_callback(vqe_slam_support_checker support_checker,
                                                          vqe_slam_camera_creator camera_creator,
                                                          vqe_slam_camera_deallocator camera_deallocator);
VQE_EXPORT void vqe_set_use_buildin_slam_if_possible_switch(bool on);
VQE_EXPORT void vqe_register_slam_camera_callback(
    vqe_slam_camera_state_getter state_getter, vqe_slam_camera_pose_getter pose_getter,
    vqe_slam_camera_intrinsics_getter intrinsics_getter, vqe_slam_camera_projection_getter projection_getter,
    vqe_slam_plane_detected_checker plane_detected_checker,
    vqe_slam_plane_detected_count_getter plane_detected_count_getter,
    vqe_slam_plane_detected_getter plane_detected_getter, vqe_slam_specified_plane_getter specified_plane_getter,
    vqe_slam_hit_test_plane_getter hit_test_plane_getter,
    vqe_slam_anchor_add_or_update_action anchor_add_or_update_action,
    vqe_slam_anchor_remove_action anchor_remove_action, vqe_slam_configuration_getter configuration_getter);
VQE_EXPORT void vqe_register_slam_entity_transform_update_callback(vqe_slam_entity_transform_updater updater);
/* Lets the built-in plane tracker let go of what it holds for the handle. */
VQE_EXPORT void vqe_buildin_slam_handler_will_release(uint64_t handle);
/* False for null. */
VQE_EXPORT bool is_plane_valid(const vqe_plane* plane);
/* Both ignore null. */
VQE_EXPORT void clean_plane(vqe_plane* plane);
VQE_EXPORT vqe_circle* clean_circle(vqe_circle* circle);

/* Accepted and ignored. */
VQE_EXPORT void vqe_register_on_3d_object_response_box_event_callback(void* callback);
VQE_EXPORT void vqe_register_on_3d_object_modify_operation_event_callback(void* callback);
VQE_EXPORT void vqe_register_on_new_event_should_send_callback(void* callback);
VQE_EXPORT void vqe_register_on_ar_model_loaded_callback(void* callback);
VQE_EXPORT void vqe_slam_camera_update_environment_cube(void* handle, const void* cube);
VQE_EXPORT void vqe_on_slam_entity_transform_update(void* handle, const char* name, const float* transform);
VQE_EXPORT void vqe_ar_set_ambient_light_intensity(void* handle, float intensity);
VQE_EXPORT void vqe_ar_set_ambient_light_color_temperature(void* handle, float temperature);
VQE_EXPORT void vqe_get_slam_entity_state_binary_data(void* handle, void* data, int* size);
VQE_EXPORT void vqe_set_slam_entity_state_binary_data(void* handle, const void* data, int size);
VQE_EXPORT void vqe_on_receive_ar_event(void* handle, const char* event);
VQE_EXPORT void vqe_ar_get_root_entity_name_and_transform(void* handle, char* name, float* transform);

#endif /* VQE_EFFECT_DEVICE_API_H */
