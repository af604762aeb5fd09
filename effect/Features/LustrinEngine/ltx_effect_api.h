#pragma once
// The scene engine's own C interface: one engine instance per handle, driven
// directly on the caller's thread or, in API-message mode (chosen once per
// process by the first lustrinef_effect_set_api_message_enabled), through the
// instance's message thread.  Calls needing the graphics context or a result
// (init, load, unload, frame processing, update) meet the message thread and
// run on the caller's thread after every earlier message.
//
// Return codes: 0 success; -5 null or destroyed handle, null out-pointer;
// -1 version buffer too small.  A destroyed handle counts as null in both
// modes, so no call after destroy reaches the freed manager.

#include <cstdint>
#include <functional>


#include "effect/base/vqe_safe_area.h"

// The scene engine's functions leave the library with C linkage.
#define LUSTRINEF_EXPORT extern "C" __attribute__((visibility("default")))

namespace LustrinEngine {
class Event;
class PerformanceCap;
}  // namespace LustrinEngine

typedef void* lustrinef_effect_handle_t;
typedef void* lustrinef_algorithm_handle_t;

typedef const char* (*lustrinef_path_finder)(void* user, const char* dir, const char* name);
typedef const unsigned char* (*lustrinef_buffer_finder)(void* user, const char* dir, const char* name, int* length);
typedef void (*lustrinef_event_listener)(void* user, void* sender, int eventId);

LUSTRINEF_EXPORT int lustrinef_algorithm_create(lustrinef_algorithm_handle_t* out);
LUSTRINEF_EXPORT int lustrinef_algorithm_init(lustrinef_algorithm_handle_t handle, const char* name, int isPhoto);
// Drops the creator's reference; an engine that attached it keeps its own.
LUSTRINEF_EXPORT void lustrinef_algorithm_destroy(lustrinef_algorithm_handle_t handle);

LUSTRINEF_EXPORT void lustrinef_effect_set_api_message_enabled(bool enabled);
LUSTRINEF_EXPORT bool lustrinef_effect_get_api_message_enabled();
LUSTRINEF_EXPORT int lustrinef_effect_get_sdk_version(char* buffer, int length);

LUSTRINEF_EXPORT int lustrinef_effect_create(lustrinef_effect_handle_t* out, void* opaque1, void* opaque2, unsigned width,
                                       unsigned height, bool viewerFlag, LustrinEngine::PerformanceCap* cap);
// Bits of config: 0 internal render context, 1 frames wait for path changes,
// 2 keep scenes loaded, 3 immutable render context.
LUSTRINEF_EXPORT int lustrinef_effect_init(lustrinef_effect_handle_t handle, int, int, const char* shareDir,
                                     const char* deviceName, uint64_t config);
LUSTRINEF_EXPORT int lustrinef_effect_attach_algorithm(lustrinef_effect_handle_t handle, lustrinef_algorithm_handle_t algorithm);
LUSTRINEF_EXPORT int lustrinef_effect_attach_photo_algorithm(lustrinef_effect_handle_t handle,
                                                       lustrinef_algorithm_handle_t algorithm);
LUSTRINEF_EXPORT int lustrinef_effect_attach_resource_finder(lustrinef_effect_handle_t handle, void* user,
                                                       lustrinef_path_finder pathFinder,
                                                       lustrinef_buffer_finder bufferFinder);
