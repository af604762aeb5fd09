#pragma once
// The frame's teeth points as the teeth adapter publishes them ("teeth") and
// posts them: eight points per face for up to ten faces, normalised by the
// image the node ran on.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct TeethPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct TeethEntry {
    static constexpr int kPoints = 8;
    int32_t face_id = 0;
    TeethPoint teeth_pts[kPoints];
};

struct algorithm_result_teeth_st : algorithm_internal_result_st {
    static constexpr int kMaxFaces = 10;

    TeethEntry teeth[kMaxFaces];
    int32_t image_width = 0;
    int32_t image_height = 0;
    int32_t face_count = 0;

    const char* getClassName() const override { return "algorithm_result_teeth_st"; }
    void* generateLuaObject() override;
    algorithm_result_teeth_st* clone() const override { return new algorithm_result_teeth_st(*this); }
    // Header and content zeroed.
    void clear() override { *this = algorithm_result_teeth_st(); }
};
