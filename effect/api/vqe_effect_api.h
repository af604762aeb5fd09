#ifndef VQE_EFFECT_API_H
#define VQE_EFFECT_API_H
/* The engine's public C interface.  Include this header (C or C++); it pulls
 * in the pixel formats, the CPU conversions and the version queries.
 *
 * Handles.  vqe_effect_create_handle() (or vqe_effect_ai_create()) gives an
 * effect handle; initialise it, use it, and end it with vqe_effect_destroy().
 * A handle stays valid until it is destroyed; numbers are never handed out
 * twice, so a stale handle is refused (-6) and never reaches a newer engine.
 * Feature handles carry the owning engine in their low 32 bits and may be
 * passed where an effect handle is expected.
 *
 * Threads.  Any thread may call any function.  Functions that use GL (init,
 * destroy, the buffer and texture functions) run on the thread whose GL
 * context is current.  Calls on one handle are not serialised by the engine:
 * the app keeps its own order.  vqe_effect_destroy() waits until every call
 * running on the handle has returned; never call it from a callback the
 * engine runs during a call on the same handle.
 *
 * Results.  Functions answer an int: 0 success, a negative code on failure
 * (the VQE_RESULT_ values below; codes from deeper layers pass through
 * unchanged).  No function throws.
 *
 * Layout of this header: one section per family of calls, each opened by a
 * dashed comment line.  New families are appended as new sections just above
 * the closing #endif; every declaration carries VQE_EXPORT (which also gives
 * it C linkage in C++).  Keep the header plain C: vqe_effect_api_c_check.c
 * compiles it as C in every build. */

#include <stdbool.h>
#include <stdint.h>

#include "effect/api/vqe_effect_version.h"
#include "effect/api/vqe_export.h"
#include "effect/api/vqe_pixel_convert_api.h"
#include "effect/api/vqe_pixel_format.h"

/* ------------------------------------------------------------------ types */

typedef void* vqe_effect_handle_t;
typedef uint64_t vqe_feature_handle_t;

/* Maps a resource name (inside folder `dir`) to a path; the answer is
 * released with the finder's release callback, or free() without one. */
typedef char* (*vqe_resource_finder)(void* effect_handle, const char* dir, const char* name);
typedef void (*vqe_resource_finder_release)(void* path);

enum vqe_result {
    VQE_RESULT_OK = 0,
    VQE_RESULT_FAIL = -1,            /* generic failure, retired call */
    VQE_RESULT_REFUSED = -3,         /* not supported, retired call that accepts */
    VQE_RESULT_BAD_CONFIG = -4,
    VQE_RESULT_NULL_HANDLE = -5,     /* null handle or null out-pointer */
    VQE_RESULT_UNKNOWN_HANDLE = -6,  /* not created or already destroyed */
    VQE_RESULT_NO_FEATURE = -7,
    VQE_RESULT_FEATURE_NOT_MADE = -8,
    VQE_RESULT_NOT_INITIALISED = -9,
    VQE_RESULT_NULL_ARGUMENT = -47
};

/* ------------------------------------------------------- handle life cycle */

/* Creates an engine and writes its handle.  `use_lustrin` selects the scene
 * engine for effects that need it.  0, -5 (null out-pointer), -1 (no engine
 * could be entered). */
VQE_EXPORT int vqe_effect_create_handle(vqe_effect_handle_t* handle, bool use_lustrin);
VQE_EXPORT int vqe_effect_create(vqe_effect_handle_t* handle);

/* Initialises the engine for frames of width x height.  The finder maps the
 * engine's resource names to files; `device_name` may be null.  Answers the
 * engine's init result, -5, -47 (null finder) or -6.  A failed init leaves the
 * handle uninitialised: it may be initialised again or destroyed. */
VQE_EXPORT int vqe_effect_init_with_resource_finder_v2(vqe_effect_handle_t handle, int width, int height,
                                                       vqe_resource_finder finder,
                                                       vqe_resource_finder_release release,
                                                       const char* device_name);
