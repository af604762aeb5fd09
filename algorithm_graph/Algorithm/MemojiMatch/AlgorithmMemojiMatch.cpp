#include "algorithm_graph/Algorithm/MemojiMatch/AlgorithmMemojiMatch.h"

#include <cmath>
#include <cstring>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/MemojiMatchApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::MemojiMatchApi;

constexpr const char* kMemojiTag = "#Memoji#";
constexpr int32_t kFeatureKind = -1;
const char* const kFeatureFile = "memoji_match/memoji_match_features_v1.3.json";
constexpr uint32_t INPUT_3 = 3;

struct ModelRow {
    int32_t kind;
    const char* file;
};
// In load order.
const ModelRow kModels[] = {
    {vision::MEMOJI_MODEL_FACIAL, "memoji_match/zv_memoji_match_facial_v6.0.model"},
    {vision::MEMOJI_MODEL_HAIR_FEATURE, "memoji_match/zv_hair_feature_v4.0.model"},
    {vision::MEMOJI_MODEL_GLASSES, "memoji_match/zv_memoji_match_glasses_v4.0.model"},
    {vision::MEMOJI_MODEL_SUN, "memoji_match/zv_memoji_match_sun_v1.4.model"},
};

LustrinEngine::SharePtr<MemojiMatchBuffer> newAccumulator() {
    LustrinEngine::SharePtr<MemojiMatchBuffer> buffer(new MemojiMatchBuffer(RESULT_INVALID));
    buffer->resource = LustrinEngine::SharePtr<MemojiResourceInfo>(new MemojiResourceInfo());
    buffer->embedding = LustrinEngine::SharePtr<MemojiEmbeddingInfo>(new MemojiEmbeddingInfo());
    buffer->genderScore = 0.5f;
    return buffer;
}

std::string text(const char (&field)[vision::kMemojiTextBytes]) {
    return std::string(field, strnlen(field, vision::kMemojiTextBytes));
}

void resetScores(MemojiMatchBuffer* buffer) {
    if (!buffer) return;
    buffer->genderScore = 0.5f;
    if (buffer->embedding) std::fill(std::begin(buffer->embedding->confidences), std::end(buffer->embedding->confidences), 0.0f);
}

// Texts that always follow the latest run; each part's text only when its
// score beats the accumulator's.
void merge(MemojiMatchBuffer& into, const MemojiResourceInfo& res, const MemojiEmbeddingInfo& emb) {
    MemojiResourceInfo& to = *into.resource;
    to.glasses = res.glasses;
    to.beard = res.beard;
    to.gender = res.gender;
    to.bang = res.bang;
    to.skinColor = res.skinColor;
    std::copy(std::begin(res.hairColor), std::end(res.hairColor), to.hairColor);
    std::copy(std::begin(res.mouthColor), std::end(res.mouthColor), to.mouthColor);
    std::string MemojiResourceInfo::*parts[6] = {&MemojiResourceInfo::hair,  &MemojiResourceInfo::eye,
                                                 &MemojiResourceInfo::brow,  &MemojiResourceInfo::mouth,
                                                 &MemojiResourceInfo::nose,  &MemojiResourceInfo::faceshape};
    float* best = into.embedding->confidences;
    for (int k = 0; k < 6; ++k) {
        if (emb.confidences[k] > best[k]) {
            to.*parts[k] = res.*parts[k];
            best[k] = emb.confidences[k];
        }
    }
}

}  // namespace

std::string fileNameWithoutExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    return path.substr(0, dot);
}

AlgorithmMemojiMatch::AlgorithmMemojiMatch(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = MEMOJI_MATCH;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_inputTypes[INPUT_2] = RESULT_FACE_ATTRIBUTE;
    m_inputTypes[INPUT_3] = RESULT_HAIR_COLOR;
    m_outputTypes[0] = RESULT_MEMOJI_MATCH;
}

