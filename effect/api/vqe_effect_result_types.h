#ifndef VQE_EFFECT_RESULT_TYPES_H
#define VQE_EFFECT_RESULT_TYPES_H
/* The public records of detection results: what the result getters of the
 * effect interface and of the simplified interface write into the caller's
 * record.  Plain C.  The caller owns and sizes the record for the kind it
 * asks for; the getters never check the size they were given.
 *
 * Geometry is in pixels of the displayed frame, origin top left, unless a
 * record says otherwise.  In C++ every field starts zeroed. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vision/core/VisionTypes.h"

/* The opaque record the effect interface's getters take: pass the record of
 * the kind asked for, cast to this type. */
typedef struct vqe_base_effect_info_st vqe_base_effect_info_st;

/* ------------------------------------------------------------------ faces */

#define VQE_AI_MAX_FACE_NUM VORPA_AI_MAX_FACE_NUM
#define VQE_AI_FACE_POINT_NUM VORPA_AI_FACE_POINT_NUM

/* AIRect, AIPoint, AIFaceInfoBase, AIFaceInfoExtra and AIFaceInfo are the
 * vision library's own records (vision/core/VisionTypes.h). */

/* The faces of a frame: entries 0 .. face_count - 1 are filled. */
typedef AIFaceInfo vqe_ai_face_info_st;

/* One face's mouth, teeth or face-rest mask: mask_size x mask_size bytes and
 * the 2 x 3 affine map from the frame into the mask. */
#define VQE_AI_FACE_MASK_BYTES 65536
typedef struct vqe_ai_face_mask_st {
    int32_t mask_size;
    uint8_t mask[VQE_AI_FACE_MASK_BYTES];
    float warp_mat[6];
    int32_t face_id;
} vqe_ai_face_mask_st;

/* Masks of the frame's faces, in face order, then their count. */
typedef struct vqe_ai_face_mask_result_st {
    vqe_ai_face_mask_st masks[VQE_AI_MAX_FACE_NUM];
    int32_t count;
} vqe_ai_face_mask_result_st;

/* Attributes of one face (33 32-bit words). */
typedef struct vqe_ai_face_attribute_info_st {
    float age;
    float boy_prob;
    float attractive;
    float happy_score;
    int32_t exp_type;
    float exp_probs[7];
    float reserved[21];
} vqe_ai_face_attribute_info_st;

/* Attributes of up to 10 faces, then their count. */
typedef struct vqe_ai_face_attribute_result_st {
    vqe_ai_face_attribute_info_st face_attr_info[VQE_AI_MAX_FACE_NUM];
    int32_t face_count;
} vqe_ai_face_attribute_result_st;

/* One cat face with its 82 key points. */
#define VQE_CAT_FACE_MAX_NUM 10
typedef struct vqe_ai_cat_face_info_st {
    int32_t rect[4]; /* left, top, right, bottom */
    float score;
    AIPoint points_array[82];
    float extra[2];
    int32_t id;
    uint32_t action; /* state bits 1, 2 and 4 */
} vqe_ai_cat_face_info_st;

typedef struct vqe_cat_face_detect_result_st {
    vqe_ai_cat_face_info_st faces[VQE_CAT_FACE_MAX_NUM];
    int32_t face_count;
} vqe_cat_face_detect_result_st;

/* ------------------------------------------------------------------ hands */

#define VQE_HAND_MAX_NUM 2

typedef struct vqe_ai_hand_key_point_st {
    float x;
    float y;
    bool is_detect;
} vqe_ai_hand_key_point_st;

/* One hand (328 bytes). */
typedef struct vqe_ai_hand_info_st {
    int32_t id;
    AIRect rect;
    int32_t action; /* gesture code */
    float rot_angle;
    float score;
    float rot_angle_bothhand;
    vqe_ai_hand_key_point_st key_points[22];
    vqe_ai_hand_key_point_st key_points_extension[2];
    int32_t seq_action;
} vqe_ai_hand_info_st;

/* The effect interface's hand record: each slot is the engine's hand entry,
 * whose first 328 bytes (`info`) are written; the rest of a slot is left as
 * the caller had it. */
typedef struct vqe_hand_detect_entry_st {
    vqe_ai_hand_info_st info;
    void* reserved_segment;
    int32_t reserved_width;
    int32_t reserved_height;
} vqe_hand_detect_entry_st;

typedef struct vqe_hand_detect_result_st {
    vqe_hand_detect_entry_st hands[VQE_HAND_MAX_NUM];
    int32_t hand_count;
} vqe_hand_detect_result_st;

/* The simplified interface's hand record: two hands, then their count. */
typedef struct vqe_ai_hand_result_st {
    vqe_ai_hand_info_st hands[VQE_HAND_MAX_NUM];
    int32_t hand_count;
} vqe_ai_hand_result_st;

/* --------------------------------------------------------------- skeletons */

