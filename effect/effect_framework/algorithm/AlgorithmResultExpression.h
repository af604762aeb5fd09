#pragma once
// Face attributes and expressions ("expression_detect") and eye gaze
// ("gazeestimation") per face, as their adapters publish and post them.
// Plain records: copies are flat.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

// One face's attributes: 33 32-bit words.
struct vqe_face_expression_entry_st {
    float age = 0.0f;
    float boy_prob = 0.0f;
    float attractive = 0.0f;
    float happy_score = 0.0f;
    int32_t exp_type = 0;
    float exp_probs[7] = {};
    // Words 12 to 32; words 17 and 18 carry two values of the attribute result.
    float reserved[21] = {};
};

struct vqe_face_expression_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 10;
    vqe_face_expression_entry_st faces[kMaxFaces];
    int32_t face_count = 0;

    const char* getClassName() const override { return "vqe_face_expression_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    vqe_face_expression_st* clone() const override { return new vqe_face_expression_st(*this); }
    void clear() override { *this = vqe_face_expression_st(); }
};

struct algorithm_gaze_estimation_entry_st {
    int64_t face_id = 0;
    bool valid = false;
    float head_r[3] = {};
    float head_t[3] = {};
    float leye_pos[3] = {};
    float reye_pos[3] = {};
    float leye_gaze[3] = {};
    float reye_gaze[3] = {};
    float mid_gaze[3] = {};
    float leye_pos2d[2] = {};
    float reye_pos2d[2] = {};
    float leye_gaze2d[2] = {};
    float reye_gaze2d[2] = {};
};

struct algorithm_result_gaze_estimation_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 10;
    algorithm_gaze_estimation_entry_st faces[kMaxFaces];
    int32_t face_count = 0;
    int32_t width = 0;  // the blit image the values refer to
    int32_t height = 0;

    const char* getClassName() const override { return "algorithm_result_gaze_estimation_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_gaze_estimation_st* clone() const override {
        return new algorithm_result_gaze_estimation_st(*this);
    }
    void clear() override { *this = algorithm_result_gaze_estimation_st(); }
};
