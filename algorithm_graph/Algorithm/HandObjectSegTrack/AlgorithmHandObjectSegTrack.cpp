#include "algorithm_graph/Algorithm/HandObjectSegTrack/AlgorithmHandObjectSegTrack.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/HandObjectSegTrack/HandObjectSegTrackBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/HandObjectSegTrackApi.h"

namespace Zask {

namespace {

using vision::HandObjectSegTrackApi;
using vision::kVisionNoModule;

const std::string kModelName = "hand_object_seg_track_model_name";
const std::string kDefaultModel = "hand_object_segtrack_model/hand_object_segtrack";
const std::string kMatchDist = "hand_object_seg_track_match_dist_thresh";
const std::string kStoreFrames = "hand_object_seg_track_store_frame_thresh";
const std::string kLostFrames = "hand_object_seg_track_lost_frame_thresh";
const std::string kObjectSize = "hand_object_seg_track_object_size_thresh";
const std::string kHandSize = "hand_object_seg_track_hand_size_thresh";
const std::string kOpticalFlow = "hand_object_seg_track_use_optical_flow";
const std::string kSegStep = "hand_object_seg_track_seg_step";
const std::string kLabelPropStep = "hand_object_seg_track_label_prop_step";
const std::string kPropDecay = "hand_object_seg_track_prop_decay_rate";
const std::string kPropWeight = "hand_object_seg_track_prop_weight";

constexpr int32_t kThreeChannelFormat = 3;

}  // namespace

AlgorithmHandObjectSegTrack::AlgorithmHandObjectSegTrack(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = HAND_OBJECT_SEG_TRACK;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_HAND_OBJECT_SEG_TRACK;
    doFixParams(nullptr);
}

uint32_t AlgorithmHandObjectSegTrack::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kMatchDist, 200.0f);
    setParamIfNoOverride(overrides, kStoreFrames, int64_t(20));
    setParamIfNoOverride(overrides, kLostFrames, int64_t(10));
    setParamIfNoOverride(overrides, kObjectSize, 2500.0f);
    setParamIfNoOverride(overrides, kHandSize, 4000.0f);
    setParamIfNoOverride(overrides, kOpticalFlow, int64_t(0));
    setParamIfNoOverride(overrides, kSegStep, int64_t(2));
    setParamIfNoOverride(overrides, kLabelPropStep, int64_t(1));
    setParamIfNoOverride(overrides, kPropDecay, 0.5f);
    setParamIfNoOverride(overrides, kPropWeight, 0.3f);
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmHandObjectSegTrack::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&HandObjectSegTrackApi::Dorvo_HandObjectSegTrack_init, kVisionNoModule, m_handle,
                              nullptr, model.data, model.size);
}

