#ifndef VQE_SCRIPT_GEOMETRY_H
#define VQE_SCRIPT_GEOMETRY_H
/* Rectangles and points that scripts receive as values from result views. */

#include <stdint.h>

typedef struct vqe_rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} vqe_rect;

typedef struct vqe_fpoint {
    float x;
    float y;
} vqe_fpoint;

#endif
