/* Compiled as C so that the simplified forwards header stays usable from C. */
#include "effect/api/vqe_effect_ai_forward_api.h"

typedef char vqe_info_capacity_is_int[sizeof(int) >= 4 ? 1 : -1];
