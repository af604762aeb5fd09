#pragma once
// The face-part beauty feature's five-part scores as its events carry them:
// the mode, the best part and five part scores of up to two faces, and the
// reset flag.  Plain data: copies are flat.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_face_beauty_five_part_score_st : algorithm_internal_result_st {
    static constexpr int kParts = 5;
    int32_t beauty_id = 0;  // the best part
    float part_scores[kParts] = {};

    const char* getClassName() const override { return "algorithm_result_face_beauty_five_part_score_st"; }
    void* generateLuaObject() override;
    algorithm_result_face_beauty_five_part_score_st* clone() const override {
        return new algorithm_result_face_beauty_five_part_score_st(*this);
    }
    void clear() override {
        beauty_id = 0;
        for (float& score : part_scores) score = 0.0f;
    }
};

struct algorithm_result_face_beauty_five_part_st : algorithm_internal_result_st {
    int32_t mode = 0;  // 0 no face, 1 one face, 2 two faces
    algorithm_result_face_beauty_five_part_score_st first_face;
    algorithm_result_face_beauty_five_part_score_st second_face;
    int32_t reset = 0;

    const char* getClassName() const override { return "algorithm_result_face_beauty_five_part_st"; }
    algorithm_result_face_beauty_five_part_st* clone() const override {
        return new algorithm_result_face_beauty_five_part_st(*this);
    }
    void clear() override {
        mode = 0;
        reset = 0;
        first_face.clear();
        second_face.clear();
    }
};

// The one-face summary of the face-part beauty feature: the part it settled
// on (-1 for none) and the face's score for that part.
struct algorithm_result_face_similar_one_st : algorithm_internal_result_st {
    int32_t part = -1;
    int32_t score = 0;

    const char* getClassName() const override { return "algorithm_result_face_similar_one_st"; }
    algorithm_result_face_similar_one_st* clone() const override {
        return new algorithm_result_face_similar_one_st(*this);
    }
    void clear() override {
        part = -1;
        score = 0;
    }
};

// The two-face summary: how alike the two faces are (percent), then the part
// and the first face's score for it.
struct algorithm_result_face_similar_two_st : algorithm_internal_result_st {
    int32_t similarity = 0;
    int32_t part = -1;
    int32_t score = 0;

    const char* getClassName() const override { return "algorithm_result_face_similar_two_st"; }
    algorithm_result_face_similar_two_st* clone() const override {
        return new algorithm_result_face_similar_two_st(*this);
    }
    void clear() override {
        similarity = 0;
        part = -1;
        score = 0;
    }
};
