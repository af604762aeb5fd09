#pragma once
// The frame's cups as the mug adapter publishes them ("mug") and posts them:
// up to ten boxes and corner points, normalised with y flipped.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct MugRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

struct MugPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct algorithm_result_mug_st : algorithm_internal_result_st {
    static constexpr int kMaxMugs = 10;

    MugRect mug_rects[kMaxMugs];
    MugPoint mug_points[kMaxMugs][4];
    float mug_probs[kMaxMugs] = {};
    int32_t mug_ids[kMaxMugs] = {};
    int32_t mug_count = 0;

    const char* getClassName() const override { return "algorithm_result_mug_st"; }
    void* generateLuaObject() override;
    algorithm_result_mug_st* clone() const override { return new algorithm_result_mug_st(*this); }
    // Content zeroed; the header stays.
    void clear() override {
        const uint64_t keep[2] = {header[0], header[1]};
        *this = algorithm_result_mug_st();
        header[0] = keep[0];
        header[1] = keep[1];
    }
};
