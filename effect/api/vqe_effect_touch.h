#ifndef VQE_EFFECT_TOUCH_H
#define VQE_EFFECT_TOUCH_H
/* Touch and gesture records the app hands to an effect handle; they reach
 * effects as notifications on the instance's event bus. */

#include <stdint.h>

#define VQE_MAX_TOUCH_POINTS 6

typedef struct vqe_touch_point_st {
    float x; /* screen position */
    float y;
    int32_t id;
    int32_t phase;
    float force;
} vqe_touch_point_st;

typedef struct vqe_touchs_t {
    int32_t type; /* 2: a single touch */
    int32_t count;
    vqe_touch_point_st touches[VQE_MAX_TOUCH_POINTS];
} vqe_touchs_t;

/* The untransformed copy of a touches record in duet mode. */
typedef struct vqe_duet_touchs_t {
    int32_t type;
    int32_t count;
    vqe_touch_point_st touches[VQE_MAX_TOUCH_POINTS];
} vqe_duet_touchs_t;

/* Manipulation types. */
enum vqe_manipulate_type {
    VQE_MANIPULATE_TOUCH_DOWN = 0,
    VQE_MANIPULATE_TOUCH_UP = 2,
    VQE_MANIPULATE_PAN = 4,
    VQE_MANIPULATE_ROTATION = 5,
    VQE_MANIPULATE_SCALE = 6,
    VQE_MANIPULATE_LONG_PRESS = 7,
    VQE_MANIPULATE_DOUBLE_CLICK = 8
};

/* One gesture: its position (for scale and rotation the gesture value in x),
 * the pan's translation, the gesture's factor and the touch-down/up value.
 * Fields a gesture does not set are 0. */
typedef struct vqe_manipulate_data_st {
    int32_t type;
    float x;
    float y;
    float dx;
    float dy;
    float factor;
    int32_t value;
} vqe_manipulate_data_st;

/* The untransformed copy of a manipulation in duet mode. */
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
