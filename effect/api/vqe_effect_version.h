#ifndef VQE_EFFECT_VERSION_H
#define VQE_EFFECT_VERSION_H
#include "effect/api/vqe_export.h"

/* Copies the engine version ("9.6.0") with its terminating zero into `out`.
 * Returns 0, -1 when `capacity` is too small (nothing copied), -5 for a null `out`. */
VQE_EXPORT int vqe_effect_get_sdk_version(char* out, int capacity);

/* Copies the build revision (11 characters) with its terminating zero; 12
 * bytes are needed.  Codes as vqe_effect_get_sdk_version. */
VQE_EXPORT int vqe_effect_get_sdk_commit(char* out, int capacity);

#endif /* VQE_EFFECT_VERSION_H */
