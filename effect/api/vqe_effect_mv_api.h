#ifndef VQE_EFFECT_MV_API_H
#define VQE_EFFECT_MV_API_H
/* Music videos: load a template folder with the app's material, seek any
 * time of it into an app texture, and read what the template needs and
 * shows.
 *
 * Loading and seeking run on the thread whose GL context is current (the
 * frame thread); the other calls run on the same thread.
 *
 * Results: 0 success; -5 null handle; -6 the handle names no live effect
 * instance; -47 a record, text or out-pointer the call needs is null;
 * otherwise the music-video codes:
 *   -1001 empty template path (the effect is unloaded)
 *   -1002 the template folder does not parse
 *   -1003 no information record
 *   -1004 no template loaded (or no record for an audio update)
 *   -1005 the features of the time range could not be set up
 *   -1006 seek time past the template's duration
 *   -1007 the template's resources did not load in time
 *   -1008 the processor chain could not be built
 *   -1009 no effect instance behind the renderer
 *   -1010 a user input texture that a clip needs is missing
 *   -1012 the output texture could not be used */

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_mv_types.h"
#include "effect/api/vqe_export.h"

/* Kinds of vqe_effect_mv_set_external_result. */
typedef enum vqe_mv_external_result_kind {
    VQE_MV_EXTERNAL_IMAGES = 1, /* payload: path of a mask image */
    VQE_MV_EXTERNAL_JSON = 2,   /* payload: JSON text */
    VQE_MV_EXTERNAL_VIDEO = 3   /* payload: path of a video; takes effect at the next template load */
} vqe_mv_external_result_kind;

/* Loads the template folder with `count` resources of the app (the folder
 * is parsed once per path).  A null or empty path unloads (-1001). */
VQE_EXPORT int vqe_effect_mv_set_template(vqe_effect_handle_t handle, const char* path,
                                          const vqe_mv_resource_base_info_st* resources, int count);
/* Renders the music video at `time` (the template's unit) into
 * `output_texture`, with the app's textures of its resources. */
VQE_EXPORT int vqe_effect_mv_seek(vqe_effect_handle_t handle, double time, const vqe_mv_input_resource_st* inputs,
                                  int count, unsigned int output_texture);
/* The loaded template's output size; the next seek rebuilds when it changes. */
VQE_EXPORT int vqe_effect_mv_set_resolution(vqe_effect_handle_t handle, int width, int height);
/* The output size for later loads of templates that allow scaling; a part
 * below 1 is refused (logged) and the previous request kept.  Always 0. */
VQE_EXPORT int vqe_effect_mv_request_resolution(vqe_effect_handle_t handle, int width, int height);

/* Fills `info` (release with vqe_effect_mv_release_info; a filled record
 * must be released before it is handed in again). */
VQE_EXPORT int vqe_effect_mv_generate_info(vqe_effect_handle_t handle, vqe_mv_info_st* info);
/* The music's analysis curves; audio type 2 stretches the music video (and
 * `info`) to `audio_time_length`. */
VQE_EXPORT int vqe_effect_mv_update_info_with_audio(vqe_effect_handle_t handle, vqe_mv_info_st* info,
                                                    const vqe_mv_audio_base_properties_info_st* points, int count,
                                                    int count2, int audio_type, float audio_time_length);
VQE_EXPORT int vqe_effect_mv_update_info_with_audio_cache(vqe_effect_handle_t handle,
                                                          const vqe_mv_audio_base_properties_info_st* points,
                                                          int count, int count2, int audio_type,
                                                          float audio_time_length);
/* What the app last handed in; release with vqe_effect_mv_release_info_cache. */
VQE_EXPORT int vqe_effect_mv_get_info_cache(vqe_effect_handle_t handle, vqe_mv_info_cache_c_st** out);
/* The algorithms the loaded template needs, per resource path; *out is
 * released first and stays null when there are none. */
VQE_EXPORT int vqe_effect_mv_get_algorithm_info(vqe_effect_handle_t handle, vqe_mv_algorithm_config** out);
/* Record and highlight items (JSON); used from the next template load on. */
VQE_EXPORT int vqe_effect_mv_set_record_param(vqe_effect_handle_t handle, const char* json);
/* Beats for the template's scripts; null arrays or a count below 1 change nothing. */
VQE_EXPORT int vqe_effect_mv_set_beat_param(vqe_effect_handle_t handle, const float* times, const int* values,
                                            int count);
/* A result the app computed for one of its resources, kept under `key`
 * (an earlier one with the same key is replaced).  -1 for an unknown kind. */
VQE_EXPORT int vqe_effect_mv_set_external_result(vqe_effect_handle_t handle, int kind, const char* resource_path,
                                                 const char* algorithm_name, const char* key, const char* payload);
/* How long a seek may wait for the template's resources, in microseconds
 * (0 checks once, a negative value waits without a useful bound). */
VQE_EXPORT int vqe_effect_mv_set_load_resource_timeout(vqe_effect_handle_t handle, int microseconds);

/* Without an effect instance. */
/* The algorithms the template at `path` needs for these resource paths;
 * -1002 when it does not parse.  Release with
 * vqe_effect_mv_release_algorithm_info. */
VQE_EXPORT int vqe_effect_mv_get_algorithm_config_with_path(const char* path, const char* const* resource_paths,
                                                            int count, vqe_mv_algorithm_config** out);
/* 1 when the template folder is complete, 0 when not, -47 for a null path. */
VQE_EXPORT int vqe_effect_mv_check_resource_integrity(const char* path);
/* Free what the calls above allocated; null records are ignored. */
VQE_EXPORT void vqe_effect_mv_release_info(vqe_mv_info_st* info);
VQE_EXPORT void vqe_effect_mv_release_info_cache(vqe_mv_info_cache_c_st** cache);
VQE_EXPORT void vqe_effect_mv_release_algorithm_info(vqe_mv_algorithm_config** info);

#endif /* VQE_EFFECT_MV_API_H */