AlgorithmMemojiMatch::~AlgorithmMemojiMatch() {
    freeMemojiFeatureTables(m_tables);
}

int32_t AlgorithmMemojiMatch::_doLoadModel(ZaskAlgorithmModel& model) {
    const int32_t kind = static_cast<int32_t>(model.modelIndex);
    if (kind != kFeatureKind) {
        const int32_t code = vision::callModule(&MemojiMatchApi::MemojiMatch_LoadModelFromBuff, kVisionNoModule,
                                                m_handle, kind, model.data, model.size);
        if (code != 0) LE_LOGT(LustrinEngine::LE_LOG_ERROR, kMemojiTag, "MemojiMatchAlgorithm::loadModelWithType %d failed", kind);
        return code;
    }
    freeMemojiFeatureTables(m_tables);
    m_haveTables = true;
    ParseMemojiFeatureJsonFunction parse = getParseMemojiFeatureJsonFunction();
    std::string error = parse ? std::string() : std::string("no feature parser installed");
    const std::string json(model.data ? model.data : "", model.data ? size_t(model.size) : 0);
    if (parse && parse(m_tables, json, error)) {
        vision::MemojiMatchFeatures copy{};
        for (int k = 0; k < kMemojiFeatureCategories; ++k) copy.tables[k] = m_tables[k];
        vision::callModule(&MemojiMatchApi::MemojiMatch_LoadResourceFeature, kVisionNoModule, m_handle, copy);
        return 0;
    }
    _doDestroy();
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, kMemojiTag, "MemojiMatchAlgorithm::init -- fail %s", error.c_str());
    return NODE_STATUS_NO_MODULE;
}