VQE_EXPORT int vqe_effect_init_with_resource_finder(vqe_effect_handle_t handle, int width, int height,
                                                    vqe_resource_finder finder, const char* device_name);
/* As above with a finder over the files of `model_dir` (names that would
 * leave the folder are refused). */
VQE_EXPORT int vqe_effect_init(vqe_effect_handle_t handle, int width, int height, const char* model_dir,
                               const char* device_name);
/* The finder vqe_effect_init uses, registered for `handle`; null when `dir` is null. */
VQE_EXPORT vqe_resource_finder vqe_create_file_resource_finder(vqe_effect_handle_t handle, const char* dir);

/* The host's platform configuration (JSON).  0, -5, -47 (null text), -4 (not
 * JSON; checked before the handle is looked up), -1 (does not parse as a
 * platform configuration), -6. */
VQE_EXPORT int vqe_effect_set_platform_config(vqe_effect_handle_t handle, const char* json);

/* Binds an adjustment type (1001 brightness, 1002 contrast, 1003 saturation,
 * 1004 sharp, 1005 highlight, 1006 shadow, 1007 temperature, 1008 tone,
 * 1009 fade) to an effect package; a null or empty path switches the type
 * off.  With the asynchronous API on, the change is queued for the next frame.
 * 0, -5, -6, -7 (no feature can be made for the package), -8. */
VQE_EXPORT int vqe_effect_set_adjustment_resource(vqe_effect_handle_t handle, int type, const char* path);

/* Withdraws the handle (later calls answer -6), waits for calls still running
 * on it, releases everything and deletes the engine.  Unknown handles are
 * logged and ignored. */
VQE_EXPORT void vqe_effect_destroy(vqe_effect_handle_t handle);

/* The simplified interface's create and destroy: the handle is made with the
 * scene engine switched on; vqe_effect_ai_destroy is vqe_effect_destroy. */
VQE_EXPORT int vqe_effect_ai_create(vqe_effect_handle_t* handle);
VQE_EXPORT void vqe_effect_ai_destroy(vqe_effect_handle_t handle);

/* Built-in setters queue their request for the next processed frame instead
 * of applying it at once (any non-zero value).  Set once, before any handle
 * is used.  0. */
VQE_EXPORT int vqe_effect_set_using_asyn_api(bool on);

/* Built-in setters (queued or not), colour filters and effect loading. */
#include "effect/api/vqe_effect_builtin_api.h"

/* ---------------------------------------------------- simplified interface */
/* The small set of calls a host that holds frames in memory needs.  Pixel
 * formats are vqe_ai_pixel_format values (vqe_pixel_format.h); frames are
 * tightly packed and the `stride` arguments are not read. */

/* vqe_effect_init with a file finder on `model_dir`, then the chain is set to
 * rebuild on change.  The first failing step's code. */
VQE_EXPORT int vqe_effect_ai_init(vqe_effect_handle_t handle, int width, int height, const char* model_dir,
                                  const char* device_name);

/* Detection on one frame: uploads it and runs the algorithm pass.  The
 * engine's result (-11 when no effect needs detection), -5, -6, -47 (null
 * pixels), -1 (a format or size the buffer path cannot move, or an upload
 * failure).  GL thread. */
VQE_EXPORT int vqe_effect_ai_algorithm_buffer(vqe_effect_handle_t handle, const unsigned char* pixels, int format,
                                              int width, int height, int stride, double timestamp);

/* Renders one frame: uploads `input`, processes it into a new texture and,
 * when processing succeeded, reads the result into `output` (which may be
 * `input`).  Nothing is written to `output` on failure.  The engine's result,
 * -5, -1 (unknown handle, or a format or size that cannot be moved, or a
 * failed upload or read-back), -47 (null buffer).  GL thread. */
VQE_EXPORT int vqe_effect_ai_process_buffer(vqe_effect_handle_t handle, const unsigned char* input,
                                            int input_format, int width, int height, int stride,
                                            unsigned char* output, int output_format, double timestamp);

/* Texture entry points (GL thread): render `source` into `destination`;
 * detection on a texture, optionally with its RGBA pixels (scaled to the
 * algorithm input size when larger). */
