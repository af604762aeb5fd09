/* Compiled as C so that the public audio header stays usable from C. */
#include "effect/api/vqe_effect_audio_api.h"

typedef char vqe_audio_progress_is_three_words[sizeof(vqe_audio_progress_st) == 12 ? 1 : -1];
