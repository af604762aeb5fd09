#pragma once
// The frame's skeleton record as the skeleton adapter publishes it
// ("skeletondetect") and posts it: up to five bodies of 18 key points in
// display pixels, with the display size and its ratio to the blit image.
// Plain data: copies are flat.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct SkeletonKeyPoint {
    float x = 0.0f;
    float y = 0.0f;  // flipped: origin top left
    bool is_detect = false;
    float score = 0.0f;
};

struct SkeletonRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

struct SkeletonBody {
    static constexpr int kKeyPoints = 18;
    SkeletonKeyPoint key_points[kKeyPoints];
    SkeletonRect rect;
    int32_t id = -1;  // -1: empty entry
};

struct algorithm_result_skeleton_st : algorithm_internal_result_st {
    static constexpr int kMaxBodies = 5;

    int32_t orientation = 0;  // quarter turns of the node's image rotation
    int32_t body_count = 0;
    SkeletonBody bodies[kMaxBodies];
    float scale_x = 1.0f;  // display size over blit-image size
    float scale_y = 1.0f;
    float width = 0.0f;  // display size
    float height = 0.0f;

    const char* getClassName() const override { return "algorithm_result_skeleton_st"; }
    // A new script view of the record; the caller owns it.
    void* generateLuaObject() override;
    algorithm_result_skeleton_st* clone() const override { return new algorithm_result_skeleton_st(*this); }
    void clear() override {
        body_count = 0;
        for (SkeletonBody& body : bodies) body = SkeletonBody();
        scale_x = 1.0f;
        scale_y = 1.0f;
    }
};
