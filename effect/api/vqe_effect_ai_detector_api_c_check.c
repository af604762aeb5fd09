/* Compiled as C so that the standalone detectors' header stays usable from C. */
#include "effect/api/vqe_effect_ai_detector_api.h"

typedef char vqe_animoji_info_is_32bit_fields
    [sizeof(vqe_ai_animoji_info) == (75 + 52 + 480 + 3 + 16 + 16 + 9 + 2) * 4 ? 1 : -1];
