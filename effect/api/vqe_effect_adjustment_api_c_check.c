/* Compiled as C so that the adjustment header stays usable from C. */
#include "effect/api/vqe_effect_adjustment_api.h"

typedef char vqe_image_pointer_is_pointer_sized[sizeof(vqe_image_t*) == sizeof(void*) ? 1 : -1];
