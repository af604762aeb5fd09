#pragma once
// The frame's scene classes as the scene-recognition adapter publishes them
// ("SceneRecognition") and posts them.

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct SceneRecognitionClass {
    float prob = 0.0f;
    bool satisfied = false;
};

struct algorithm_result_scene_recognition_st : algorithm_internal_result_st {
    static constexpr int kClasses = 22;

    SceneRecognitionClass classes[kClasses];
    int32_t result_index = 0;

    const char* getClassName() const override { return "algorithm_result_scene_recognition_st"; }
    void* generateLuaObject() override;
    algorithm_result_scene_recognition_st* clone() const override {
        return new algorithm_result_scene_recognition_st(*this);
    }
    // Content zeroed; the header stays.
    void clear() override {
        for (SceneRecognitionClass& entry : classes) entry = SceneRecognitionClass();
        result_index = 0;
    }
};
