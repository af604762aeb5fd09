#ifndef VQE_EFFECT_BUILTIN_API_H
#define VQE_EFFECT_BUILTIN_API_H
/* Built-in feature setters, colour filters and effect loading of the C
 * interface.  Part of the public header set: vqe_effect_api.h includes it.
 *
 * Built-in features.  An initialised handle carries a beauty, colour filter,
 * skin tone, reshape, makeup and HDR feature (those this build can make).
 * The setters below address them; a setter whose feature does not exist
 * answers -7 (resource and colour-filter setters) or -1 (intensities).
 *
 * Queued requests.  After vqe_effect_set_using_asyn_api(true) the setters
 * that have a queued form answer 0 at once and take effect at the start of
 * the next processed frame; a failure then shows only in the log.  A request
 * identical to the one queued just before it is dropped; otherwise the last
 * request of a frame wins.
 *
 * Paths are resource folders; a missing trailing "/" is added.  Every
 * function answers -5 for a null handle and -6 for an unknown one. */

#include <stdbool.h>

#include "effect/api/vqe_effect_api.h"

/* -------------------------------------------------- built-in resource setters */

/* Point the beauty, HDR, makeup, reshape or skin-tone feature at a resource
 * package.  The engine's result (-7 no such feature, -1 the feature cannot
 * take a package), 0 when queued, -47 for a null path. */
VQE_EXPORT int vqe_effect_set_beauty(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_set_buildin_hdr(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_set_buildin_makeup(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_set_reshape_face(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_set_skin_tone_filter(vqe_effect_handle_t handle, const char* path);

/* ------------------------------------------------------------- intensities */

/* Intensity by type: 1, 2, 9 beauty; 3, 4, 5, 21..37 reshape; 10 skin tone;
 * 12 colour filter; 17..20 makeup parts; 38 HDR; 1001..1009 adjustments.
 * 0 when the feature took it (or the request was queued); -1 for another
 * type or a missing feature. */
VQE_EXPORT int vqe_effect_set_intensity(vqe_effect_handle_t handle, int type, float value);
/* Reshape intensity (type 3).  0, -1. */
VQE_EXPORT int vqe_effect_update_reshape_face(vqe_effect_handle_t handle, float intensity);
/* Eye (type 4), then cheek (type 5) when the first was taken.  0, -1. */
VQE_EXPORT int vqe_effect_update_reshape_face_intensity(vqe_effect_handle_t handle, float eye, float cheek);
/* The "intensity" uniform of the named pass of an adjustment package; 0
 * switches the adjustment off.  0, -1 (no adjustment feature on that path or
 * no such uniform), -8 (the feature is no adjustment), -47 (null name). */
VQE_EXPORT int vqe_effect_set_adjustment_intensity(vqe_effect_handle_t handle, const char* path, const char* name,
                                                   float value);

/* ----------------------------------------------------------- colour filters */

/* One colour filter over the frame; an empty path clears it.  The engine's
 * result (-1 a folder that cannot be parsed, -7 no colour filter), 0 when
 * queued, -47 for a null path. */
VQE_EXPORT int vqe_effect_set_color_filter_v2(vqe_effect_handle_t handle, const char* path);
/* Two filters split at `position` (0..1, clamped; left filter left of it). */
VQE_EXPORT int vqe_effect_switch_color_filter_v2(vqe_effect_handle_t handle, const char* left_path,
                                                 const char* right_path, float position);
/* As above with intensities that override the packages' own. */
VQE_EXPORT int vqe_effect_set_color_filter_intensity_v3(vqe_effect_handle_t handle, const char* path,
                                                        float intensity);
VQE_EXPORT int vqe_effect_switch_color_filter_intensity_v3(vqe_effect_handle_t handle, const char* left_path,
                                                           const char* right_path, float position,
                                                           float left_intensity, float right_intensity);
/* The package's configured intensity (1 when it names none); never queued.
 * 0, -1 (cannot be parsed), -7, -47 (null path or out-pointer). */
VQE_EXPORT int vqe_effect_get_color_filter_intensity_v3(vqe_effect_handle_t handle, const char* path,
                                                        float* intensity);

/* ------------------------------------------------------------ other setters */

/* The makeup feature's default segmentation switch.  0. */
VQE_EXPORT int vqe_effect_set_default_makeup_segmentation(vqe_effect_handle_t handle, bool on);
/* Not supported by this engine: -1 after the handle checks. */
VQE_EXPORT int vqe_effect_set_music_effect(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_update_music_effect_volume(vqe_effect_handle_t handle, float volume);
VQE_EXPORT int vqe_effect_get_filter_info(vqe_effect_handle_t handle, void* unused, void* info);

/* ----------------------------------------------------------- effect loading */

/* Loads an effect package (sticker) and shows it from the next frame on.
 * Unlike the other calls these refuse a handle whose initialisation has not
 * finished (-6).  0 accepted, -40 the package failed to load, -47 a null
 * path (or tag).  An empty path takes the effect off. */
VQE_EXPORT int vqe_effect_set_sticker(vqe_effect_handle_t handle, unsigned sticker_id, const char* path,
                                      int request_id, bool need_reload, bool can_use_lustrin);
VQE_EXPORT int vqe_effect_set_sticker_with_tag(vqe_effect_handle_t handle, unsigned sticker_id, const char* path,
                                               int request_id, bool need_reload, const char* tag);
VQE_EXPORT int vqe_effect_set_effect(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_set_effect_reload(vqe_effect_handle_t handle, const char* path, bool need_reload);
VQE_EXPORT int vqe_effect_ai_set_effect(vqe_effect_handle_t handle, const char* path);
/* The time range (seconds) the current effect plays in.  0, -1 (refused). */
VQE_EXPORT int vqe_effect_set_effect_time_domain(vqe_effect_handle_t handle, double start, double end);
/* Whether the effect's time follows the frame time stamps.  0. */
VQE_EXPORT int vqe_effect_set_sync_time_domain(vqe_effect_handle_t handle, bool sync);

#endif /* VQE_EFFECT_BUILTIN_API_H */
