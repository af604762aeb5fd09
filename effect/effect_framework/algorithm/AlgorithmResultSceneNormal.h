#pragma once
// The scene's surface-normal map as the scene-normal adapter publishes it
// ("sceneNormal").

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_scene_normal_st : algorithm_internal_result_st {
    static constexpr size_t kMapBytes = 86016;

    int32_t normal_width = 0;
    int32_t normal_height = 0;
    uint8_t normal_map[kMapBytes] = {};

    const char* getClassName() const override { return "algorithm_result_scene_normal_st"; }
    algorithm_result_scene_normal_st* clone() const override { return new algorithm_result_scene_normal_st(*this); }
    void clear() override {
        header[0] = header[1] = 0;
        timestamp = 0.0;
        normal_width = normal_height = 0;
        std::memset(normal_map, 0, sizeof(normal_map));
    }
};
