#include "algorithm_graph/Algorithm/FacePartBeauty/AlgorithmFacePartBeauty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/FacePartBeautyApi.h"

namespace Zask {

namespace {

using vision::FacePartBeautyApi;
using vision::kFaceFeatureLength;
using vision::kVisionNoModule;

const std::string kModelKey = "face_part_beauty_model_key";
constexpr int32_t kExtractEvery = 24;
constexpr int32_t kPairRotation = 1;

LustrinEngine::SharePtr<FacePartBeautyInfo> newConfig() {
    LustrinEngine::SharePtr<FacePartBeautyInfo> config(new FacePartBeautyInfo());
    config->faceChange = -1;
    config->together = -1;
    config->faceNum0 = -1;
    config->faceNum1 = -1;
    config->keySuffix = -1;
    config->swapFlag = -1;
    return config;
}

// Unit length; a vector of zeros stays zeros.
void normalise(const float* in, float* out) {
    double sum = 0.0;
    for (int32_t i = 0; i < kFaceFeatureLength; ++i) sum += double(in[i]) * in[i];
    const double length = std::sqrt(sum);
    for (int32_t i = 0; i < kFaceFeatureLength; ++i) out[i] = length > 0.0 ? float(in[i] / length) : 0.0f;
}

float featureDistance(const float* a, const float* b) {
    float na[kFaceFeatureLength], nb[kFaceFeatureLength];
    normalise(a, na);
    normalise(b, nb);
    double sum = 0.0;
    for (int32_t i = 0; i < kFaceFeatureLength; ++i) sum += double(na[i] - nb[i]) * (na[i] - nb[i]);
    return float(std::sqrt(sum));
}

}  // namespace

void AlgorithmFacePartBeauty::Image::keepCopy(const Image& from) {
    width = from.width;
    height = from.height;
    stride = from.stride;
    format = from.format;
    const size_t bytes = from.pixels ? size_t(from.stride) * size_t(from.height) : 0;
    ownPixels.assign(from.pixels, from.pixels + bytes);
    pixels = ownPixels.empty() ? nullptr : ownPixels.data();
    if (from.faces) {
        ownFaces = *from.faces;
        faces = &ownFaces;
    } else {
        faces = nullptr;
    }
}

int32_t AlgorithmFacePartBeauty::Image::faceCount() const {
    return faces ? std::min(std::max(faces->face_count, 0), vision::AI_MAX_FACE_NUM) : 0;
}

AlgorithmFacePartBeauty::AlgorithmFacePartBeauty(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FACE_PART_BEAUTY;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_FACE_PART_BEAUTY;
    m_features[0].reset(new vision::AIFaceFeatureInfo());
    m_features[1].reset(new vision::AIFaceFeatureInfo());
}

AlgorithmFacePartBeauty::~AlgorithmFacePartBeauty() = default;

int32_t AlgorithmFacePartBeauty::_doLoadModel(ZaskAlgorithmModel& model) {
    const int32_t code =
        vision::callModule(&FacePartBeautyApi::FPBS_CreateHandler, kVisionNoModule, model.path.c_str(), 2, &m_handle);
    if (code != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FacePartBeautyHandle failed: %d.", code);
        _doDestroy();
        return code != 0 ? code : int32_t(NODE_STATUS_NO_MODULE);
    }
    return 0;
}

uint32_t AlgorithmFacePartBeauty::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    ZaskAlgorithmModel model = makeModelRecord(
        stringParamOr(m_stringParams, kModelKey, "facepartbeautymodel/zv_facepartbeauty_v2.0.model"));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFacePartBeauty::_doDestroy() {
    if (m_handle) vision::callModule(&FacePartBeautyApi::FPBS_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmFacePartBeauty::extract(const Image& image, int32_t rotation, vision::AIFaceFeatureInfo& out) {
    out = vision::AIFaceFeatureInfo{};
    const int32_t code =
        vision::callModule(&FacePartBeautyApi::FPBS_DoExtractFeature, kVisionNoModule, m_handle, image.pixels,
                           image.format, image.width, image.height, image.stride, rotation, image.faces, &out);
    out.face_count = std::min(std::max(out.face_count, 0), vision::AI_MAX_FACE_NUM);
    return code;
}

void AlgorithmFacePartBeauty::fillInfo(FacePartBeautyFace& info, const float* feature) {
    vision::AIFacePartBeautyInfo part{};
    part.beauty_id = -1;
    vision::callModule(&FacePartBeautyApi::FPBS_FaceBeautyPart, kVisionNoModule, feature, &part);
    info.beauty_id = part.beauty_id;
    info.beauty_score.assign(part.beauty_score, part.beauty_score + vision::kFacePartScores);
    info.features.assign(feature, feature + kFaceFeatureLength);
}

void AlgorithmFacePartBeauty::recordFaces(int32_t imageFaceCount, bool pair, const vision::AIFaceFeatureInfo& result) {
    FacePartBeautyInfo& config = *m_config;
    config.faceChange = 0;
    m_infos.resize(size_t(result.face_count));
    for (int32_t i = 0; i < result.face_count; ++i) fillInfo(m_infos[size_t(i)], result.features[i]);
    const int32_t known = std::min(result.face_count, 2);
    if (imageFaceCount == m_lastFaceCount) {
        for (int32_t i = 0; i < known; ++i) {
            const int32_t id = result.faces[i].id;
            if (!pair && id != m_faceIds[i]) config.faceChange = 1;
            m_faceIds[i] = id;
        }
    } else {
        for (int32_t i = 0; i < known; ++i) m_faceIds[i] = result.faces[i].id;
        config.faceChange = 1;
    }
    m_lastFaceCount = imageFaceCount;
}

void AlgorithmFacePartBeauty::extractSingle(const Image& image, bool pair, int32_t rotation) {
    FacePartBeautyInfo& config = *m_config;
    vision::AIFaceFeatureInfo& result = *m_features[0];
    const int32_t code = extract(image, rotation, result);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FPBS_DoExtractFeature fail:%d", code);
        config.faceNum = 0;
    } else if (result.face_count == 0) {
        config.faceNum = 0;
    } else if (result.face_count == 1) {
        config.faceNum = 1;
        config.distance = -1.0f;
        recordFaces(image.faceCount(), pair, result);
    } else {
        config.faceNum = 2;
        config.distance = featureDistance(result.features[0], result.features[1]);
        recordFaces(image.faceCount(), pair, result);
    }
    config.newResult = true;
}

void AlgorithmFacePartBeauty::extractPair() {
    FacePartBeautyInfo& config = *m_config;
    vision::AIFaceFeatureInfo& a = *m_features[0];
    vision::AIFaceFeatureInfo& b = *m_features[1];
    const int32_t codeA = extract(m_first, kPairRotation, a);
    const int32_t codeB = extract(m_second, kPairRotation, b);
    // Without a first face on either side there is nothing to compare.
    if (codeA != 0 || codeB != 0 || a.face_count < 1 || b.face_count < 1) {
        config.faceNum = 0;
        config.newResult = true;
        return;
    }
    config.faceNum = 2;
    config.distance = featureDistance(a.features[0], b.features[0]);
    m_infos.resize(2);
    fillInfo(m_infos[0], a.features[0]);
    fillInfo(m_infos[1], b.features[0]);
    const int32_t sum = m_first.faceCount() + m_second.faceCount();
    if (sum != m_lastFaceCount) {
        m_faceIds[0] = a.faces[0].id;
        m_faceIds[1] = b.faces[0].id;
        config.faceChange = 1;
    } else {
        config.faceChange = 0;
    }
    m_lastFaceCount = sum;
    config.newResult = true;
}

void AlgorithmFacePartBeauty::publish(FacePartBeautyBuffer& buffer) {
    FacePartBeautyInfo& to = *buffer.info;
    const FacePartBeautyInfo& from = *m_config;
    to.distance = from.distance;
    to.faceChange = from.faceChange;
    to.together = from.together;
    to.faceNum0 = from.faceNum0;
    to.faceNum1 = from.faceNum1;
    to.faceNum = from.faceNum;
    to.keySuffix = from.keySuffix;
    to.swapFlag = from.swapFlag;
    // A new result is announced once: the consumer clears the buffer's flag
    // after posting it.
    if (from.newResult) {
        to.newResult = true;
        m_config->newResult = false;
    }
    if (!m_infos.empty()) {
        to.faces.resize(m_infos.size());
        for (size_t i = 0; i < m_infos.size(); ++i) to.faces[i] = m_infos[i];
    }
}

uint32_t AlgorithmFacePartBeauty::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    uint32_t status = fetchImageInput(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    m_imageWidth = args.image_width;
    m_imageHeight = args.image_height;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "input1 != nodeContext.inputMidBuffers.end()", "faceMidBuffer", faces);
    if (status != NODE_STATUS_SUCCESS) return status;
    auto faceBuffer = context.inputBuffers.find(INPUT_1);
    if (faceBuffer == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("input2 != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }

    auto* buffer =
        dynamic_cast<FacePartBeautyBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (!m_config) m_config = newConfig();
    if (!buffer->info) buffer->info = newConfig();
    const int32_t runtimeValue = context.userValue;
    const int32_t slot = context.executeIndex;
    m_config->keySuffix = runtimeValue;
    m_config->swapFlag = slot;

    m_current.pixels = static_cast<const uint8_t*>(args.image);
    m_current.width = args.image_width;
    m_current.height = args.image_height;
    m_current.stride = args.image_stride;
    m_current.format = args.pixel_fmt;
    m_current.faces = &faces->faceInfo;
    const int32_t rotation = args.orient;

    if (slot == 1 && runtimeValue != -1) {
        m_second.keepCopy(m_current);
        m_hasSecond = true;
    } else if (slot == 0) {
        m_hasFirst = false;
        m_hasSecond = false;
        if (runtimeValue != -1) {
            m_first.keepCopy(m_current);
            m_hasFirst = true;
        }
        m_firstFaces = faceBuffer->second;
    }
    buffer->firstFaces = m_firstFaces;

    FacePartBeautyInfo& config = *m_config;
    const int32_t before = m_frameCounter;
    if (m_hasFirst) {
        if (!m_hasSecond) {
            publish(*buffer);
            return NODE_STATUS_SUCCESS;
        }
        const int32_t f = m_first.faceCount();
        const int32_t g = m_second.faceCount();
        ++m_frameCounter;
        if (before % kExtractEvery != 0) {
            m_lastFaceCount = f == 1 ? g + 1 : f;
            publish(*buffer);
            return NODE_STATUS_SUCCESS;
        }
        config.together = 1;
        config.faceNum0 = f;
        config.faceNum1 = g;
        if (f == 1 && g > 0) {
            extractPair();
        } else if (f == 0) {
            config.faceNum = 0;
            config.newResult = true;
        } else {
            extractSingle(m_first, true, rotation);
        }
        publish(*buffer);
        return NODE_STATUS_SUCCESS;
    }

    config.together = 0;
    ++m_frameCounter;
    if (before % kExtractEvery != 0) {
        m_lastFaceCount = m_current.faceCount();
    } else if (m_current.faceCount() > 0) {
        extractSingle(m_current, false, rotation);
    } else {
        config.faceNum = 0;
        config.newResult = true;
    }
    publish(*buffer);
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
