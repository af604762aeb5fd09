/* Compiled as C so that the public header set stays usable from C. */
#include "effect/api/vqe_effect_api.h"

typedef char vqe_handle_is_pointer_sized[sizeof(vqe_effect_handle_t) == sizeof(void*) ? 1 : -1];
typedef char vqe_feature_handle_is_64_bits[sizeof(vqe_feature_handle_t) == 8 ? 1 : -1];
typedef int (*vqe_create_fn)(vqe_effect_handle_t*, bool);
