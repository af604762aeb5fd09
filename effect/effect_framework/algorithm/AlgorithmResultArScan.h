#pragma once
// The frame's recognised AR-scan targets ("arscan"): up to four entries of a
// name, the target's four corner points and a status; the scan wrapper fills
// entry 0.

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_arscan_st : algorithm_internal_result_st {
    static constexpr int kMaxEntries = 4;
    static constexpr int kNameSize = 100;  // at most 99 bytes and a terminator

    char names[kMaxEntries][kNameSize] = {};
    // Per entry the corners top-left, top-right, bottom-left, bottom-right of
    // the target picture, normalised by the frame (y from the top).
    struct Corner {
        float x;
        float y;
    };
    Corner corners[kMaxEntries][4] = {};
    int32_t status[kMaxEntries] = {};
    int32_t count = 0;

    const char* getClassName() const override { return "algorithm_result_arscan_st"; }
    algorithm_result_arscan_st* clone() const override { return new algorithm_result_arscan_st(*this); }
    void clear() override {
        std::memset(names, 0, sizeof(names));
        std::memset(corners, 0, sizeof(corners));
        std::memset(status, 0, sizeof(status));
        count = 0;
    }
};
