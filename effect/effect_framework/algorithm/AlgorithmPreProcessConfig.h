#pragma once
// Input size an algorithm is pre-processed to, and whether it has been applied.

#include <cstdint>

struct AlgorithmPreProcessConfig {
    AlgorithmPreProcessConfig() = default;
    AlgorithmPreProcessConfig(uint32_t w, uint32_t h) : width(static_cast<int32_t>(w)), height(static_cast<int32_t>(h)) {}

    int32_t width = 128;
    int32_t height = 224;
    bool applied = true;

    // No size: (0, 0, applied).
    static const AlgorithmPreProcessConfig ZERO;

    friend bool operator==(const AlgorithmPreProcessConfig& a, const AlgorithmPreProcessConfig& b) {
        return a.width == b.width && a.height == b.height && a.applied == b.applied;
    }
};

inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::ZERO{0, 0};
