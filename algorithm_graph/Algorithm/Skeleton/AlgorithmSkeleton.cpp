#include "algorithm_graph/Algorithm/Skeleton/AlgorithmSkeleton.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/SkeletonApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::SkeletonApi;

const std::string kModelKey = "skeleton_model_key";
const std::string kMaxCount = "skeleton_body_max_count";
const std::string kForce = "skeleton_force_detect";
const std::string kImageMode = "skeleton_image_mode";
const std::string kExtract = "skeleton_extract_backbone_feature";
const std::string kDefaultModel = "skeleton_model/zv_skeleton_v7.0.model";

constexpr int32_t kMaxPeople = 5;
constexpr int32_t kStillIterations = 3;

}  // namespace

AlgorithmSkeleton::AlgorithmSkeleton(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = SKELETON;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_SKELETON;
    m_intParams[kMaxCount] = 1;
}

int32_t AlgorithmSkeleton::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&SkeletonApi::SK_InitModelFromBuf, kVisionNoModule, m_handle, model.data, model.size);
}

uint32_t AlgorithmSkeleton::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&SkeletonApi::SK_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "SK_CreateHandle failed.");
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelKey, kDefaultModel), 0);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    // The model just loaded is the one the key names: not a change to act on.
    m_dirty[kModelKey] = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSkeleton::_doDestroy() {
    if (m_handle) vision::callModule(&SkeletonApi::SK_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSkeleton::_doApply(ZaskAlgorithmNodeContext&) {
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return NODE_STATUS_NO_MODULE;
    }
    if (isParamDirty(kModelKey)) {
        _doDestroy();
        _doInit();
        m_dirty[kModelKey] = false;
    }
    if (isParamDirty(kMaxCount)) {
        const int64_t count = intParamOr(m_intParams, kMaxCount, 1);
        vision::callModule(&SkeletonApi::SK_SetTargetNum, kVisionNoModule, m_handle,
                           static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(count, INT32_MAX), 1)));
    }
    m_forceDetect = intParamOr(m_intParams, kForce, 0) != 0;
    m_imageMode = intParamOr(m_intParams, kImageMode, 0) != 0;
    if (isParamDirty(kExtract)) {
        m_extractBackbone = intParamOr(m_intParams, kExtract, 0) != 0;
        vision::callModule(&SkeletonApi::SK_SetParamF, kVisionNoModule, m_handle, vision::SK_PARAM_EXTRACT_BACKBONE,
                           1.0f);
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSkeleton::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return NODE_STATUS_NO_MODULE;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto entry = context.inputBuffers.find(INPUT_0);
    if (entry == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("zaskBuffer != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* image = dynamic_cast<ZaskImage*>(entry->second.get());
    if (!image) {
        ZASK_ASSERT_LINE("input");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!image->getData()) {
        ZASK_ASSERT_LINE("input->getData()");
        return NODE_STATUS_INPUT_MISSING;
    }
    vision::callModule(&SkeletonApi::SK_SetParamF, kVisionNoModule, m_handle, vision::SK_PARAM_FORCE_DETECT,
                       m_forceDetect && !m_bodyInLastFrame ? 1.0f : 0.0f);

    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());
    const int32_t stride = static_cast<int32_t>(image->getBytesPerRow());
    const int32_t rotation = static_cast<int32_t>(image->getRotateMode());
    const int32_t format = static_cast<int32_t>(image->getPixelFormat());
    int32_t srcWidth = 0;
    int32_t srcHeight = 0;
    if (auto* blit = dynamic_cast<ZaskBlitImage*>(image)) {
        if (const ZaskBaseImage* source = blit->getSrcImage()) {
            srcWidth = static_cast<int32_t>(source->getWidth());
            srcHeight = static_cast<int32_t>(source->getHeight());
        }
    }
    if (format != 0 && format != 1) {
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }

    vision::SkeletonOutput output{};
    const int32_t code =
        m_imageMode ? vision::callModule(&SkeletonApi::SK_DoSkeletonEstimationInImage, kVisionNoModule, m_handle,
                                         image->getData(), format, width, height, stride, rotation, &output,
                                         kStillIterations)
                    : vision::callModule(&SkeletonApi::SK_DoSkeletonTracking, kVisionNoModule, m_handle,
                                         image->getData(), format, width, height, stride, rotation, &output);
    if (code != 0) {
        // The buffer keeps the previous frame; the failure is not a success.
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, "#Skeleton#", "SK_DoSkeletonTracking error %d!!!", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    // Each person's list holds the 18 body points first; the hand-and-foot
    // set adds more after them, so the lists are stepped by their own length.
    const bool listed = output.points && output.boxes && output.ids &&
                        output.points_per_person >= vision::SK_KEY_POINT_NUM;
    if (output.count > 0 && !listed) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, "#Skeleton#", "skeleton lists missing or %d points per person",
                output.points_per_person);
    }
    const int32_t reported = listed ? std::max(output.count, 0) : 0;
    m_bodyInLastFrame = reported > 0;
    const int32_t count = std::min(reported, kMaxPeople);

    auto* buffer =
        dynamic_cast<SkeletonBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("skeletonBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    buffer->valid = true;
    buffer->srcWidth = srcWidth;
    buffer->srcHeight = srcHeight;
    resizeRecords(buffer->skeletons, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        SkeletonInfo& to = *buffer->skeletons[size_t(i)];
        const vision::SkeletonBox& box = output.boxes[i];
        to.ID = output.ids[i];
        to.orientation = rotation * 90;
        to.rect = AlgorithmUtil::toNormalizedRect({box.left, box.top, box.right, box.bottom}, width, height);
        to.key_points_xy.resize(vision::SK_KEY_POINT_NUM);
        to.key_points_detected.resize(vision::SK_KEY_POINT_NUM);
        to.key_points_score.resize(vision::SK_KEY_POINT_NUM);
        const vision::SkeletonKeyPoint* points = output.points + size_t(i) * size_t(output.points_per_person);
        for (int32_t j = 0; j < vision::SK_KEY_POINT_NUM; ++j) {
            const float x = width > 0 ? points[j].x / float(width) : 0.0f;
            const float y = height > 0 ? (float(height) - points[j].y) / float(height) : 0.0f;
            to.key_points_xy[size_t(j)] = {x, y};
            to.key_points_detected[size_t(j)] = static_cast<uint8_t>(points[j].detected);
            to.key_points_score[size_t(j)] = points[j].score;
        }
    }

    if (m_extractBackbone) {
        // The module writes every person it reported; only the published
        // ones reach the buffer.
        m_featureScratch.resize(size_t(reported) * vision::SK_BACKBONE_FLOATS_PER_PERSON);
        m_heatmapScratch.resize(size_t(reported) * vision::SK_HEATMAP_FLOATS_PER_PERSON);
        int32_t scratch = 0;
        const int32_t extracted = vision::callModule(
            &SkeletonApi::SK_GetBackboneFeatandHeatmap, kVisionNoModule, m_handle, m_featureScratch.data(),
            m_heatmapScratch.data(), &scratch, &buffer->backboneFeatureInfo, &buffer->heatmapInfo);
        if (extracted != 0) {
            buffer->featureValid = false;
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Get backbone feature error!");
        } else {
            buffer->featureValid = true;
            buffer->backboneFeature.assign(
                m_featureScratch.begin(),
                m_featureScratch.begin() + ptrdiff_t(count) * vision::SK_BACKBONE_FLOATS_PER_PERSON);
            buffer->heatmap.assign(m_heatmapScratch.begin(),
                                   m_heatmapScratch.begin() + ptrdiff_t(count) * vision::SK_HEATMAP_FLOATS_PER_PERSON);
        }
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
