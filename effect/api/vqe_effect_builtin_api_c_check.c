/* Compiled as C so that the built-in setter header stays usable from C, on
 * its own and through the umbrella header. */
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/vqe_effect_api.h"

typedef int (*vqe_set_color_filter_fn)(vqe_effect_handle_t, const char*);
static const vqe_set_color_filter_fn vqe_builtin_check_fn = vqe_effect_set_color_filter_v2;
typedef char vqe_builtin_check_used[sizeof(vqe_builtin_check_fn) > 0 ? 1 : -1];
