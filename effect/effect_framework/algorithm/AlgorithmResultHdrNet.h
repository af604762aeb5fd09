#pragma once
// The frame's HDR-net colour transform as the HDR-net adapter publishes it
// ("hdrnet") and posts it.

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_hdrnet_st : algorithm_internal_result_st {
    float ccm[9] = {};  // 3 x 3 colour matrix
    float ccm_bias[3] = {};
    float shifts[48] = {};
    float slopes[48] = {};
    float channel_mix_weight[3] = {};
    float channel_mix_bias = 0.0f;
    // The node's grid; not owned, valid until the node runs again.
    const float* grid = nullptr;

    const char* getClassName() const override { return "algorithm_result_hdrnet_st"; }
    algorithm_result_hdrnet_st* clone() const override { return new algorithm_result_hdrnet_st(*this); }
    // The whole record, header included.
    void clear() override { *this = algorithm_result_hdrnet_st(); }
};
