#ifndef VQE_EFFECT_AUDIO_API_H
#define VQE_EFFECT_AUDIO_API_H
/* Background music, effect audio playback and music callbacks of an effect
 * instance.
 *
 * Results: 0 success; -5 null handle; -6 the handle names no live instance;
 * other codes are the instance's own.  Functions without a result do nothing
 * for a null or unknown handle. */

#include <stdbool.h>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

/* Play progress of one playing sound of an effect. */
typedef struct vqe_audio_progress_st {
    int audioIndex;
    int loopIndex;
    float time; /* seconds */
} vqe_audio_progress_st;

/* The app's audio player factory for effect sounds (opaque to the engine). */
typedef struct vqe_audio_player_factory vqe_audio_player_factory;

/* The current time, in seconds, of the music the app plays. */
typedef float (*vqe_music_time_func)(void* user_data);
/* Plays the given sound files; `paths` is valid during the call only. */
typedef int (*vqe_play_audio_func)(void* user_data, const char** paths, int count);

VQE_EXPORT void vqe_effect_set_bgm_enable(vqe_effect_handle_t handle, bool enable);
/* False for an unknown handle. */
VQE_EXPORT bool vqe_effect_get_bgm_enable(vqe_effect_handle_t handle);
VQE_EXPORT void vqe_effect_set_bgm_mute(vqe_effect_handle_t handle, bool mute);

/* Stores the process-wide factory (null clears it) when the handle names a
 * live instance: true then, false otherwise (nothing stored).  The factory is
 * not retained: keep it alive while any instance may play effect sounds and
 * clear it before destroying it. */
VQE_EXPORT bool vqe_effect_set_audio_player_factory(vqe_effect_handle_t handle, vqe_audio_player_factory* factory);
/* Accepted for compatibility; does nothing.  0. */
VQE_EXPORT int vqe_effect_set_wy_audio_player_factory(vqe_effect_handle_t handle, vqe_audio_player_factory* factory);

/* Reads the progress of the playing sounds into `progress` (at most
 * `capacity` records, their number into `count`).  False for an unknown handle. */
VQE_EXPORT bool vqe_effect_get_audio_playing_progress(vqe_effect_handle_t handle, vqe_audio_progress_st* progress,
                                                      int* count, int capacity);
/* Restarts the effect's sounds at the given progress records. */
VQE_EXPORT bool vqe_effect_set_audio_playing_progress(vqe_effect_handle_t handle,
                                                      const vqe_audio_progress_st* progress, int count);

/* The beat file of a music-driven effect. */
VQE_EXPORT int vqe_effect_set_music_node_filepath(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_set_music_time_func(vqe_effect_handle_t handle, vqe_music_time_func func, void* user_data);
VQE_EXPORT int vqe_effect_set_play_audio_func(vqe_effect_handle_t handle, vqe_play_audio_func func, void* user_data);

/* 0 when the active effect or an effect of the composer chain uses general
 * audio, -1 when none does and for a null or unknown handle. */
VQE_EXPORT int vqe_effect_get_general_audio_status(vqe_effect_handle_t handle);

/* Retired: -1. */
VQE_EXPORT int vqe_effect_music_brush_append_point(vqe_effect_handle_t handle, float x, float y);

#endif /* VQE_EFFECT_AUDIO_API_H */