#define VQE_SKELETON_KEY_POINT_NUM 18
#define VQE_SKELETON_MAX_NUM 5
#define VQE_AI_SKELETON_MAX_NUM 2

typedef struct vqe_skeleton_key_point_st {
    float x;
    float y;
    bool is_detect;
    float score;
} vqe_skeleton_key_point_st;

typedef struct vqe_skeleton_info_st {
    vqe_skeleton_key_point_st key_points[VQE_SKELETON_KEY_POINT_NUM];
    float rect[4]; /* left, bottom, right, top */
    int32_t id;
} vqe_skeleton_info_st;

/* The effect interface's skeleton record.  The first word is the caller's
 * and is not written; at most VQE_SKELETON_MAX_NUM bodies are copied and
 * body_count is the number copied. */
typedef struct vqe_skeleton_detect_result_st {
    int32_t reserved;
    int32_t body_count;
    vqe_skeleton_info_st bodies[VQE_SKELETON_MAX_NUM];
} vqe_skeleton_detect_result_st;

/* The simplified interface's skeleton record. */
typedef struct vqe_ai_skeleton_point_st {
    float x;
    float y;
    int32_t detected; /* 0 or 1 */
} vqe_ai_skeleton_point_st;

typedef struct vqe_ai_skeleton_info_st {
    vqe_ai_skeleton_point_st key_points[VQE_SKELETON_KEY_POINT_NUM];
    int32_t rect[4]; /* left, bottom, right, top, truncated toward zero */
} vqe_ai_skeleton_info_st;

typedef struct vqe_ai_skeleton_result_st {
    int32_t reserved; /* the first word of the effect interface's record */
    int32_t skeleton_count;
    vqe_ai_skeleton_info_st skeletons[VQE_AI_SKELETON_MAX_NUM];
} vqe_ai_skeleton_result_st;

/* ----------------------------------------------------- other result kinds */

/* Avatar drive: up to three faces' coefficients and matrices. */
typedef struct vqe_avatar_drive_info_st {
    float alpha[75];
    float beta[52];
    float landmarks[240][2];
    float rot[3];
    float mvp[16];
    float mv[16];
    float affine_mat[9];
    int32_t succ;
    int32_t ID;
    int32_t action;
} vqe_avatar_drive_info_st;

typedef struct vqe_avatar_drive_result_st {
    vqe_avatar_drive_info_st entries[3];
    double timestamp;
    int32_t width; /* the image the detector read */
    int32_t height;
    int32_t stride;
    int32_t count;
} vqe_avatar_drive_result_st;

/* Bling: up to 50 highlight corners. */
typedef struct vqe_bling_corner_st {
    float x;
    float y;
    float quality;
} vqe_bling_corner_st;

typedef struct vqe_bling_detect_result_st {
    vqe_bling_corner_st corners[50];
    int32_t corners_count;
} vqe_bling_detect_result_st;

/* Hair colour: the hair mask (width x height bytes used) and its box
 * (normalised, origin bottom left). */
#define VQE_HAIR_COLOR_MASK_BYTES 131072
typedef struct vqe_hair_color_detect_result_st {
    int32_t reserved;
    uint8_t mask[VQE_HAIR_COLOR_MASK_BYTES];
    int32_t rotate_type;
    float reflection;
    float rect[4]; /* left, top, right, bottom */
    int32_t width;
    int32_t height;
} vqe_hair_color_detect_result_st;

/* Head segmentation: 128 x 128 masks of up to two heads, then their count. */
#define VQE_HEAD_SEG_MASK_BYTES 16384
typedef struct vqe_head_seg_info_st {
    uint8_t mask[VQE_HEAD_SEG_MASK_BYTES];
    double affine[6]; /* 2 x 3, frame to mask, row by row */
    double scale[2];
} vqe_head_seg_info_st;

typedef struct vqe_head_seg_detect_result_st {
    vqe_head_seg_info_st heads[2];
    int32_t head_count;
} vqe_head_seg_detect_result_st;

/* Face fitting: one fitted 3D face.  The arrays belong to the engine. */
typedef struct vqe_face_fitting_mesh_info_st {
    int32_t id;
    const float* vertex; /* x, y, z per vertex */
    int32_t vertex_count; /* floats */
    const float* landmark;
    int32_t landmark_count;
    const float* param;
    int32_t param_count;
    float mvp[16];
    float model[16];
    const float* normal; /* vertex_count floats each */
    const float* tangent;
    const float* bitangent;
    float rvec[3];
    float tvec[3];
} vqe_face_fitting_mesh_info_st;

/* Not a copy: `mesh_info` points into the engine's result and, with every
 * array it reaches, stays valid only until the next processed frame. */
typedef struct vqe_face_fitting_detect_result_st {
    const vqe_face_fitting_mesh_info_st* mesh_info;
    int32_t mesh_count;
    int32_t view_width;
    int32_t view_height;
} vqe_face_fitting_detect_result_st;

