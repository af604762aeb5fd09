#pragma once
// The frame's bling record as the bling adapter publishes it ("bling") and
// posts it: up to 50 highlight corners as the node delivered them.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct BlingCornerPoint {
    float x = 0.0f;
    float y = 0.0f;
    float quality = 0.0f;
};

struct algorithm_result_bling_st : algorithm_internal_result_st {
    static constexpr int kMaxCorners = 50;

    BlingCornerPoint corners[kMaxCorners];
    int32_t corners_count = 0;

    const char* getClassName() const override { return "algorithm_result_bling_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_bling_st* clone() const override { return new algorithm_result_bling_st(*this); }
    void clear() override {
        for (BlingCornerPoint& corner : corners) corner = BlingCornerPoint();
        corners_count = 0;
    }
};
