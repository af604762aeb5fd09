/* Compiled as C so that the public log and cache headers stay usable from C. */
#include "effect/api/vqe_effect_cache_api.h"
#include "effect/api/vqe_effect_log_api.h"

typedef char vqe_log_level_is_int[sizeof(vqe_log_level) == sizeof(int) ? 1 : -1];
typedef char vqe_effect_handle_is_pointer_sized[sizeof(vqe_effect_handle_t) == sizeof(void*) ? 1 : -1];
