#pragma once
#include "effect/api/vqe_export.h"

// Copies the engine version ("9.6.0") with its terminating zero into `out`.
// Returns 0, -1 when `capacity` is too small (nothing copied), -5 for a null `out`.
VQE_EXPORT int vqe_effect_get_sdk_version(char* out, int capacity);
