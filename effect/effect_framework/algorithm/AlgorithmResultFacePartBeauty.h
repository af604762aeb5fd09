#pragma once
// The face-part beauty scores of a pass as the face-part-beauty adapter
// publishes them ("facepartbeauty", optionally with a key suffix) and posts
// them when the node has a new result.

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct FacePartBeautyEntry {
    int32_t beauty_id = 0;
    float beauty_score[5] = {};
};

struct algorithm_result_facepartbeauty_st : algorithm_internal_result_st {
    static constexpr int kMaxEntries = 436;

    int32_t faceNum = 0;
    float distance = 0.0f;
    int32_t faceChange = 0;
    FacePartBeautyEntry faces[kMaxEntries];
    int32_t together = 0;
    int32_t faceNum0 = 0;
    int32_t faceNum1 = 0;

    const char* getClassName() const override { return "algorithm_result_facepartbeauty_st"; }
    algorithm_result_facepartbeauty_st* clone() const override { return new algorithm_result_facepartbeauty_st(*this); }
    // The whole record, header included.
    void clear() override {
        header[0] = header[1] = 0;
        faceNum = 0;
        distance = 0.0f;
        faceChange = 0;
        std::memset(static_cast<void*>(faces), 0, sizeof(faces));
        together = faceNum0 = faceNum1 = 0;
    }
};
