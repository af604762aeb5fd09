#ifndef VQE_SCRIPT_GEOMETRY_H
#define VQE_SCRIPT_GEOMETRY_H
/* Rectangles and points that scripts receive as values from result views. */

#include <stdint.h>

/* Pixel rectangles carry whole numbers; normalised ones fractions of 1. */
typedef struct vqe_rect {
    float left;
    float top;
    float right;
    float bottom;
} vqe_rect;

typedef struct vqe_fpoint {
    float x;
    float y;
} vqe_fpoint;

#endif
