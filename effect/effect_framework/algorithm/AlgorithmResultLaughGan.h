#pragma once
// The first face's generated laughing image as the laugh-GAN adapter
// publishes it ("laughgan").

#include <cstdint>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

struct algorithm_result_laugh_gan_st : algorithm_internal_result_st {
    static constexpr size_t kReservedBytes = 27284;
    static constexpr int kMaxPixels = 90000;

    uint8_t reserved[kReservedBytes] = {};
    uint8_t image_rgb[kMaxPixels * 3] = {};  // out_width x out_height pixels, 3 bytes each
    int32_t out_width = 0;
    int32_t out_height = 0;
    float matrix[6] = {};
    int32_t valid = 0;
    int32_t image_width = 0;
    int32_t image_height = 0;
    int32_t face_id = 0;

    const char* getClassName() const override { return "algorithm_result_laugh_gan_st"; }
    algorithm_result_laugh_gan_st* clone() const override { return new algorithm_result_laugh_gan_st(*this); }
    void clear() override {
        header[0] = header[1] = 0;
        timestamp = 0.0;
        std::memset(reserved, 0, sizeof(reserved));
        std::memset(image_rgb, 0, sizeof(image_rgb));
        out_width = out_height = 0;
        std::memset(matrix, 0, sizeof(matrix));
        valid = image_width = image_height = face_id = 0;
    }
};
