#include "algorithm_graph/Algorithm/HairColor/AlgorithmHairColor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/MattingApi.h"

namespace Zask {

namespace {

using vision::HairParseApi;
using vision::kVisionNoModule;

const std::string kDetectMode = "hp_detect_mode";
const std::string kMinSide = "hp_output_min_side_len";
const std::string kRefineBoundary = "hp_refine_boundary";
const std::string kModelName = "hp_model_name";
const std::string kMode = "hp_mode";
const std::string kDefaultModel = "hairparser/zv_hair_v11.0.model";

// The mask the record starts each frame with.
constexpr int32_t kMaskWidth = 128;
constexpr int32_t kMaskHeight = 256;
constexpr size_t kMinMaskBytes = 131072;
constexpr int32_t kColourMode = 2;

int32_t clampSide(int32_t side) { return std::min(std::max(side, 128), 256); }

// Room for the module's mask of a frame: the short side becomes `minSide`
// and the long side keeps the frame's aspect, with a margin for rounding.
size_t maskCapacity(int32_t minSide, int32_t width, int32_t height) {
    const int32_t shortSide = std::max(1, std::min(width, height));
    const int32_t longSide = std::max(width, height);
    const double scaled = std::ceil(double(minSide) * longSide / shortSide);
    const size_t longOut = (static_cast<size_t>(scaled) / 16 + 2) * 16;
    return std::max(kMinMaskBytes, size_t(minSide) * std::max(longOut, size_t(minSide)));
}

}  // namespace

AlgorithmHairColor::AlgorithmHairColor(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = HAIR;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_HAIR_COLOR;
    doFixParams(nullptr);
}

uint32_t AlgorithmHairColor::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kDetectMode, int64_t(0));
    setParamIfNoOverride(overrides, kMinSide, int64_t(128));
    setParamIfNoOverride(overrides, kRefineBoundary, int64_t(1));
    setParamIfNoOverride(overrides, "hp_gaussian_k_size", 9.0f);
    setParamIfNoOverride(overrides, "hp_gaussian_sigma", 1.0f);
    setParamIfNoOverride(overrides, "hp_gaussian_scale", 1.0f);
    setParamIfNoOverride(overrides, "hp_gaussian_k_size_outside", 9.0f);
    setParamIfNoOverride(overrides, "hp_gaussian_sigma_outside", 1.0f);
    setParamIfNoOverride(overrides, "hp_gaussian_scale_outside", 1.0f);
    setParamIfNoOverride(overrides, kModelName, kDefaultModel);
    setParamIfNoOverride(overrides, kMode, int64_t(0));
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmHairColor::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&HairParseApi::HP_InitModelFromBuf, kVisionNoModule, m_handle, model.data, model.size);
}

uint32_t AlgorithmHairColor::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&HairParseApi::HP_CreateHandler, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "HP_CreateHandler fail:%d", created);
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelName, kDefaultModel));
    const int32_t loaded = loadAlgorithmModel(model);
    if (loaded != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "hair model load fail:%d", loaded);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    vision::callModule(&HairParseApi::HP_SetParamNew, kVisionNoModule, m_handle, 0,
                       static_cast<int32_t>(intParamOr(m_intParams, kDetectMode, 0)));
    const int32_t side = static_cast<int32_t>(intParamOr(m_intParams, kMinSide, 128));
    m_minSide = clampSide(8 * (side / 8));
    vision::callModule(&HairParseApi::HP_SetParamNew, kVisionNoModule, m_handle, 1, m_minSide);
    m_dirty[kModelName] = false;
    m_modelChanged = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHairColor::_doDestroy() {
    if (m_handle) vision::callModule(&HairParseApi::HP_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHairColor::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kModelName)) {
        // A module that exists keeps its model: a new name counts only for a
        // node that has none yet.
        _doInit();
        markDirty();
        m_dirty[kModelName] = false;
        m_modelChanged = false;
    }
    if (m_moduleGroup) {
        applyParams({{0, kDetectMode}, {1, kMinSide}, {2, kRefineBoundary}});
    }
    if (m_refineGroup) {
        applyParams({{3, "hp_gaussian_k_size"},
                     {4, "hp_gaussian_sigma"},
                     {5, "hp_gaussian_scale"},
                     {6, "hp_gaussian_k_size_outside"},
                     {7, "hp_gaussian_sigma_outside"},
                     {8, "hp_gaussian_scale_outside"}});
    }
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHairColor::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    if (value < 0.0f) return;
    if (id <= 2) {
        int32_t sent = static_cast<int32_t>(value);
        if (id == 1) {
            sent = static_cast<int32_t>(std::min(std::max(value, 128.0f), 256.0f));
            m_minSide = sent;
        }
        vision::callModule(&HairParseApi::HP_SetParamNew, kVisionNoModule, m_handle, id, sent);
    } else {
        vision::callModule(&HairParseApi::HP_SetRefineParam, kVisionNoModule, m_handle, id, value);
    }
}

