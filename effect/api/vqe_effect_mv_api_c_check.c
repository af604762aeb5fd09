/* Compiled as C so that the music-video header stays usable from C. */
#include "effect/api/vqe_effect_mv_api.h"

typedef int (*vqe_mv_seek_fn)(vqe_effect_handle_t, double, const vqe_mv_input_resource_st*, int, unsigned int);
typedef void (*vqe_mv_release_fn)(vqe_mv_algorithm_config**);
typedef char vqe_mv_audio_point_is_nine_words[sizeof(vqe_mv_audio_base_properties_info_st) == 36 ? 1 : -1];
typedef char vqe_mv_input_is_plain[sizeof(vqe_mv_input_resource_st) == 16 ? 1 : -1];
static const vqe_mv_seek_fn vqe_mv_seek_check = vqe_effect_mv_seek;
static const vqe_mv_release_fn vqe_mv_release_check = vqe_effect_mv_release_algorithm_info;
typedef char vqe_mv_check_used[sizeof(vqe_mv_seek_check) + sizeof(vqe_mv_release_check) > 0 ? 1 : -1];
