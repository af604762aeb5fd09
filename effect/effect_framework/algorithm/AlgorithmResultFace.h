#pragma once
// The frame's face, cat-face and hand detection records, as the detectors
// publish them in the frame bundle ("facedetect", "fake_face",
// "catfacedetect", "handdetect").
// Plain records: copy assignment is a deep copy; clone() hands the caller a
// new record it owns and deletes.  Points are in the pixels of the detection
// image (width x height).
//
// Only the fields the effect manager and the makeup mesh read are laid out so
// far; the detectors extend the records (mask sub-results, hands) when they
// land.

#include <cstdint>

#include "render_core/core/Vec2.h"

// One detected face with its 106 landmarks.
struct vqe_face_106_st {
    int32_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    float score = 0.0f;
    VRC::Vec2 points_array[106];
    float visible_array[106] = {};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float eye_dist = 0.0f;
    int32_t id = 0;
    uint32_t action = 0;
    int32_t tracking_cnt = 0;
};

// One face's extra contours; a count of 0 or below means the contour is absent.
struct vqe_face_ext_info_t {
    int32_t eye_count = 0;
    int32_t eyebrow_count = 0;
    int32_t lips_count = 0;
    int32_t iris_count = 0;
    VRC::Vec2 eye_left[22];
    VRC::Vec2 eye_right[22];
    VRC::Vec2 eyebrow_left[13];
    VRC::Vec2 eyebrow_right[13];
    VRC::Vec2 lips[64];
    VRC::Vec2 left_iris[20];
    VRC::Vec2 right_iris[20];
};

struct algorithm_result_face_st {
    static constexpr int kMaxFaces = 10;

    int32_t width = 0;
    int32_t height = 0;
    // Faces in use, from the front (0 to kMaxFaces).
    int32_t face_count = 0;
    // How many of extra_infos belong to the faces (0: no extra contours).
    int32_t extra_count = 0;
    vqe_face_106_st base_infos[kMaxFaces];
    vqe_face_ext_info_t extra_infos[kMaxFaces];

    void clear() { *this = algorithm_result_face_st(); }
    algorithm_result_face_st* clone() const { return new algorithm_result_face_st(*this); }
    // The extra contours of face i, or null when the record has none for it.
    const vqe_face_ext_info_t* extraOf(int i) const {
        return (i >= 0 && i < extra_count && i < kMaxFaces) ? &extra_infos[i] : nullptr;
    }
};

// One detected cat face with its 82 key points.
struct vqe_cat_face_st {
    int32_t rect[4] = {0, 0, 0, 0};
    float score = 0.0f;
    VRC::Vec2 points_array[82];
    int32_t id = 0;
    uint32_t action = 0;
};

struct algorithm_result_cat_face_st {
    static constexpr int kMaxFaces = 10;
    vqe_cat_face_st faces[kMaxFaces];
    int32_t face_count = 0;

    void clear() { *this = algorithm_result_cat_face_st(); }
    algorithm_result_cat_face_st* clone() const { return new algorithm_result_cat_face_st(*this); }
};

// One detected hand.
struct vqe_hand_info_st {
    int32_t id = -1;
    int32_t rect[4] = {0, 0, 0, 0};
    // Gesture index (99: none).
    int32_t action = 99;
    float rot_angle = 0.0f;
    float score = 0.0f;
    float rot_angle_bothhand = 0.0f;
    VRC::Vec2 key_points[22];
    VRC::Vec2 key_points_extension[2];
    int32_t seq_action = 0;
};

struct algorithm_result_hand_st {
    static constexpr int kMaxHands = 10;
    vqe_hand_info_st hands[kMaxHands];
    int32_t hand_count = 0;

    void clear() { *this = algorithm_result_hand_st(); }
    algorithm_result_hand_st* clone() const { return new algorithm_result_hand_st(*this); }
};
