#pragma once
// The frame's licence plates ("license_plate_detect"): only their count is
// published; no plate geometry reaches the features.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_license_plate_st : algorithm_internal_result_st {
    int32_t count = 0;

    const char* getClassName() const override { return "algorithm_result_license_plate_st"; }
    algorithm_result_license_plate_st* clone() const override { return new algorithm_result_license_plate_st(*this); }
    void clear() override { count = 0; }
};