LUSTRINEF_EXPORT void lustrinef_effect_onPause(lustrinef_effect_handle_t handle, int flags);
// Flags -1 in API-message mode also resumes the message thread before queueing.
LUSTRINEF_EXPORT void lustrinef_effect_onResume(lustrinef_effect_handle_t handle, int flags);
LUSTRINEF_EXPORT void lustrinef_effect_onLoad(lustrinef_effect_handle_t handle);
LUSTRINEF_EXPORT void lustrinef_effect_onUnload(lustrinef_effect_handle_t handle);
LUSTRINEF_EXPORT void lustrinef_effect_set_device_rotation(lustrinef_effect_handle_t handle, const float* quaternion);
LUSTRINEF_EXPORT void lustrinef_effect_set_camera_position(lustrinef_effect_handle_t handle, int position);
LUSTRINEF_EXPORT void lustrinef_effect_set_device_orientation(lustrinef_effect_handle_t handle, int orientation);
LUSTRINEF_EXPORT void lustrinef_effect_set_memory_manager_enable(lustrinef_effect_handle_t handle, bool on);
LUSTRINEF_EXPORT void lustrinef_effect_set_render_chain_reconstruction_enable(lustrinef_effect_handle_t handle, bool on);
LUSTRINEF_EXPORT void lustrinef_effect_set_rt_share_enable(lustrinef_effect_handle_t handle, bool on);
LUSTRINEF_EXPORT void lustrinef_effect_set_multi_renderer_device_enable(lustrinef_effect_handle_t handle, bool on);
LUSTRINEF_EXPORT void lustrinef_effect_set_renderobjectlist_separation_enable(lustrinef_effect_handle_t handle, bool on);
// These four act at once on the caller's thread in both modes.
LUSTRINEF_EXPORT void lustrinef_effect_set_unified_shader_enable(lustrinef_effect_handle_t handle, bool on);
LUSTRINEF_EXPORT void lustrinef_effect_set_new_metal_backend_enable(lustrinef_effect_handle_t handle, bool on);
LUSTRINEF_EXPORT void lustrinef_effect_set_flipPatch_cube_3d_enable(lustrinef_effect_handle_t handle, bool on);
LUSTRINEF_EXPORT void lustrinef_effect_set_refact_calibrate_enable(lustrinef_effect_handle_t handle, bool on);
// Direct mode: the engine's result; message mode: 1 once queued; 0 for a null or destroyed handle.
LUSTRINEF_EXPORT int lustrinef_effect_on_touch_event(lustrinef_effect_handle_t handle, unsigned pointerId, float x, float y,
                                               float force, float majorRadius, int type, int pointerCount);
LUSTRINEF_EXPORT int lustrinef_effect_set_width_height(lustrinef_effect_handle_t handle, int width, int height);
LUSTRINEF_EXPORT int lustrinef_effect_set_safe_area(lustrinef_effect_handle_t handle, int viewType, vqe_safe_area_st* areas,
                                              unsigned count);
// Direct mode: 0 rendered, 1 nothing rendered; message mode: 0 once run.
LUSTRINEF_EXPORT int lustrinef_effect_process_texture(lustrinef_effect_handle_t handle, unsigned* in, unsigned* out,
                                                double timestamp);
LUSTRINEF_EXPORT int lustrinef_effect_process_nativeBuffer(lustrinef_effect_handle_t handle, void* in, void* out,
                                                     double timestamp);
LUSTRINEF_EXPORT void lustrinef_effect_destroy(lustrinef_effect_handle_t handle);
// API-message mode only: runs fn on the caller's thread after every earlier message.
LUSTRINEF_EXPORT void lustrinef_effect_update(lustrinef_effect_handle_t handle, const std::function<void()>& fn);
LUSTRINEF_EXPORT void lustrinef_effect_post_event(lustrinef_effect_handle_t handle, LustrinEngine::Event* event);
LUSTRINEF_EXPORT void lustrinef_effect_script_manager_deinit(lustrinef_effect_handle_t handle);
// API-message mode only.
LUSTRINEF_EXPORT void lustrinef_effect_add_event_callback(lustrinef_effect_handle_t handle, lustrinef_event_listener listener,
                                                    void* user);
LUSTRINEF_EXPORT void lustrinef_effect_remove_event_callback(lustrinef_effect_handle_t handle,
                                                       lustrinef_event_listener listener, void* user);
LUSTRINEF_EXPORT void lustrinef_effect_set_thread_quorer(lustrinef_effect_handle_t handle);
