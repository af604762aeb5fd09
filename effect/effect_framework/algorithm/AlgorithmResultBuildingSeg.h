#pragma once
// The frame's building mask as the building-segmentation adapter publishes
// it ("buildingSeg"); listeners are notified with the parameter block only.

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_buildingSegParam_st {
    int32_t width = 0;
    int32_t height = 0;
    float shiftX = 0.0f;
    float shiftY = 0.0f;
};

struct algorithm_result_buildingSeg_st : algorithm_internal_result_st {
    static constexpr size_t kMaskBytes = 123012;

    uint8_t mask[kMaskBytes] = {};  // param.width x param.height used
    algorithm_result_buildingSegParam_st param;

    const char* getClassName() const override { return "algorithm_result_buildingSeg_st"; }
    algorithm_result_buildingSeg_st* clone() const override { return new algorithm_result_buildingSeg_st(*this); }
    void clear() override {
        std::memset(mask, 0, sizeof(mask));
        param = algorithm_result_buildingSegParam_st();
    }
};