uint32_t AlgorithmHandObjectSegTrack::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created =
        vision::callModule(&HandObjectSegTrackApi::Dorvo_HandObjectSegTrack_createHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "invalid handle creation, error code %d",
                created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelName, kDefaultModel));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    m_dirty[kModelName] = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHandObjectSegTrack::_doDestroy() {
    if (m_handle) {
        vision::callModule(&HandObjectSegTrackApi::Dorvo_HandObjectSegTrack_releaseHandle, kVisionNoModule, m_handle);
    }
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHandObjectSegTrack::_doApply(ZaskAlgorithmNodeContext&) {
    bool changed = false;
    for (const std::string* key : {&kModelName, &kMatchDist, &kStoreFrames, &kLostFrames, &kObjectSize, &kHandSize,
                                   &kOpticalFlow, &kSegStep, &kLabelPropStep, &kPropDecay, &kPropWeight}) {
        // Every key is asked so that none stays unseen.
        changed = isParamDirty(*key) || changed;
    }
    if (!changed) return NODE_STATUS_SUCCESS;
    LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "params changed");
    vision::Dorvo_HandObjectSegTrack_Params params{};
    vision::callModule(&HandObjectSegTrackApi::Dorvo_HandObjectSegTrack_getDefaultParams, kVisionNoModule, m_handle,
                       &params);
    params.match_dist_thresh = floatParamOr(m_floatParams, kMatchDist, 200.0f);
    params.store_frame_thresh = static_cast<int32_t>(intParamOr(m_intParams, kStoreFrames, 20));
    params.lost_frame_thresh = static_cast<int32_t>(intParamOr(m_intParams, kLostFrames, 10));
    params.object_size_thresh = floatParamOr(m_floatParams, kObjectSize, 2500.0f);
    params.hand_size_thresh = floatParamOr(m_floatParams, kHandSize, 4000.0f);
    params.use_optical_flow = intParamOr(m_intParams, kOpticalFlow, 0) != 0;
    params.seg_step = static_cast<int32_t>(intParamOr(m_intParams, kSegStep, 2));
    params.label_prop_step = static_cast<int32_t>(intParamOr(m_intParams, kLabelPropStep, 1));
    params.prop_decay_rate = floatParamOr(m_floatParams, kPropDecay, 0.5f);
    params.prop_weight = floatParamOr(m_floatParams, kPropWeight, 0.3f);
    _doDestroy();
    _doInit();
    vision::callModule(&HandObjectSegTrackApi::Dorvo_HandObjectSegTrack_setParams, kVisionNoModule, m_handle,
                       &params);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHandObjectSegTrack::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImage(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"},
        image);
    if (status != NODE_STATUS_SUCCESS) return status;
    if (image->getPixelFormat() != 0) {
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }
    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());
    const cv::Mat rgba(height, width, CV_8UC4, const_cast<void*>(image->getData()),
                       static_cast<size_t>(image->getBytesPerRow()));
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    vision::Dorvo_HandObjectSegTrack_Input input{
        {rgb.data, rgb.cols, rgb.rows, rgb.channels(), static_cast<int64_t>(rgb.step[0]), 0}, kThreeChannelFormat};
    vision::Dorvo_HandObjectSegTrack_Result found{};
    const int32_t code = vision::callModule(&HandObjectSegTrackApi::Dorvo_HandObjectSegTrack_process,
                                            kVisionNoModule, m_handle, &input, &found);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "Dorvo_HandObjectSegTrack_process failed, return code %d", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    auto* output = dynamic_cast<HandObjectSegTrackBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!output) {
        ZASK_ASSERT_LINE("output != nullptr");
        return NODE_STATUS_MODULE_FAILED;
    }
    if (!output->seg) output->seg = LustrinEngine::SharePtr<HandObjectSegInfo>(new HandObjectSegInfo());
    HandObjectSegInfo& seg = *output->seg;
    // A mask the module did not give, or gave with a size it cannot mean, is
    // published empty.
    const bool hasMask = found.mask && found.mask_width > 0 && found.mask_height > 0 && found.mask_channels > 0;
    seg.mask_width = hasMask ? found.mask_width : 0;
    seg.mask_height = hasMask ? found.mask_height : 0;
    const size_t bytes = hasMask ? size_t(found.mask_width) * size_t(found.mask_height) * size_t(found.mask_channels)
                                 : 0;
    seg.mask.assign(found.mask, found.mask + bytes);

    output->objects.clear();
    const int32_t count = std::min(found.object_count, vision::kHandObjectMaxObjects);
    if (count >= 1) {
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
                "Dorvo_HandObjectSegTrack_process smoothed found %d objects", count);
        output->objects.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            auto object = LustrinEngine::SharePtr<ObjectTrackInfo>(new ObjectTrackInfo());
            const float* box = found.objects[i];
            object->centerX = box[0] / float(width);
            object->centerY = box[1] / float(height);
            object->width = box[2] / float(width);
            object->height = box[3] / float(height);
            object->rotateAngle = box[4];
            LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
                    "Dorvo_HandObjectSegTrack_process smoothed object box = [%f %f %f %f]", object->centerX,
                    object->centerY, object->width, object->height);
            output->objects[size_t(i)] = object;
        }
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
