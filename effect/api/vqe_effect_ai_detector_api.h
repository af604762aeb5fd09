#ifndef VQE_EFFECT_AI_DETECTOR_API_H
#define VQE_EFFECT_AI_DETECTOR_API_H
/* The standalone detectors of the simplified interface: face detection with
 * landmarks and masks, face attributes, hands and avatar expression, run on
 * the app's own images without an effect handle.
 *
 * Each create function writes a detector handle (a positive number, per
 * detector kind) to *handle.  Every function taking a handle answers -5 for
 * an unknown or destroyed one.  Images are passed to the vision module as
 * they are: pixel format 0 RGBA, 1 BGRA, 2 BGR, 3 RGB (above 3: -38, the
 * output untouched), sizes and row stride in pixels and bytes, orientation
 * 0 to 3.  A null output record or out-handle pointer answers -47 and calls
 * nothing.  Other negative codes are the vision module's own.
 *
 * A handle may be used from any thread, one call at a time per handle;
 * destroying it while a call runs elsewhere lets that call finish. */

#include <stdint.h>

#include "effect/api/vqe_effect_result_types.h"
#include "effect/api/vqe_export.h"

/* ------------------------------------------------------------- face */

/* 0, -22 when the module refuses the configuration or the model file. */
VQE_EXPORT int vqe_effect_ai_face_detect_create(uint64_t config, const char* model_path, int64_t* handle);
VQE_EXPORT int vqe_effect_ai_face_detect_add_extra_model(int64_t handle, uint64_t model_kind, const char* model_path);
/* Parameter kinds 1 and 2; others -39. */
VQE_EXPORT int vqe_effect_ai_face_detect_setparam(int64_t handle, int kind, float value);
/* Fills `faces`; eye_dist of each face is the distance of its points 74
 * and 77. */
VQE_EXPORT int vqe_effect_ai_face_detect(int64_t handle, const uint8_t* image, unsigned pixel_format, int width,
                                         int height, int stride, int orientation, uint64_t flags,
                                         vqe_ai_face_info_st* faces);
/* The last frame's masks per face: kind 1 mouth, 2 teeth, 3 face (others
 * -104).  Mask sizes are at most 256; a face whose mask is larger or
 * missing keeps its slot as it was. */
VQE_EXPORT int vqe_effect_ai_face_mask_detect(int64_t handle, int config, int mask_kind,
                                              vqe_ai_face_mask_result_st* masks);
VQE_EXPORT int vqe_effect_ai_face_detect_destroy(int64_t handle);

/* --------------------------------------------------------- attributes */

VQE_EXPORT int vqe_effect_ai_face_attribute_create(uint64_t config, const char* model_path, int64_t* handle);
/* The attributes of one face found by the face detector. */
VQE_EXPORT int vqe_effect_ai_face_attribute_detect(int64_t handle, const uint8_t* image, unsigned pixel_format,
                                                   int width, int height, int stride, const AIFaceInfoBase* face,
                                                   uint64_t flags, vqe_ai_face_attribute_info_st* attribute);
/* Up to 10 faces; the results in face order, then their count. */
VQE_EXPORT int vqe_effect_ai_face_attribute_detect_batch(int64_t handle, const uint8_t* image,
                                                         unsigned pixel_format, int width, int height, int stride,
                                                         const AIFaceInfoBase* faces, int face_count, uint64_t flags,
                                                         vqe_ai_face_attribute_result_st* attributes);
/* Kinds 1 and 2 are accepted and change nothing (the attribute module has
 * no setting yet); others -39. */
VQE_EXPORT int vqe_effect_ai_face_attribute_setparam(int64_t handle, int kind, float value);
VQE_EXPORT int vqe_effect_ai_face_attribute_destroy(int64_t handle);

/* -------------------------------------------------------------- hands */

/* 0, -26 when the module cannot make a detector. */
VQE_EXPORT int vqe_effect_ai_hand_detect_create(int64_t* handle);
/* Model kinds 1 detect, 2 box, 4 gesture, 8 key points; others -47. */
VQE_EXPORT int vqe_effect_ai_hand_detect_setmodel(int64_t handle, int model_kind, const char* model_path);
VQE_EXPORT int vqe_effect_ai_hand_detect_setparam(int64_t handle, int kind, float value);
/* `*hand_count` is the room in `hands` on entry and the number of hands
 * written on return (at most 2). */
VQE_EXPORT int vqe_effect_ai_hand_detect(int64_t handle, const uint8_t* image, unsigned pixel_format, int width,
                                         int height, int stride, int orientation, uint64_t flags,
                                         vqe_ai_hand_info_st* hands, int* hand_count);
VQE_EXPORT int vqe_effect_ai_hand_detect_destroy(int64_t handle);

/* ---------------------------------------------------- avatar expression */

#define VQE_AI_ANIMOJI_SHAPE_NUM 75
#define VQE_AI_ANIMOJI_EXPRESSION_NUM 52
#define VQE_AI_ANIMOJI_LANDMARK_NUM 240

/* One frame's avatar fit; all fields 32-bit. */
typedef struct vqe_ai_animoji_info {
    float shape_coeffs[VQE_AI_ANIMOJI_SHAPE_NUM];
    float expression_coeffs[VQE_AI_ANIMOJI_EXPRESSION_NUM]; /* each 0 to 1 */
    float landmarks[VQE_AI_ANIMOJI_LANDMARK_NUM * 2];       /* x then y, frame pixels */
    float rotation[3];                                      /* head angles, radians */
    float mvp[16];                                          /* column-major */
    float model_view[16];                                   /* column-major */
    float crop_affine[9];                                   /* crop to frame, 3 x 3 column-major */
    int32_t face_status; /* 0 no face, 1 followed face, 2 newly found face */
    int32_t face_id;     /* -1 when none */
} vqe_ai_animoji_info;

VQE_EXPORT int vqe_effect_ai_animoji_create(int64_t* handle);
/* The model file and the network input size. */
VQE_EXPORT int vqe_effect_ai_animoji_set_model(int64_t handle, const char* model_path, int width, int height);
VQE_EXPORT int vqe_effect_ai_animoji_set_escale(int64_t handle, int escale);
/* The module finds the face itself; the orientation is its follow mode
 * (2: detect on every frame). */
VQE_EXPORT int vqe_effect_ai_animoji_detect(int64_t handle, const uint8_t* image, unsigned pixel_format, int width,
                                            int height, int stride, int orientation, vqe_ai_animoji_info* info);
/* Faces found by the face detector: `face_points` holds face_count blocks
 * of 106 points (212 floats, x then y), `face_ids` their ids. */
VQE_EXPORT int vqe_effect_ai_animoji_detect_with_face(int64_t handle, const uint8_t* image, unsigned pixel_format,
                                                      int width, int height, int stride, int orientation,
                                                      int face_count, const int* face_ids, const float* face_points,
                                                      vqe_ai_animoji_info* info);
/* Always 0, also for an unknown handle. */
VQE_EXPORT int vqe_effect_ai_animoji_release(int64_t handle);

#endif /* VQE_EFFECT_AI_DETECTOR_API_H */
