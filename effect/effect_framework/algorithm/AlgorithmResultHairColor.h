#pragma once
// The frame's hair mask and hair box as the hair adapter publishes them
// ("haircolor").

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

// Normalised box, origin bottom left.
struct HairColorRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The refined second box keeps its own field order.
struct HairColorNewRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

struct algorithm_result_hair_color_st : algorithm_internal_result_st {
    // Room for the hair module's 360 x 640 mask; a larger one is refused
    // (with a line) by whoever fills or reads the record.
    static constexpr size_t kMaskBytes = 360 * 640;

    // The app's index of its hair mask (the hair colour filter reads it as
    // the mask's texture, the general effect as its hair slot); -1 when the
    // mask is in `mask`, as the adapter always gives it.
    int32_t reserved = -1;
    uint8_t mask[kMaskBytes] = {};  // width x height used
    int32_t rotateType = 0;
    float reflection = 0.0f;
    HairColorRect rect;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t unusedWords[9] = {};
    float mAlphal = 0.0f;
    float mAlphac = 0.0f;
    float mAlphas = 0.0f;
    HairColorNewRect new_rect;

    const char* getClassName() const override { return "algorithm_result_hair_color_st"; }
    algorithm_result_hair_color_st* clone() const override { return new algorithm_result_hair_color_st(*this); }
    // Also resets reflection, the alpha values and the second box: they are
    // written only when the node refines a second box, and a frame without
    // one must not show an earlier frame's values.
    void clear() override {
        reserved = -1;
        std::memset(mask, 0, sizeof(mask));
        rotateType = 0;
        reflection = 0.0f;
        rect = HairColorRect();
        width = 0;
        height = 0;
        mAlphal = mAlphac = mAlphas = 0.0f;
        new_rect = HairColorNewRect();
    }
};
