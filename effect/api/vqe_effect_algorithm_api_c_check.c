/* Compiled as C so that the detection and texture header stays usable from C. */
#include "effect/api/vqe_effect_algorithm_api.h"

typedef char vqe_src_texture_is_seven_words[sizeof(vqe_src_texture_st) == 56 ? 1 : -1];
typedef char vqe_src_device_texture_is_seven_words[sizeof(vqe_src_device_texture_st) == 56 ? 1 : -1];
typedef char vqe_array_requirement_is_four_words[sizeof(VqeRequirementNew_ST) == 32 ? 1 : -1];
