#ifndef VQE_EFFECT_AI_FORWARD_API_H
#define VQE_EFFECT_AI_FORWARD_API_H
/* The simplified interface's forms of messages, sticker reset, render API and
 * resource loading, and the instance's information text. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

/* vqe_effect_send_msg with handle checks: 0, -5 null, -6 unknown handle. */
VQE_EXPORT int vqe_effect_ai_send_msg(vqe_effect_handle_t handle, uint32_t msgId, int64_t arg1, int64_t arg2,
                                      const char* text);
/* A recording-start event to the instance's effects: 0, -5, -6. */
VQE_EXPORT int vqe_effect_ai_reset_sticker(vqe_effect_handle_t handle);
VQE_EXPORT int vqe_effect_ai_set_render_api(vqe_effect_handle_t handle, int renderApi);
VQE_EXPORT int vqe_effect_ai_load_resource_with_timeout(vqe_effect_handle_t handle, int timeoutUs);
/* The instance's information text, cut to fit `capacity` bytes with its NUL:
 * 0, -5 null handle or buffer, -6 unknown handle, -1 capacity below 1. */
VQE_EXPORT int vqe_effect_get_info_string(vqe_effect_handle_t handle, char* text, int capacity);
/* The layouts a package's comma-separated resource tags allow, as text
 * ("V9_16,V1_1,V16_9,H1_1,H16_9" at most) into `text` of `capacity` bytes:
 * 0, -5 null handle, -6 unknown handle, -47 null tags or buffer, -1 when the
 * answer and its NUL do not fit (nothing is written then). */
VQE_EXPORT int vqe_effect_get_resource_multiview_tag(vqe_effect_handle_t handle, const char* tags, char* text,
                                                     int capacity);

/* Initialisation with a graphics device: the answer of the matching init
 * above.  The device is for the scene engine; without one it is logged and
 * not used. */
VQE_EXPORT int vqe_effect_init_with_resource_finder_and_gpdevice(vqe_effect_handle_t handle, int width, int height,
                                                                 vqe_resource_finder finder, const char* device_name,
                                                                 void* gpdevice);
VQE_EXPORT int vqe_effect_init_with_gpdevice(vqe_effect_handle_t handle, int width, int height, const char* model_dir,
                                             const char* device_name, void* gpdevice);

/* Whether the scene engine's built-in features are used: 0, -5, -6. */
VQE_EXPORT int vqe_effect_use_lustrin_builtin(vqe_effect_handle_t handle, bool on);
/* Image mode on turns the process-wide makeup optimisation off; 0. */
VQE_EXPORT int vqe_effect_ai_set_image_mode(int imageMode);

#endif /* VQE_EFFECT_AI_FORWARD_API_H */
