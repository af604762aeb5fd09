#include "effect/Features/Matting/MattingUtil.h"

#include <cmath>
#include <cstring>

#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "foundation/log/VQELog.h"

namespace VQE {

float MattingUtil::getFactor(const vqe_filter_matting_st* record, int64_t timeMs) {
    if (!record || !record->border) return 0.f;
    // 6.283 rather than 2π: packages are tuned to the slightly slower cycle.
    const double phase = record->border->fps * 6.283 / 1000.0 * static_cast<double>(timeMs);
    return static_cast<float>(0.5 + 0.5 * std::sin(phase));
}

std::pair<VRC::Color, VRC::Color> MattingUtil::getColorRange(const vqe_filter_matting_st* record) {
    std::pair<VRC::Color, VRC::Color> range;
    if (!record || !record->border) return range;
    const vqe_matting_border_st& border = *record->border;
    if (border.type == 2 && border.colors.size() >= 2) {
        range.first = border.colors[0];
        range.second = border.colors[1];
    } else if (border.type == 1 && !border.colors.empty()) {
        range.first = range.second = border.colors[0];
    }
    return range;
}

const uint8_t* MattingUtil::maskBytes(const algorithm_result_matting_st& result, int32_t& width, int32_t& height) {
    const uint8_t* bytes = result.mask;
    size_t capacity = algorithm_result_matting_st::kMaskBytes;
    width = result.mask_width;
    height = result.mask_height;
    if (result.buffer_state != -1 && result.image_buffer) {
        const algorithm_image_result_buffer& image = *result.image_buffer;
        bytes = image.data.data();
        capacity = image.data.size();
        width = image.width;
        height = image.height;
    }
    if (width <= 0 || height <= 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > static_cast<uint64_t>(capacity)) {
        VQE_LOGE("MattingUtil: mask %d x %d does not fit its record (%zu bytes)", width, height, capacity);
        return nullptr;
    }
    return bytes;
}

algorithm_result_matting_st* MattingUtil::makeFallback(uint8_t value) {
    auto* result = new algorithm_result_matting_st();
    result->mask_width = kFallbackWidth;
    result->mask_height = kFallbackHeight;
    std::memset(result->mask, value, static_cast<size_t>(kFallbackWidth * kFallbackHeight));
    return result;
}

const std::map<float, std::string>& MattingUtil::renderTargetTags() {
    static const std::map<float, std::string> tags = {
        {1000.f, "brighten"},
        {1000.1f, "OQTFaceBeautyNormalFilter"},
        {1000.2f, "OQTFaceBeautyFilter"},
        {1000.3f, "OQTBeauty12OptimizeFilter"},
        {1000.4f, "OQTGuideFilter"},
        {1000.5f, "TolvanBeautyFilter"},
        {1000.6f, "TolvaneLiveBeautyFilter"},
        {1000.7f, "LustrinBeautyFilter"},
        {1500.f, "SkinToneFilter"},
        {2000.f, "VQEGlobalFilterV2"},
        {2000.1f, "LustrinGlobalFilterV2"},
        {3000.f, "LustrinFaceDistortionFilter"},
        {3000.1f, "LustrinFaceDistortionV3Filter"},
        {3000.2f, "FaceDistortionCommon"},
        {3500.f, "gammaFilter"},
    };
    return tags;
}

}  // namespace VQE
