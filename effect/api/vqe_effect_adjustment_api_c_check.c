/* Compiled as C so that the adjustment header stays usable from C. */
#include "effect/api/vqe_effect_adjustment_api.h"

typedef char vqe_image_pointer_is_pointer_sized[sizeof(vqe_image_t*) == sizeof(void*) ? 1 : -1];
typedef char vqe_remark_is_104_bytes[sizeof(vqe_effect_remark_t) == 104 ? 1 : -1];
