#pragma once
// The frame's scanned codes ("tarsel"): the code-scan wrapper fills one
// shared record from its own scanning thread, so every reader and writer
// holds the record's mutex while it touches the codes or the zoom factor.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct vqe_tarsel_point {
    float x = 0.0f;  // frame pixels
    float y = 0.0f;
};

struct vqe_tarsel_code {
    int32_t type = 0;  // the scanner's code kind
    std::string text;
    std::vector<vqe_tarsel_point> points;
};

struct algorithm_result_tarsel_st : algorithm_internal_result_st {
    // Guards codes and zoom_in_factor.
    mutable std::mutex mutex;
    std::vector<vqe_tarsel_code> codes;
    float zoom_in_factor = 0.0f;  // the scanner's zoom-in suggestion, 0: none

    algorithm_result_tarsel_st() = default;
    algorithm_result_tarsel_st(const algorithm_result_tarsel_st&) = delete;
    algorithm_result_tarsel_st& operator=(const algorithm_result_tarsel_st&) = delete;

    const char* getClassName() const override { return "algorithm_result_tarsel_st"; }
    // A new record with copies of the codes and the zoom factor (header zero).
    algorithm_result_tarsel_st* clone() const override {
        auto* copy = new algorithm_result_tarsel_st();
        std::lock_guard<std::mutex> lock(mutex);
        copy->codes = codes;
        copy->zoom_in_factor = zoom_in_factor;
        return copy;
    }
    void clear() override {
        std::lock_guard<std::mutex> lock(mutex);
        codes.clear();
        zoom_in_factor = 0.0f;
    }
};