VQE_EXPORT int vqe_effect_ai_process_texture(vqe_effect_handle_t handle, unsigned int source,
                                             unsigned int destination, double timestamp);
VQE_EXPORT int vqe_effect_ai_algorithm_texture(vqe_effect_handle_t handle, unsigned int texture, double timestamp);
VQE_EXPORT int vqe_effect_ai_algorithm_texture_force(vqe_effect_handle_t handle, unsigned int texture,
                                                     double timestamp, bool force);
VQE_EXPORT int vqe_effect_ai_algorithm_texture_with_buffer(vqe_effect_handle_t handle, unsigned int texture,
                                                           const unsigned char* rgba, int format, int width,
                                                           int height, double timestamp);

/* Intensity of a built-in feature by type: 1, 2, 9 beauty; 3, 4, 5 reshape;
 * 10 skin tone; 12 colour filter; 17 lip key points and 18 mask of the
 * makeup.  -1 for another type or a built-in this engine does not have. */
VQE_EXPORT int vqe_effect_ai_set_intensity(vqe_effect_handle_t handle, int type, float value);

/* Built-in feature packages.  -7 when the engine does not have the built-in
 * (-1 for the colour filter). */
VQE_EXPORT int vqe_effect_ai_set_beauty(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_ai_set_buildin_makeup(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_ai_set_reshape_face(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_ai_update_reshape_face(vqe_effect_handle_t handle, float intensity);
VQE_EXPORT int vqe_effect_ai_update_reshape_face_intensity(vqe_effect_handle_t handle, float eye_intensity,
                                                           float cheek_intensity);
/* Colour filters; the split position is clamped to 0..1. */
VQE_EXPORT int vqe_effect_ai_switch_color_filter_v2(vqe_effect_handle_t handle, const char* left_path,
                                                    const char* right_path, float position);
VQE_EXPORT int vqe_effect_ai_set_color_filter_v2(vqe_effect_handle_t handle, const char* path);

/* Frame facts and switches, as their full-interface counterparts. */
VQE_EXPORT int vqe_effect_ai_set_width_height(vqe_effect_handle_t handle, int width, int height);
VQE_EXPORT int vqe_effect_ai_set_camera_device_position(vqe_effect_handle_t handle, int position);
/* Orientation of the device for the engine only (not the scene engine). */
VQE_EXPORT int vqe_effect_ai_set_orientation(vqe_effect_handle_t handle, int orientation);
VQE_EXPORT int vqe_effect_ai_use_pipeline_processor(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_ai_clean_pipeline_processor_task(vqe_effect_handle_t handle);
VQE_EXPORT int vqe_effect_ai_use_3buffer(vqe_effect_handle_t handle, bool on);
/* Process-wide: use the engine's own sensor service (the handle is not read). */
VQE_EXPORT int vqe_effect_ai_use_builtin_sensor(vqe_effect_handle_t handle, bool on);

/* The feature types this build can make.  `*count` holds the capacity of
 * `names` on entry and the number of types on return; the names that fit are
 * copied (cut to 127 bytes).  0, -1 when the capacity was too small, -47 for a
 * null count (or null names with a positive capacity). */
#define VQE_FEATURE_NAME_CAPACITY 128
VQE_EXPORT int vqe_effect_available_features(char (*names)[VQE_FEATURE_NAME_CAPACITY], int* count);

/* ----------------------------------------- switches, frame facts, life cycle */

/* Process-wide camera facts for effects that project into the camera view:
 * fields of view in degrees; the intrinsic matrix row-major in pixels
 * (fx 0 cx / 0 fy cy / 0 0 1).  Both answer 0. */
typedef struct vqe_camera_intrinsic_st {
    float matrix[9];
} vqe_camera_intrinsic_st;
VQE_EXPORT int vqe_effect_set_camera_fov(float horizontal_fov, float vertical_fov);
VQE_EXPORT int vqe_effect_set_camera_intrinsic(vqe_camera_intrinsic_st intrinsic);

/* Per-handle switches.  Each answers the engine's result, -5 or -6; an engine
 * without the subsystem a switch steers answers -9. */
VQE_EXPORT int vqe_effect_set_render_api(vqe_effect_handle_t handle, int render_api);
VQE_EXPORT int vqe_effect_use_pipeline_processor(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_use_gles3_fence(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_set_use_new_audiosdk_api(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_use_pipeline_3_buffer(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_clean_pipeline_processor_task(vqe_effect_handle_t handle);
VQE_EXPORT int vqe_effect_set_buildChain_flag(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_set_rt_flag(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_set_flush_flag(vqe_effect_handle_t handle, int flush_mode);
/* Accepted and ignored (any handle, also null): 0. */
VQE_EXPORT int vqe_effect_set_wy_colorspace(vqe_effect_handle_t handle, int color_space);

/* App life cycle; a null or unknown handle is ignored. */
VQE_EXPORT void vqe_effect_onPause(vqe_effect_handle_t handle, int pause_type);
VQE_EXPORT void vqe_effect_onResume(vqe_effect_handle_t handle, int resume_type);

/* Frame and device facts: the engine's result, -5 or -6. */
VQE_EXPORT int vqe_effect_set_width_height(vqe_effect_handle_t handle, int width, int height);
VQE_EXPORT int vqe_effect_set_orientation(vqe_effect_handle_t handle, int orientation);
VQE_EXPORT int vqe_effect_set_frame_device_orientation(vqe_effect_handle_t handle, int orientation);
VQE_EXPORT int vqe_effect_set_camera_device_position(vqe_effect_handle_t handle, int position);

/* Screen areas that effects keep clear of (scene-engine effects only); every
 * area is logged.  0, -5, -6. */
#include "effect/base/vqe_safe_area.h"
VQE_EXPORT int vqe_effect_set_safe_area(vqe_effect_handle_t handle, int value, const vqe_safe_area_st* areas,
                                        unsigned count);

/* ------------------------------------------------------ retired entry points */
/* Kept for binary compatibility; they do nothing and never read their
 * arguments.  -1: */
VQE_EXPORT int vqe_effect_set_night_mode(vqe_effect_handle_t handle, bool on);
VQE_EXPORT int vqe_effect_switch_color_filter(vqe_effect_handle_t handle, const char* left_path,
                                              const char* right_path, float position);
VQE_EXPORT int vqe_effect_set_color_filter(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_update_effect(vqe_effect_handle_t handle, float intensity);
VQE_EXPORT int vqe_effect_get_texture_mimo_info(vqe_effect_handle_t handle, void* info);
/* -3: */
VQE_EXPORT int vqe_effect_set_client_state(vqe_effect_handle_t handle, int state);
VQE_EXPORT int vqe_effect_update_music_effect_intensity(vqe_effect_handle_t handle, float intensity);
VQE_EXPORT int vqe_effect_update_color_filter(vqe_effect_handle_t handle, const char* path, float intensity);

/* ------------------------------------- logging, usage events, monitor; caches */

#include "effect/api/vqe_effect_cache_api.h"
#include "effect/api/vqe_effect_log_api.h"

/* --------------------------------------------- render cache and text input */

#include "effect/api/vqe_effect_render_cache_api.h"

/* ------------------------------------------------------- composer nodes */

#include "effect/api/vqe_effect_composer_api.h"

/* ------------------------------------------------------- music videos */

#include "effect/api/vqe_effect_mv_api.h"

/* ------------------------------------------------------- detection results */

#include "effect/api/vqe_effect_result_api.h"

/* ----------------------------- device, touches, duet size, SLAM and AR hooks */

#include "effect/api/vqe_effect_device_api.h"

/* ------------------------------- app lifecycle, notifications and messages */

#include "effect/api/vqe_effect_lifecycle_api.h"

/* ------------------------------------------------ feature handles */

#include "effect/api/vqe_effect_feature_api.h"

/* ------------------------------- adjustments, captured images, retired calls */

#include "effect/api/vqe_effect_adjustment_api.h"
#include "effect/api/vqe_effect_ai_forward_api.h"

#endif /* VQE_EFFECT_API_H */
