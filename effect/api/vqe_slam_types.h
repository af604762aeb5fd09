#pragma once
// The kind of a selected plane in the AR records, over the public plane,
// pose and touch records and their helpers.

#include <cstdint>

#include "effect/api/vqe_effect_device_api.h"

namespace VQE {
using ::vqe_AR_effect_touch_data_st;
// Kind of the selected plane: -1 none.
enum vqe_plane_type : int32_t {
    VQE_PLANE_TYPE_NONE = -1,
    VQE_PLANE_TYPE_UNKNOWN = 0,
    VQE_PLANE_TYPE_VALID = 1,
};
}  // namespace VQE
