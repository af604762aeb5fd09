#pragma once
// One person's body actions as the action-detection adapter posts them.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_action_detect_st : algorithm_internal_result_st {
    int32_t index = 0;
    int32_t ID = 0;
    uint64_t staticResult = 0;    // static-action bits
    uint64_t sequenceResult = 0;  // sequence-action bits

    const char* getClassName() const override { return "algorithm_result_action_detect_st"; }
    algorithm_result_action_detect_st* clone() const override { return new algorithm_result_action_detect_st(*this); }
    void clear() override {
        header[0] = header[1] = 0;
        index = ID = 0;
        staticResult = sequenceResult = 0;
    }
};