/* Portrait matting and sky segmentation: the mask (one byte a pixel, row by
 * row; width x height bytes used, times the channel count for the sky mask),
 * its size and the sky validity flag (0 in the portrait record).  A mask
 * larger than the record is cut at VQE_MATTING_MASK_BYTES. */
#define VQE_MATTING_MASK_BYTES 114688
typedef struct vqe_matting_detect_result_st {
    uint8_t mask[VQE_MATTING_MASK_BYTES];
    int32_t width;
    int32_t height;
    int32_t sky_valid;
} vqe_matting_detect_result_st;

/* Cups: up to 10 boxes and 4 corner points each, normalised with the origin
 * bottom left, with their probabilities and ids, then the count. */
#define VQE_MUG_MAX_NUM 10
typedef struct vqe_mug_rect_st {
    float left;
    float bottom;
    float right;
    float top;
} vqe_mug_rect_st;

typedef struct vqe_mug_point_st {
    float x;
    float y;
} vqe_mug_point_st;

typedef struct vqe_mug_detect_result_st {
    vqe_mug_rect_st rects[VQE_MUG_MAX_NUM];
    vqe_mug_point_st points[VQE_MUG_MAX_NUM][4];
    float probs[VQE_MUG_MAX_NUM];
    int32_t ids[VQE_MUG_MAX_NUM];
    int32_t count;
} vqe_mug_detect_result_st;

/* Scene recognition: the probability and satisfied flag of each of the 22
 * scene classes, then the class the recogniser chose. */
#define VQE_SCENE_CLASS_NUM 22
typedef struct vqe_scene_class_st {
    float prob;
    bool satisfied;
} vqe_scene_class_st;

typedef struct vqe_scene_recognition_result_st {
    vqe_scene_class_st classes[VQE_SCENE_CLASS_NUM];
    int32_t result_index;
} vqe_scene_recognition_result_st;

/* Scanned codes.  The getter allocates `codes`, every `text` and every
 * `points`; they belong to the caller, who gives them back with
 * vqe_effect_free_tarsel_detetct_result() once per successful get. */
typedef struct vqe_tarsel_point_st {
    float x; /* frame pixels */
    float y;
} vqe_tarsel_point_st;

typedef struct vqe_tarsel_code_result_st {
    int32_t type;
    char* text; /* NUL-terminated */
    vqe_tarsel_point_st* points;
    int32_t point_count;
} vqe_tarsel_code_result_st;

typedef struct vqe_tarsel_detect_result_st {
    vqe_tarsel_code_result_st* codes;
    int32_t code_count;
    float zoom_in_factor; /* the scanner's zoom-in suggestion, 0: none */
} vqe_tarsel_detect_result_st;

#ifdef __cplusplus
static_assert(sizeof(vqe_ai_hand_info_st) == 328, "public hand part is 328 bytes");
static_assert(sizeof(vqe_ai_hand_result_st) == 2 * 328 + 4, "two hands, then the count");
static_assert(sizeof(vqe_ai_face_mask_st) == 4 + 65536 + 24 + 4, "mask entry layout");
static_assert(offsetof(vqe_ai_face_mask_result_st, count) == 10 * sizeof(vqe_ai_face_mask_st),
              "10 mask entries, then the count");
static_assert(sizeof(vqe_ai_face_attribute_info_st) == 33 * 4, "attribute entry is 33 words");
static_assert(offsetof(vqe_ai_face_attribute_result_st, face_count) == 10 * 33 * 4,
              "10 attribute entries, then the count");
static_assert(offsetof(vqe_skeleton_detect_result_st, body_count) == 4, "body count in the second word");
static_assert(offsetof(vqe_skeleton_detect_result_st, bodies) == 8, "bodies from the third word");
static_assert(sizeof(vqe_ai_skeleton_point_st) == 12, "x, y, detected in a 32-bit slot");
static_assert(offsetof(vqe_tarsel_detect_result_st, code_count) == 8, "code count in the third word");
static_assert(offsetof(vqe_matting_detect_result_st, width) == VQE_MATTING_MASK_BYTES, "mask bytes, then the size");
static_assert(sizeof(vqe_matting_detect_result_st) == VQE_MATTING_MASK_BYTES + 12, "three values after the mask");
static_assert(sizeof(vqe_mug_detect_result_st) == 10 * 16 + 10 * 32 + 10 * 4 + 10 * 4 + 4, "mug parts");
static_assert(offsetof(vqe_scene_recognition_result_st, result_index) == 22 * 8, "22 classes, then the index");
static_assert(offsetof(vqe_tarsel_detect_result_st, zoom_in_factor) == 12, "trailing value in the fourth word");
#endif

#endif /* VQE_EFFECT_RESULT_TYPES_H */
