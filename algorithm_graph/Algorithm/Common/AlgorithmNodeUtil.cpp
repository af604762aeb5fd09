#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"

namespace Zask {

const std::string& stringParamOr(const std::unordered_map<std::string, std::string>& params, const std::string& key,
                                 const std::string& fallback) {
    auto found = params.find(key);
    return found == params.end() || found->second.empty() ? fallback : found->second;
}

int64_t intParamOr(const std::unordered_map<std::string, int64_t>& params, const std::string& key, int64_t fallback) {
    auto found = params.find(key);
    return found == params.end() ? fallback : found->second;
}

float floatParamOr(const std::unordered_map<std::string, float>& params, const std::string& key, float fallback) {
    auto found = params.find(key);
    return found == params.end() ? fallback : found->second;
}

void mergeBitwiseOr(const std::vector<int64_t>& values, int64_t& out) {
    if (values.empty()) return;
    int64_t merged = 0;
    for (int64_t value : values) merged |= value;
    out = merged;
}

ZaskAlgorithmModel makeModelRecord(const std::string& name, int32_t kind, int32_t config) {
    ZaskAlgorithmModel model;
    model.name = name;
    model.modelIndex = kind;
    model.modelParam = config;
    return model;
}

bool requireModule(bool hasModule) {
    if (!hasModule) ZASK_ASSERT_LINE("m_handle");
    return hasModule;
}

uint32_t checkModuleAndContainer(bool hasModule, const ZaskAlgorithmNodeContext& context) {
    if (!requireModule(hasModule)) return NODE_STATUS_NO_MODULE;
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t imageArgs(const ZaskImage& image, AlgorithmArgs& args, const char* noArgsText, const char* formatText) {
    args = AlgorithmUtil::toAlgorithmArgs(&image);
    if (!args.image) {
        ZASK_ASSERT_LINE(noArgsText);
        return NODE_STATUS_INPUT_MISSING;
    }
    if (args.pixel_fmt == kPixelFormat_Unknown) {
        ZASK_ASSERT_LINE(formatText);
        return NODE_STATUS_BAD_FORMAT;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t fetchImage(const ZaskAlgorithmNodeContext& context, uint32_t slot, const ImageInputTexts& texts,
                    const ZaskImage*& image) {
    image = nullptr;
    auto found = context.inputBuffers.find(slot);
    if (found == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE(texts.missing);
        return NODE_STATUS_INPUT_MISSING;
    }
    image = dynamic_cast<const ZaskImage*>(found->second.get());
    if (!image) {
        ZASK_ASSERT_LINE(texts.null);
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!image->getData()) {
        ZASK_ASSERT_LINE(texts.noData);
        return NODE_STATUS_INPUT_MISSING;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t fetchImageInput(const ZaskAlgorithmNodeContext& context, uint32_t slot, const ImageInputTexts& texts,
                         AlgorithmArgs& args, const ZaskImage** imageOut) {
    const ZaskImage* image = nullptr;
    uint32_t status = fetchImage(context, slot, texts, image);
    if (status != NODE_STATUS_SUCCESS) return status;
    status = imageArgs(*image, args, texts.noArgs, texts.format);
    if (status != NODE_STATUS_SUCCESS) return status;
    if (imageOut) *imageOut = image;
    return NODE_STATUS_SUCCESS;
}

uint32_t fetchFaceMidBuffer(const ZaskAlgorithmNodeContext& context, uint32_t slot, const char* missingText,
                            const char* nullText, FaceMidBuffer*& out) {
    out = nullptr;
    auto found = context.inputMidBuffers.find(slot);
    if (found == context.inputMidBuffers.end()) {
        ZASK_ASSERT_LINE(missingText);
        return NODE_STATUS_INPUT_MISSING;
    }
    out = dynamic_cast<FaceMidBuffer*>(found->second.get());
    if (!out) {
        ZASK_ASSERT_LINE(nullText);
        return NODE_STATUS_INPUT_MISSING;
    }
    return NODE_STATUS_SUCCESS;
}

LustrinEngine::Matrix4x4f poseRowsToMatrix(const float rows[12]) {
    float full[16] = {rows[0], rows[1], rows[2],  rows[3],  rows[4], rows[5], rows[6], rows[7],
                      rows[8], rows[9], rows[10], rows[11], 0.0f,    0.0f,    0.0f,    1.0f};
    LustrinEngine::Matrix4x4f matrix;
    AlgorithmUtil::getMatrix(matrix, full);
    return matrix;
}

LustrinEngine::Matrix4x4f flipYZ(const LustrinEngine::Matrix4x4f& matrix) {
    // The diagonal on the left turns over rows 1 and 2: a vision camera (y down,
    // z forward) becomes a GL camera (y up, z back).
    LustrinEngine::Matrix4x4f result = matrix;
    for (int c = 0; c < 4; ++c) {
        result.Get(1, c) = -matrix.Get(1, c);
        result.Get(2, c) = -matrix.Get(2, c);
    }
    return result;
}

LustrinEngine::Matrix4x4f affineToMatrix(const float a[6]) {
    const float rows[16] = {a[0], a[1], 0.0f, a[2], a[3], a[4], 0.0f, a[5],
                            0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    LustrinEngine::Matrix4x4f matrix;
    AlgorithmUtil::getMatrix(matrix, rows);
    return matrix;
}

LustrinEngine::Matrix4x4f rowsToMatrixSecondRowNegated(const float rows[16]) {
    LustrinEngine::Matrix4x4f matrix;
    AlgorithmUtil::getMatrix(matrix, rows);
    for (int c = 0; c < 4; ++c) matrix.Get(1, c) = -matrix.Get(1, c);
    return matrix;
}

}  // namespace Zask
