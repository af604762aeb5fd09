#ifndef VQE_EFFECT_LOG_API_H
#define VQE_EFFECT_LOG_API_H
/* Logging, usage events and the performance monitor.
 *
 * Apart from the three monitor calls these functions act on the whole
 * process, not on one handle.  Set the callbacks up before creating handles;
 * the fabric and monitor callbacks are single process-wide slots.
 *
 * Results: 0 success, -47 a required key or callback is null (a log line
 * says which), -5 null handle. */

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

/* Log levels: lines below the level are dropped.  Values outside 3..8 are
 * accepted: below 3 keeps everything, above 8 drops everything. */
typedef int vqe_log_level;
enum {
    VQE_LOG_LEVEL_DEBUG = 3,
    VQE_LOG_LEVEL_INFO = 4,
    VQE_LOG_LEVEL_WARNING = 5,
    VQE_LOG_LEVEL_ERROR = 6,
    VQE_LOG_LEVEL_FATAL = 7,
    VQE_LOG_LEVEL_ALWAYS = 8
};

/* A log callback receives every line with its own scale (0 error,
 * 1 warning, 2 info, 3 debug, 4 verbose).  It runs on the logging thread,
 * must return quickly, and must not log or (un)register callbacks itself.
 * Its result is ignored. */
typedef int (*vqe_log_func)(int level, const char* line);

/* A usage-event callback: event name, flat JSON object, category. */
typedef int (*vqe_trevix_func)(const char* event, const char* json, const char* category);

/* Receives one line of text. */
typedef void (*vqe_log_fabric_func)(const char* text);

/* Receives a finished performance record: its name ("te_effect_perf",
 * "te_effect_load_model", "te_effect_load_sticker") and its JSON text. */
typedef void (*vqe_log_monitor_func)(const char* name, const char* text);

/* Sets the level of the effect log and of the scene-engine log together. */
VQE_EXPORT void vqe_effect_set_log_level(vqe_log_level level);

/* Registers `func` under `key` (a key already in use gets the new
 * callback).  The callback is called once at once, with level 2 and the text
 * "calvorine calvorine logtolocal add", so the app sees that it works.
 * Scene-engine lines reach the callbacks too. */
VQE_EXPORT int vqe_effect_add_log_to_local_func_with_key(const char* key, vqe_log_func func);
/* The same under the key " " (one blank): a second call replaces the first. */
VQE_EXPORT int vqe_effect_set_log_to_local_func(vqe_log_func func);
/* Removes the callback under `key`; an unknown key is only logged (result 0). */
VQE_EXPORT int vqe_effect_remove_log_to_local_func_with_key(const char* key);

VQE_EXPORT int vqe_effect_add_trevix_func(vqe_trevix_func func);
VQE_EXPORT int vqe_effect_remove_trevix_func(vqe_trevix_func func);

/* Stores the callback (null clears it) and, when set, calls it once with
 * "calvorine calvorine logtofabric init". */
VQE_EXPORT int vqe_effect_set_log_to_fabric_func(vqe_log_fabric_func func);
/* Stores the monitor callback; null clears it. */
VQE_EXPORT int vqe_effect_set_log_monitor_func(vqe_log_monitor_func func);

/* Starts recording the handle's per-frame costs (only when it is not
 * recording already). */
VQE_EXPORT void vqe_effect_monitor_start(vqe_effect_handle_t handle);
/* The last finished record as JSON text ("" before the first), or null for
 * a null or unknown handle.  The text belongs to the handle and stays valid
 * until the next call of this function on that handle or its destruction. */
VQE_EXPORT const char* vqe_effect_get_monitor_content(vqe_effect_handle_t handle);
/* Ends the recording; the record is made with the next frame. */
VQE_EXPORT void vqe_effect_monitor_stop(vqe_effect_handle_t handle);

#endif /* VQE_EFFECT_LOG_API_H */
