#ifndef VQE_EFFECT_RESULT_API_H
#define VQE_EFFECT_RESULT_API_H
/* Detection results of the last processed frame (included by
 * vqe_effect_api.h).  Records are laid out in vqe_effect_result_types.h; the
 * caller owns the record and sizes it for the kind it asks for.  None of
 * these calls is traced or reported as a usage event.  Any thread. */

#include "effect/api/vqe_effect_result_types.h"
#include "effect/api/vqe_export.h"

/* ------------------------------------------------ simplified interface */
/* Codes: the engine's, -5 (null handle), -6 (unknown handle, and also a null
 * output record: these calls answer -6, not -47, for it). */

/* The faces; eye_dist of every face is the distance of landmarks 74 and 77. */
VQE_EXPORT int vqe_effect_ai_get_face_detect_result(void* handle, vqe_ai_face_info_st* out);
/* Masks of kind 1 (mouth), 2 (teeth) or 3 (face without eyes and mouth): at
 * most 10 entries are copied and `count` is the number copied (0 without
 * masks).  Any other kind answers 0 and leaves `out` untouched. */
VQE_EXPORT int vqe_effect_ai_get_face_seg_result(void* handle, int kind, vqe_ai_face_mask_result_st* out);
/* Up to two hands and their count. */
VQE_EXPORT int vqe_effect_ai_get_hand_detect_result(void* handle, vqe_ai_hand_result_st* out);
/* Up to two skeletons of 18 key points; rectangles truncated toward zero. */
VQE_EXPORT int vqe_effect_ai_get_skeleton_detect_result(void* handle, vqe_ai_skeleton_result_st* out);
/* Face attributes (age, gender, expression) of up to 10 faces. */
VQE_EXPORT int vqe_effect_ai_get_face_attr_detect_result(void* handle, vqe_ai_face_attribute_result_st* out);

/* ---------------------------------------------------- effect interface */
/* Each takes the record of its kind: -5 (null handle, checked first), -6
 * (unknown handle or null record), else the engine's code: -9 or -10 not
 * initialised, -12 no face, -13 no cat face, -14 no hand or body, -1 no
 * result of the kind, -11 no general result.
 *
 * Records: face vqe_ai_face_info_st; skeleton vqe_skeleton_detect_result_st;
 * cat face vqe_cat_face_detect_result_st; hand vqe_hand_detect_result_st;
 * expression vqe_ai_face_attribute_result_st; avatar drive
 * vqe_avatar_drive_result_st; codes vqe_tarsel_detect_result_st; bling
 * vqe_bling_detect_result_st; head segmentation
 * vqe_head_seg_detect_result_st; hair colour
 * vqe_hair_color_detect_result_st; portrait matting and sky segmentation
 * vqe_matting_detect_result_st; mug vqe_mug_detect_result_st; face fitting
 * vqe_face_fitting_detect_result_st (addresses valid until the next
 * processed frame). */
VQE_EXPORT int vqe_effect_get_face_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_skeleton_detect_result(void* handle, vqe_base_effect_info_st* record);
/* No such detector: -1 on an initialised engine. */
VQE_EXPORT int vqe_effect_get_microphone_attention_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_face_cat_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_hand_detect_result(void* handle, vqe_base_effect_info_st* record);
/* Not provided: -123 on an initialised engine. */
VQE_EXPORT int vqe_effect_get_hand_detect_roi_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_expression_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_avatar_drive_result(void* handle, vqe_base_effect_info_st* record);
/* Allocates the code array, every text and every point array into the
 * record; give them back once with vqe_effect_free_tarsel_detetct_result. */
VQE_EXPORT int vqe_effect_get_tarsel_detetct_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_bling_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_portait_matting_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_sky_seg_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_mug_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_head_seg_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_hair_color_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_face_fitting_detect_result(void* handle, vqe_base_effect_info_st* record);
/* The result of requirement bit `bit` (0..127) through the engine's converter
 * for it, with `option` passed on; -11 when there is no result or converter. */
VQE_EXPORT int vqe_effect_get_general_algorithm_result(void* handle, vqe_base_effect_info_st* record, int bit,
                                                       int option);

/* Releases what vqe_effect_get_tarsel_detetct_result allocated in `record`
 * and empties it (null pointers, count 0), so a second call does nothing.
 * The handle is not used.  0, -47 for a null record. */
VQE_EXPORT int vqe_effect_free_tarsel_detetct_result(void* handle, vqe_tarsel_detect_result_st* record);

/* Retired: fixed answers, no argument is read.  -3: */
VQE_EXPORT int vqe_effect_get_face_attrs_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_scene_recognition_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_object_tracking_result(void* handle, vqe_base_effect_info_st* record);
/* 0: */
VQE_EXPORT int vqe_effect_get_algorithm_detect_result(void* handle, vqe_base_effect_info_st* record);
VQE_EXPORT int vqe_effect_get_distortion_param(void* handle, void* param);

#endif /* VQE_EFFECT_RESULT_API_H */