uint32_t AlgorithmMemojiMatch::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&MemojiMatchApi::MemojiMatch_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, kMemojiTag, "MemojiMatchAlgorithm::init --- MemojiMatch_CreateHandle  fail");
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    for (const ModelRow& row : kModels) {
        ZaskAlgorithmModel model = makeModelRecord(row.file, row.kind);
        if (loadAlgorithmModel(model) != 0) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, kMemojiTag, "MemojiMatchAlgorithm::init ---  loadModelWithType  fail");
            _doDestroy();
            return NODE_STATUS_NO_MODULE;
        }
    }
    ZaskAlgorithmModel features = makeModelRecord(fileNameWithoutExtension(kFeatureFile), kFeatureKind);
    if (loadAlgorithmModel(features) != 0) {
        _doDestroy();
        return NODE_STATUS_INIT_FAILED;
    }
    LE_LOGT(LustrinEngine::LE_LOG_INFO, kMemojiTag, "MemojiMatchAlgorithm::init --- success");
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmMemojiMatch::_doDestroy() {
    if (m_handle) vision::callModule(&MemojiMatchApi::MemojiMatch_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    if (m_haveTables) freeMemojiFeatureTables(m_tables);
    m_haveTables = false;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmMemojiMatch::resetAccumulators() {
    m_boyTotal = 0.0f;
    m_otherTotal = 0.0f;
    resetScores(m_boy.get());
    resetScores(m_other.get());
}

void AlgorithmMemojiMatch::ensureAccumulators() {
    if (!m_boy) m_boy = newAccumulator();
    if (!m_other) m_other = newAccumulator();
}

bool AlgorithmMemojiMatch::startTest(const ZaskAlgorithmNodeContext& context, MemojiMatchBuffer& out,
                                     std::string& reason) {
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return true;
    }
    const FaceMidBuffer* faces = nullptr;
    auto faceEntry = context.inputMidBuffers.find(INPUT_1);
    if (faceEntry != context.inputMidBuffers.end()) faces = dynamic_cast<const FaceMidBuffer*>(faceEntry->second.get());
    if (!faces || faces->faceCount() <= 0) {
        reason = "No face detection result";
        out.message.flags |= MemojiMessage::kNoFace;
        m_stableFrames = 0;
        resetAccumulators();
        return false;
    }
    const AIFaceInfoBase& face = faces->faceInfo.base_infos[0];
    if (face.pitch < -10.0f || face.pitch > 15.0f || std::fabs(face.yaw) > 20.0f) {
        reason = "Please don't tilt your head";
        out.message.flags |= MemojiMessage::kHeadTilted;
        m_stableFrames = 0;
        resetAccumulators();
        return false;
    }
    if (++m_stableFrames >= m_stableLimit) return true;
    auto attrEntry = context.inputBuffers.find(INPUT_2);
    const auto* attrs =
        attrEntry == context.inputBuffers.end() ? nullptr : dynamic_cast<const FaceAttributeBuffer*>(attrEntry->second.get());
    if (attrs && !attrs->attributes.empty() && attrs->attributes[0]) {
        const float g = attrs->attributes[0]->boyProb;
        if (g >= 0.85f || g <= 0.14999998f) return true;
    }
    resetAccumulators();
    return false;
}

void AlgorithmMemojiMatch::runModule(ZaskAlgorithmNodeContext& context, MemojiMatchBuffer& out) {
    vision::MemojiMatchArgs args{};
    auto imageEntry = context.inputBuffers.find(INPUT_0);
    if (imageEntry == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("ret != nodeContext.inputBuffers.end()");
    } else if (const auto* image = dynamic_cast<const ZaskImage*>(imageEntry->second.get())) {
        const int32_t format = image->getPixelFormat();
        if ((format != 0 && format != 1) || !image->getData()) {
            ZASK_ASSERT_LINE("false");
        } else {
            args.image = static_cast<const uint8_t*>(image->getData());
            args.pixel_format = format;
            args.width = static_cast<int32_t>(image->getWidth());
            args.height = static_cast<int32_t>(image->getHeight());
            args.bytes_per_row = static_cast<int32_t>(image->getBytesPerRow());
            args.rotation = image->getRotateMode();
            if (const auto* blit = dynamic_cast<const ZaskBlitImage*>(image)) {
                if (const ZaskBaseImage* source = blit->getSrcImage()) {
                    args.src_width = static_cast<int32_t>(source->getWidth());
                    args.src_height = static_cast<int32_t>(source->getHeight());
                }
            }
        }
    }
    auto faceEntry = context.inputMidBuffers.find(INPUT_1);
    if (faceEntry != context.inputMidBuffers.end()) {
        if (const auto* faces = dynamic_cast<const FaceMidBuffer*>(faceEntry->second.get())) {
            const int32_t count = faces->faceInfo.face_count;
            args.face_id = faces->faceInfo.base_infos[0].id;
            args.face_points = faces->faceInfo.base_infos[0].points_array;
            args.has_face = count > 0 ? 1 : count;
        }
    }
    args.constant = 8;
    auto attrEntry = context.inputBuffers.find(INPUT_2);
    if (attrEntry != context.inputBuffers.end()) {
        const auto* attrs = dynamic_cast<const FaceAttributeBuffer*>(attrEntry->second.get());
        if (attrs && !attrs->attributes.empty() && attrs->attributes[0]) out.genderScore = attrs->attributes[0]->boyProb;
    }
    args.gender_flag = out.genderScore <= 0.5f ? 1 : 0;
    auto hairEntry = context.inputBuffers.find(INPUT_3);
    if (hairEntry != context.inputBuffers.end()) {
        const auto* hair = dynamic_cast<const HairColorBuffer*>(hairEntry->second.get());
        if (hair && hair->result) {
            const HairResult& result = *hair->result;
            const size_t needed = size_t(std::max(result.outputWidth, 0)) * size_t(std::max(result.outputHeight, 0));
            // The module reads height x width bytes: a shorter mask is not handed on.
            args.hair_mask = !result.mask_data.empty() && result.mask_data.size() >= needed ? result.mask_data.data() : nullptr;
            args.hair_height = result.outputHeight;
            args.hair_width = result.outputWidth;
        }
    }

    vision::MemojiMatchResult result;
    std::memset(&result, 0, sizeof(result));
    const int32_t code = vision::callModule(&MemojiMatchApi::MemojiMatch_DO, kVisionNoModule, m_handle, &args, &result);
    if (code != 0) {
        // Nothing the failed run left behind may reach the accumulators.
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, kMemojiTag, "MemojiMatch_DO fail:%d", code);
        return;
    }
    MemojiResourceInfo& res = *out.resource;
    res.gender = text(result.texts[0]);
    res.faceshape = text(result.texts[1]);
    res.nose = text(result.texts[2]);
    res.skinColor = text(result.texts[3]);
    res.hair = text(result.texts[4]);
    res.brow = text(result.texts[5]);
    res.eye = text(result.texts[6]);
    res.mouth = text(result.texts[7]);
    res.glasses = text(result.texts[8]);
    res.beard = text(result.texts[9]);
    for (int k = 0; k < 3; ++k) {
        res.hairColor[k] = float(result.hair_color[k]);
        res.mouthColor[k] = float(result.mouth_color[k]);
    }
    std::copy(std::begin(result.scores), std::end(result.scores), out.embedding->confidences);
    fold(out);
}

