#pragma once
// The frame's nails as the nail adapter publishes them ("nail"): the nail
// mask, and up to five nails with their boxes, classes and eight key points
// (the key-point block is also the payload of the nail notification).

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

// Normalised, not flipped.
struct NailRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

struct NailPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct algorithm_result_nail_keypoint_st {
    static constexpr int kMaxNails = 5;
    static constexpr int kPoints = 8;

    NailRect nail_rects[kMaxNails];
    int32_t nail_count = 0;
    NailPoint nail_points[kMaxNails][kPoints];
    int32_t nail_classes[kMaxNails] = {};
};

struct algorithm_result_nail_st : algorithm_internal_result_st {
    static constexpr size_t kMaskBytes = 200704;

    algorithm_result_nail_keypoint_st keypoint_block;
    uint8_t mask[kMaskBytes] = {};
    int32_t mask_width = 0;
    int32_t mask_height = 0;

    const char* getClassName() const override { return "algorithm_result_nail_st"; }
    algorithm_result_nail_st* clone() const override { return new algorithm_result_nail_st(*this); }
    // Everything after the header: a frame with fewer nails must not show an
    // earlier frame's key points or mask.
    void clear() override {
        keypoint_block = algorithm_result_nail_keypoint_st();
        std::memset(mask, 0, sizeof(mask));
        mask_width = 0;
        mask_height = 0;
    }
};
