#pragma once
/* One screen area that effects keep clear of: the record the effect
 * framework's C interface and the scene engine's C interface both take. */

typedef struct vqe_safe_area_st {
    int style;
    float left, top, right, bottom;
} vqe_safe_area_st;