void AlgorithmMemojiMatch::fold(MemojiMatchBuffer& out) {
    ensureAccumulators();
    const float g = out.genderScore;
    if (out.resource->gender == "boy") {
        m_lastWasBoy = true;
        m_boyTotal += std::fabs(0.5f - g);
        m_boy->genderScore = g;
        merge(*m_boy, *out.resource, *out.embedding);
    } else {
        m_lastWasBoy = false;
        m_otherTotal += std::fabs(0.5f - g);
        merge(*m_other, *out.resource, *out.embedding);
        m_other->genderScore = g;
    }
}

uint32_t AlgorithmMemojiMatch::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    if (m_scanFrame > m_runCount * m_runInterval + 1) return NODE_STATUS_SUCCESS;
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* out =
        dynamic_cast<MemojiMatchBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!out) return NODE_STATUS_INPUT_MISSING;
    if (!out->embedding) {
        out->embedding = LustrinEngine::SharePtr<MemojiEmbeddingInfo>(new MemojiEmbeddingInfo());
        out->resource = LustrinEngine::SharePtr<MemojiResourceInfo>(new MemojiResourceInfo());
    }
    out->message.flags = 0;

    std::string reason;
    if (!startTest(context, *out, reason)) {
        m_scanFrame = 0;
        m_sinceRun = 0;
        resetAccumulators();
        LE_LOGT(LustrinEngine::LE_LOG_INFO, kMemojiTag, "MemojiAlgorithm  %s", reason.c_str());
        return NODE_STATUS_MODULE_FAILED;
    }
    const int32_t n = m_scanFrame;
    const int32_t length = m_runCount * m_runInterval;
    if (n == 0) out->message.flags |= MemojiMessage::kFirstFrame;
    if (n > length) {
        ensureAccumulators();
        LustrinEngine::SharePtr<MemojiMatchBuffer> chosen = m_lastWasBoy ? m_boy : m_other;
        if (std::fabs(m_boy->genderScore - m_other->genderScore) < 0.5f && m_boyTotal > m_otherTotal) chosen = m_boy;
        out->message.flags |= MemojiMessage::kScanComplete;
        out->selected = chosen;
        LE_LOGT(LustrinEngine::LE_LOG_INFO, kMemojiTag, "MemojiMatch scanned successfully : %s", "");
    } else if (n < length) {
        out->message.flags |= MemojiMessage::kScanning;
        out->message.percentage = float(n) / float(length) * 100.0f;
    }
    if (n != 0 && m_sinceRun != m_runInterval) {
        ++m_scanFrame;
        ++m_sinceRun;
        return NODE_STATUS_SUCCESS;
    }
    m_sinceRun = 0;
    ++m_scanFrame;
    runModule(context, *out);
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
