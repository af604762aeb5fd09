/* Compiled as C so that the lifecycle and message header stays usable from C. */
#include "effect/api/vqe_effect_lifecycle_api.h"

typedef char vqe_msg_func_is_pointer_sized[sizeof(vqe_effect_msg_receive_func) == sizeof(void*) ? 1 : -1];
