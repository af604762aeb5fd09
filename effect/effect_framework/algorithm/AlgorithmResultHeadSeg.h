#pragma once
// Head masks of up to two faces, published under "headSeg".

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_head_seg_entry_st {
    static constexpr int kMaskBytes = 16384;  // 128 x 128, one channel
    uint8_t mask[kMaskBytes];
    double affine[6];  // 2 x 3, image to mask, row by row
    double scale[2];   // x and y scale of the image the mask was made on
};

struct algorithm_result_head_seg_st : algorithm_internal_result_st {
    static constexpr int kMaxHeads = 2;
    algorithm_head_seg_entry_st heads[kMaxHeads];
    int32_t head_count = 0;

    algorithm_result_head_seg_st() { clear(); }
    const char* getClassName() const override { return "algorithm_result_head_seg_st"; }
    algorithm_result_head_seg_st* clone() const override { return new algorithm_result_head_seg_st(*this); }
    void clear() override {
        std::memset(static_cast<void*>(heads), 0, sizeof(heads));
        head_count = 0;
    }
};
