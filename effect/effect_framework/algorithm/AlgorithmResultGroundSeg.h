#pragma once
// The frame's ground-plane mask as the ground-segmentation adapter publishes
// it ("groundSeg") and posts it.

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_ground_seg_st : algorithm_internal_result_st {
    static constexpr size_t kMaskBytes = 114688;

    int32_t reserved = -1;  // set at construction; nothing reads it
    uint8_t mask[kMaskBytes] = {};  // width x height used
    int32_t width = 0;
    int32_t height = 0;

    const char* getClassName() const override { return "algorithm_result_ground_seg_st"; }
    algorithm_result_ground_seg_st* clone() const override { return new algorithm_result_ground_seg_st(*this); }
    void clear() override {
        std::memset(mask, 0, sizeof(mask));
        width = 0;
        height = 0;
    }
};
