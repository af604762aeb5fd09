#include "effect/Features/Matting/MattingUtil.h"

#include <cmath>
#include <cstring>

#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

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

const algorithm_result_matting_st* MattingUtil::frameResult(const VRC::CBundle& bundle, const char* key) {
    const char* tag = bundle.GetHandleType(key);
    if (tag && std::strcmp(tag, algorithm_result_matting_st::kTypeTag) != 0) return nullptr;
    return static_cast<const algorithm_result_matting_st*>(bundle.GetHandle(key));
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

std::string MattingUtil::guidedMomentsShader(int radius, char maskChannel) {
    const std::string r = std::to_string(radius), n = std::to_string(2 * radius + 1) + ".0";
    return std::string(R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D maskTexture;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
void main() {
    vec2 step = vec2(texelWidthOffset, texelHeightOffset);
    vec4 sum = vec4(0.0);
    for (int k = -)") + r + "; k <= " + r + R"(; ++k) {
        vec2 c = textureCoordinate + float(k) * step;
        float I = dot(texture2D(inputImageTexture, c).rgb, vec3(0.299, 0.587, 0.114));
        float p = texture2D(maskTexture, c).)" + maskChannel + R"(;
        sum += vec4(I, p, I * p, I * I);
    }
    gl_FragColor = sum / )" + n + R"(;
}
)";
}

std::string MattingUtil::guidedModelShader(int radius, bool intoAlpha) {
    const std::string r = std::to_string(radius), n = std::to_string(2 * radius + 1) + ".0";
    return std::string(R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D originImageTexture;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
void main() {
    vec2 step = vec2(texelWidthOffset, texelHeightOffset);
    vec4 mean = vec4(0.0);
    for (int k = -)") + r + "; k <= " + r + R"(; ++k) mean += texture2D(inputImageTexture, textureCoordinate + float(k) * step);
    mean /= )" + n + R"(;
    float a = (mean.z - mean.x * mean.y) / (mean.w - mean.x * mean.x + 0.01);
    float b = mean.y - a * mean.x;
    float I0 = dot(texture2D(originImageTexture, textureCoordinate).rgb, vec3(0.299, 0.587, 0.114));
    float l = 1.0 / (1.0 + exp(-8.0 * (a * I0 + b - 0.5)));
    gl_FragColor = )" + (intoAlpha ? "vec4(l)" : "vec4(l, l, l, 1.0)") + R"(;
}
)";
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
