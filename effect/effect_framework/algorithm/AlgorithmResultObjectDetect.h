#pragma once
// The frame's objects as the object-detection adapter publishes them
// ("object_detect") and posts them: up to five boxes in display pixels.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct ObjectDetectEntry {
    int32_t left = 0;  // pixels, y flipped
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t reserved = 0;
    float prob = 0.0f;
};

struct algorithm_result_object_detect_st : algorithm_internal_result_st {
    static constexpr int kMaxObjects = 5;

    ObjectDetectEntry objects[kMaxObjects];
    int32_t object_count = 0;
    // The detector the node ran (1, 2 or 4).
    int32_t object_type = 0;

    const char* getClassName() const override { return "algorithm_result_object_detect_st"; }
    void* generateLuaObject() override;
    algorithm_result_object_detect_st* clone() const override {
        return new algorithm_result_object_detect_st(*this);
    }
    // Content zeroed; the header stays.
    void clear() override {
        for (ObjectDetectEntry& entry : objects) entry = ObjectDetectEntry();
        object_count = 0;
        object_type = 0;
    }
};
