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

/* A gesture the app reports: type 0 touch down, 2 touch up, 4 pan, 5 rotation,
 * 6 scale, 7 long press, 8 double click.  x, y are the position (for scale and
 * rotation the gesture value in x), dx, dy the pan's translation; fields a
 * gesture does not use are 0. */
typedef struct vqe_manipulate_data_st {
    int32_t type;
    float x;
    float y;
    float dx;
    float dy;
    float factor;
    int32_t value;
} vqe_manipulate_data_st;

/* The same for the second person of a duet layout. */
typedef struct vqe_manipulate_duet_data_st {
    int32_t type;
    float x;
    float y;
    float dx;
    float dy;
    float factor;
    int32_t value;
} vqe_manipulate_duet_data_st;

#endif
