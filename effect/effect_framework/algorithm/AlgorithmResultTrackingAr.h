#pragma once
// The tracked object's pose as the tracking-AR adapter publishes it
// ("tracking_ar") and posts it.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "render_core/core/Mat4.h"

struct algorithm_result_tracking_ar_st : algorithm_internal_result_st {
    int32_t objectId = 0;
    int32_t status = 0;  // 1 tracked
    float accuracy = 0.0f;
    float pose[16] = {};  // in the node's element order
    VRC::Mat4 projection = VRC::Mat4::ZERO;
    bool isMirrored = false;

    const char* getClassName() const override { return "algorithm_result_tracking_ar_st"; }
    void* generateLuaObject() override;
    algorithm_result_tracking_ar_st* clone() const override { return new algorithm_result_tracking_ar_st(*this); }
    // Everything zeroed, then constructed again.
    void clear() override { *this = algorithm_result_tracking_ar_st(); }
};
