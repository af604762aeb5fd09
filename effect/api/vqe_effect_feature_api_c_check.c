/* Compiled as C so that the feature-handle header stays usable from C. */
#include "effect/api/vqe_effect_feature_api.h"

typedef char vqe_feature_handle_is_64_bit[sizeof(uint64_t) == 8 ? 1 : -1];
