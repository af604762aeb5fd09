#pragma once
// The portrait (and video) matting mask as the matting adapters publish it
// ("matting"), also used for the sky mask ("skyseg").  In the non-real-time
// mode the mask travels in the shared image buffer instead of inline.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

// A growable image shared between a record, its copies and its script view.
// Stored in a frame bundle or the render cache's general data with the type
// tag kTypeTag, so readers can tell it from records of other kinds.
struct algorithm_image_result_buffer : BaseLuaObject {
    static constexpr const char* kTypeTag = "algorithm_image_result_buffer";

    std::vector<uint8_t> data;
    int32_t reserved[2] = {0, 0};
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_row = 0;
    int32_t pixel_format = 0;

    const char* getClassName() const override { return "algorithm_image_result_buffer"; }
};

// Normalised as the node delivers it.
struct MattingResultRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

struct algorithm_result_matting_st : algorithm_internal_result_st {
    static constexpr size_t kMaskBytes = 179200;
    // A bundle handle tagged otherwise under "matting" or "skyseg" is not this record.
    static constexpr const char* kTypeTag = "algorithm_result_matting_st";

    std::shared_ptr<algorithm_image_result_buffer> image_buffer;
    // -1 when the mask is inline.
    int32_t buffer_state = -1;
    uint8_t mask[kMaskBytes] = {};
    int32_t mask_width = 0;
    int32_t mask_height = 0;
    int32_t sky_valid = 0;  // written by the sky adapter only
    int32_t sky_channels = 0;
    MattingResultRect result_rect;

    const char* getClassName() const override { return "algorithm_result_matting_st"; }
    void* generateLuaObject() override;
    // Copies share the image buffer.
    algorithm_result_matting_st* clone() const override { return new algorithm_result_matting_st(*this); }
    // The image buffer and its state stay: the buffer lives as long as the record.
    void clear() override {
        std::memset(mask, 0, sizeof(mask));
        mask_width = mask_height = 0;
        sky_valid = sky_channels = 0;
        result_rect = MattingResultRect();
    }
    algorithm_image_result_buffer* getUnRealTimeModeBuffer() const { return image_buffer.get(); }
};
