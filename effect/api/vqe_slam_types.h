#ifndef VQE_SLAM_TYPES_H
#define VQE_SLAM_TYPES_H
/* Planes, poses and touches of the AR records and of the host's camera
   tracker hooks. */

#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#define VQE_PLANE_IDENTIFIER_SIZE 64

/* A plane; valid when its identifier is not empty. */
typedef struct vqe_plane {
    float normal[3];
    float offset;
    float extent[3];
    float center[3];
    char identifier[VQE_PLANE_IDENTIFIER_SIZE];
} vqe_plane;

/* Rotation row by row and translation. */
typedef struct vqe_pose {
    float rotation[9];
    float translation[3];
} vqe_pose;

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
/* A pending touch at a normalised screen position. */
struct vqe_AR_effect_touch_data_st {
    float x;
    float y;
    uint8_t flag;
};
/* Kind of the selected plane: -1 none. */
enum vqe_plane_type : int32_t {
    VQE_PLANE_TYPE_NONE = -1,
    VQE_PLANE_TYPE_UNKNOWN = 0,
    VQE_PLANE_TYPE_VALID = 1,
};
}  // namespace VQE
#endif

#endif