uint32_t AlgorithmHairColor::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    const uint32_t status = fetchImageInput(
        context, INPUT_0, {"zaskBuffer != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;

    auto* buffer =
        dynamic_cast<HairColorBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (!buffer->result) buffer->result = LustrinEngine::SharePtr<HairResult>(new HairResult());
    HairResult& result = *buffer->result;
    result.width = kMaskWidth;
    result.height = kMaskHeight;
    // The module writes its whole output, which for a frame longer than 1:2
    // is more than the usual 128 x 256.
    const size_t capacity = maskCapacity(m_minSide, args.image_width, args.image_height);
    result.mask_data.assign(capacity, 0);

    const int32_t code = vision::callModule(&HairParseApi::HP_DoHairParseing, kVisionNoModule, m_handle, args.image,
                                            args.pixel_fmt, args.image_width, args.image_height, args.image_stride,
                                            args.orient, result.mask_data.data(), false);
    if (code != 0) {
        std::fill(result.mask_data.begin(), result.mask_data.end(), uint8_t(0));
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "LEAlgorithmHair HP_DoHairParseing fail:%d",
                code);
        return NODE_STATUS_MODULE_FAILED;
    }
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    int32_t channels = 0;
    vision::callModule(&HairParseApi::HP_GetOutputShape, kVisionNoModule, m_handle, &outputWidth, &outputHeight,
                       &channels);
    if (outputWidth <= 0 || outputHeight <= 0 || size_t(outputWidth) * size_t(outputHeight) > capacity) {
        // A shape the mask cannot hold would send every reader past it.
        std::fill(result.mask_data.begin(), result.mask_data.end(), uint8_t(0));
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "hair output shape %dx%d refused",
                outputWidth, outputHeight);
        return NODE_STATUS_MODULE_FAILED;
    }
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    vision::callModule(&HairParseApi::HP_GetHairBbox, kVisionNoModule, m_handle, &a, &b, &c, &d);
    result.rect[0] = std::min(a, b);
    result.rect[1] = std::min(c, d);
    result.rect[2] = std::fabs(a - b);
    result.rect[3] = std::fabs(c - d);
    result.reflection = vision::callModule(&HairParseApi::HP_GetHairParam, 0.0f, m_handle);
    result.rotateType = args.orient;
    result.outputWidth = outputWidth;
    result.outputHeight = outputHeight;
    result.width = outputWidth;
    result.height = outputHeight;

    if (intParamOr(m_intParams, kMode, 0) != kColourMode) return NODE_STATUS_SUCCESS;
    const int32_t bytesPerPixel = args.image_width > 0 ? args.image_stride / args.image_width : 0;
    if (bytesPerPixel < 3) {
        // The statistics read three colour bytes per pixel.
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "hair colour statistics need 3 bytes per pixel, the frame has %d", bytesPerPixel);
        return NODE_STATUS_SUCCESS;
    }
    colourStatistics(result.mask_data.data(), outputWidth, outputHeight, static_cast<const uint8_t*>(args.image),
                     args.image_width, args.image_height, args.image_stride, bytesPerPixel, result);
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHairColor::colourStatistics(const uint8_t* mask, int32_t maskWidth, int32_t maskHeight,
                                          const uint8_t* frame, int32_t width, int32_t height, int32_t stride,
                                          int32_t bytesPerPixel, HairResult& result) {
    const int32_t w = maskWidth;
    const int32_t h = maskHeight;
    cv::Mat thresholded(h, w, CV_8UC1);
    std::copy(mask, mask + size_t(w) * size_t(h), thresholded.data);
    cv::threshold(thresholded, thresholded, 25, 255, cv::THRESH_TOZERO);

    cv::Mat lightness(1, w * h, CV_8UC1);
    int64_t count = 0;
    for (int32_t y = 0; y < h; ++y) {
        const int64_t row = int64_t(y) * height / h;
        for (int32_t x = 0; x < w; ++x) {
            const int64_t column = int64_t(x) * width / w;
            const uint8_t* pixel = frame + row * stride + column * bytesPerPixel;
            const double luminance = (0.212671 * pixel[0] + 0.71516 * pixel[1] + 0.072169 * pixel[2]) / 255.0;
            const double l = luminance > 0.008856 ? 116.0 * std::cbrt(luminance) - 16.0 : 903.3 * luminance;
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            const uint8_t stored = static_cast<uint8_t>(static_cast<int32_t>(l / 100.0 * 255.0));
            const uint8_t m = thresholded.data[i];
            if (m != 0) ++count;
            lightness.data[i] = static_cast<uint8_t>(
                std::min(static_cast<int32_t>(double(m) * stored / 255.0 / 255.0 * 100.0), 100));
        }
    }
    cv::Mat sorted;
    cv::sort(lightness, sorted, cv::SORT_EVERY_ROW | cv::SORT_DESCENDING);
    const int64_t k = count / 3;
    int64_t sum = 0;
    for (int64_t i = 0; i < k; ++i) sum += sorted.data[i];
    const double mean = count > 2 ? double(sum) / double(k) : 0.0;
    const double e = std::max(mean, 30.0) - 30.0;
    result.mAlphal = static_cast<float>(std::min(std::max((e - 15.0) / -30.0 + 1.0, 0.0), 1.0));
    result.mAlphac = static_cast<float>(e / 100.0 * 0.5 + 0.05);
    result.mAlphas = static_cast<float>((1.0 - e / 100.0) * 0.6 + 0.1);

    int32_t minX = w, maxX = 0, minY = h, maxY = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (mask[size_t(y) * size_t(w) + size_t(x)] < 128) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    result.new_rect[0] = float(minX) / float(w);
    result.new_rect[1] = 1.0f - float(maxY) / float(h);
    result.new_rect[2] = float(maxX - minX) / float(w);
    result.new_rect[3] = float(maxY - minY) / float(h);
}

}  // namespace Zask
