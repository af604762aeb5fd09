#ifndef VQE_EFFECT_ADJUSTMENT_API_H
#define VQE_EFFECT_ADJUSTMENT_API_H
/* Built-in adjustments switched on and off, the combined beauty update,
 * captured images, the split-view rectangle, the flush mode, a few state
 * setters and retired entry points. */

#include <stdbool.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"
#include "effect/api/vqe_image_types.h"

/* A path (length above 0) switches the adjustment type's package on and
 * answers 0 whatever happened; length 0 switches the type off and takes the
 * path's general effect out of view: 0, -5 null handle, -6 unknown handle. */
VQE_EXPORT int vqe_effect_set_buildin_adjustment(vqe_effect_handle_t handle, int type, const char* path,
                                                 int pathLength);
/* Sets every adjustment (types 1001 to 1009) to 0 and forgets it; 0, -5, -6. */
VQE_EXPORT int vqe_effect_remove_buildin_adjustment(vqe_effect_handle_t handle);
/* Intensity types 2 (first) and 1 (second); queued requests answer 0 at once. */
VQE_EXPORT int vqe_effect_update_beauty(vqe_effect_handle_t handle, float first, float second);

/* The image an effect captured under the key, or null written when none
 * (still 0); the caller owns it and gives it back through the release. */
VQE_EXPORT int vqe_effect_get_captured_image_with_key(vqe_effect_handle_t handle, const char* key,
                                                      vqe_image_t** image);
/* Frees a captured image; a null image does nothing. */
VQE_EXPORT void vqe_effect_release_captured_image(vqe_effect_handle_t handle, vqe_image_t* image);

VQE_EXPORT void vqe_effect_set_double_view_rect(vqe_effect_handle_t handle, float x, float y, float width,
                                                float height);
/* The render manager's flush mode: its result; -5 null, -6 unknown handle. */
VQE_EXPORT int vqe_effect_set_flush_mode(vqe_effect_handle_t handle, int mode);
/* 0; -5; -6. */
VQE_EXPORT int vqe_effect_set_ambient_dark_status(vqe_effect_handle_t handle, bool dark);
VQE_EXPORT int vqe_effect_set_male_makeup_state(vqe_effect_handle_t handle, bool on);
/* Whether the render manager clears its target each frame: 1 when set, 0 when
 * the instance has no render manager yet or the handle is null or unknown. */
VQE_EXPORT int vqe_effect_set_glclear(vqe_effect_handle_t handle, bool on);
/* Only a live controller known to the engine can be associated; none is yet,
 * so any non-null controller is refused (-1); null clears (0). */
VQE_EXPORT int vqe_effect_set_associated_handle(vqe_effect_handle_t handle, void* controller);

/* The summary of the loaded effect: bytes 0-1 and 2-3 the input width and
 * height the effect asks for (little-endian, 16 bits each), every further byte
 * a flag (1: that detection is in force).  The same 104 bytes the engine keeps
 * for itself. */
typedef struct vqe_effect_remark_t {
    unsigned char bytes[104];
} vqe_effect_remark_t;

/* The instance's own remark record, or null for a null or unknown handle.  It
 * belongs to the instance and lives until vqe_effect_destroy; it is rewritten
 * when the effect switches on the frame thread, so read it on that thread
 * (or copy it between frames). */
VQE_EXPORT const vqe_effect_remark_t* vqe_effect_get_remark(vqe_effect_handle_t handle);

/* The app's clock of the recording (seconds); effects read it as the record
 * time, 0 while none is set.  Null clears it; a null or unknown handle does
 * nothing. */
typedef double (*vqe_record_time_func)(void);
VQE_EXPORT void vqe_effect_set_get_time_func(vqe_effect_handle_t handle, vqe_record_time_func func);

/* Process-wide A/B switches.  The information text belongs to the table
 * (null when it cannot be set up).  A value is written by the key's own type
 * through `value`: bool, int32_t, float, or for a string key a `const char*`
 * to text owned by the table that stays valid for the whole process.  0 when
 * a value was written, -1 otherwise. */
VQE_EXPORT const char* vqe_effect_request_ab_info(void);
/* `value` points to a bool, an int32_t, a float or a C string as `type`
 * (0, 1, 2, 3) says; a type other than the key's is refused.  0. */
VQE_EXPORT int vqe_effect_config_ab_value(const char* key, const void* value, int type);
VQE_EXPORT int vqe_effect_get_ab_value(const char* key, void* value);

/* Retired: -1 without reading any argument. */
VQE_EXPORT int vqe_lustrin_ar_update_frame(void* a, void* b);
VQE_EXPORT int vqe_lustrin_ar_did_update_anchors(void* a, void* b);
VQE_EXPORT int vqe_lustrin_ar_did_remove_anchors(void* a, void* b);
VQE_EXPORT int vqe_lustrin_ar_did_add_anchors(void* a, void* b);
VQE_EXPORT int vqe_lustrin_ar_inject_session(void* a, void* b);
/* Retired: -3 without reading any argument. */
VQE_EXPORT int vqe_effect_get_current_frame_path_buffer_length(void* a, void* b);
VQE_EXPORT int vqe_effect_get_current_frame_path(void* a, void* b);
VQE_EXPORT int vqe_preview_debugger_set_ip(void* a, void* b);
VQE_EXPORT int vqe_preview_debugger_register_connect_callback(void* a, void* b);
VQE_EXPORT int vqe_preview_debugger_set_directory(void* a, void* b);
VQE_EXPORT int vqe_preview_debugger_register_transport_callback(void* a, void* b);
VQE_EXPORT int vqe_effect_get_cloud_rendering_extended_output_data(void* a, void* b);
VQE_EXPORT int vqe_effect_set_cloud_rendering_extended_input_data(void* a, void* b);
VQE_EXPORT int vqe_effect_set_external_FaceMakeup_Opacity(void* a, void* b);

#endif /* VQE_EFFECT_ADJUSTMENT_API_H */
