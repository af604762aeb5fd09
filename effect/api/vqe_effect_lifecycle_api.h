#ifndef VQE_EFFECT_LIFECYCLE_API_H
#define VQE_EFFECT_LIFECYCLE_API_H
/* The app's own life, recording and capture notices to every initialised
 * instance, numbered messages to the effects of one instance and the
 * callback through which an instance's effects answer.
 *
 * Notices and messages become events delivered with the instance's next
 * frame; they may be sent from any thread. */

#include <stdbool.h>
#include <stdint.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

/* Each only writes a log line. */
VQE_EXPORT void vqe_effect_will_resign_active(void);
VQE_EXPORT void vqe_effect_did_become_active(void);
VQE_EXPORT void vqe_effect_did_enter_back_ground(void);
VQE_EXPORT void vqe_effect_will_enter_foreground(void);
VQE_EXPORT void vqe_effect_will_terminate(void);
VQE_EXPORT void vqe_effect_receive_memory_warning(void);

/* Recording starts (true) or stops (false), and a capture was taken: sent to
 * every initialised instance; created but uninitialised ones get nothing. */
VQE_EXPORT void vqe_effect_record_video_notify(bool recording);
VQE_EXPORT void vqe_effect_capture_notify(void);
/* A recording-start event to one instance; nothing for an unknown handle. */
VQE_EXPORT void vqe_effect_send_RecodeVedioEvent(vqe_effect_handle_t handle);

/* A numbered message with two arguments (stored as 32-bit values) and a text
 * (cut to 511 characters) to the instance's effects.  Reserved numbers:
 * - 37 with arguments 1 and 1: the text "<feature name>:::<feature address>"
 *   selects the capture feature (a null text selects nothing);
 * - 32776 and 32777: the render-cache integers "muiti_segments_status" (the
 *   number) and "muiti_segments_clip" (the first argument); no event;
 * - 34952 with first argument 41: sent as 41 with first argument 0;
 * - 40 and 41: the text is stored in the render cache under
 *   "ClientInterfaceData<second argument>" and the event carries that key;
 *   with 40 the key is also removed from the cache after every frame;
 * - first argument 36: texture-memory accounting on (second 1) or off. */
VQE_EXPORT void vqe_effect_send_msg(vqe_effect_handle_t handle, uint32_t msgId, int64_t arg1, int64_t arg2,
                                    const char* text);

/* Called on the thread that produced the message; clearing waits for a call
 * in progress, so the user data may be freed after the remove returns. */
typedef void (*vqe_effect_msg_receive_func)(void* userData, int type, int arg1, int arg2, const char* text);
/* 0; -6 unknown handle (a null handle is unknown too). */
VQE_EXPORT int add_effect_msg_receive_func(vqe_effect_handle_t handle, vqe_effect_msg_receive_func func,
                                           void* userData);
VQE_EXPORT int remove_effect_msg_receive_func(vqe_effect_handle_t handle);
/* Drops the instance's pending notifications; 0, -5 null handle, -6 unknown. */
VQE_EXPORT int vqe_effect_clear_event(vqe_effect_handle_t handle);

#endif /* VQE_EFFECT_LIFECYCLE_API_H */
