#ifndef VQE_EFFECT_TOUCH_H
#define VQE_EFFECT_TOUCH_H
/* Touch records the app hands to an effect handle. */

#include <stdint.h>

#define VQE_MAX_TOUCH_POINTS 8

typedef struct vqe_touch_point_st {
    float x; /* screen position */
    float y;
    int32_t id;
    int32_t phase;
} vqe_touch_point_st;

typedef struct vqe_touchs_t {
    int32_t type; /* 2: a single touch */
    int32_t count;
    vqe_touch_point_st touches[VQE_MAX_TOUCH_POINTS];
} vqe_touchs_t;

#endif
