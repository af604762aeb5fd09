#ifndef CALV_PLATFORM_AR_CAMERA_TYPES_H
#define CALV_PLATFORM_AR_CAMERA_TYPES_H
/* Records a host platform's camera tracker exchanges with the engine: planes,
   poses, pending touches, anchors and the tracker's configuration.  Plain C,
   so hosts can implement the hooks in any language. */

#include <stdbool.h>
#include <stdint.h>

#define VQE_PLANE_IDENTIFIER_SIZE 64

/* A plane; valid when its name is not empty. */
typedef struct vqe_plane {
    float normal[3];
    float offset;
    float extent[3];
    float center[3];
    char name[VQE_PLANE_IDENTIFIER_SIZE];
} vqe_plane;

/* Rotation row by row and translation. */
typedef struct vqe_pose {
    float rotation[9];
    float translation[3];
} vqe_pose;

/* A pending touch at a normalised screen position; flag set: a touch waits. */
typedef struct vqe_AR_effect_touch_data_st {
    float x;
    float y;
    uint8_t flag;
} vqe_AR_effect_touch_data_st;

/* An anchor of the host tracker: its pose and name. */
typedef struct vqe_slam_anchor {
    vqe_pose pose;
    char name[VQE_PLANE_IDENTIFIER_SIZE];
} vqe_slam_anchor;

/* The tracker's configuration: its kind (1: world tracking) and whether it
   detects planes. */
typedef struct vqe_slam_configuration {
    int32_t kind;
    bool planeDetection;
} vqe_slam_configuration;

#endif
