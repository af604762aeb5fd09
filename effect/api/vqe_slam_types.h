#ifndef VQE_SLAM_TYPES_H
#define VQE_SLAM_TYPES_H
/* Planes, poses and touches of the AR records and of the host's camera
   tracker hooks. */

#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#include "platform/ar_camera/ArCameraTypes.h"

static inline void clean_plane(vqe_plane* plane) {
    if (!plane) return;
    plane->normal[0] = 0.0f;
    plane->normal[1] = 1.0f;
    plane->normal[2] = 0.0f;
    plane->offset = 0.0f;
    memset(plane->identifier, 0, sizeof(plane->identifier));
}

static inline bool is_plane_valid(const vqe_plane* plane) { return plane && plane->identifier[0] != '\0'; }

#ifdef __cplusplus
namespace VQE {
using ::vqe_AR_effect_touch_data_st;
/* Kind of the selected plane: -1 none. */
enum vqe_plane_type : int32_t {
    VQE_PLANE_TYPE_NONE = -1,
    VQE_PLANE_TYPE_UNKNOWN = 0,
    VQE_PLANE_TYPE_VALID = 1,
};
}  // namespace VQE
#endif

#endif
