#include "algorithm_graph/Algorithm/Joints/AlgorithmJoints.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Joints/JointsBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/JointsApi.h"

namespace Zask {

namespace {

using vision::JointsApi;
using vision::kVisionNoModule;

const std::string kDefaultModel = "jointmodel/zv_joints_v5.0.model";
constexpr int32_t kSlots = 8;
constexpr int32_t kDelay = 2;

}  // namespace

AlgorithmJointsBase::AlgorithmJointsBase(ZaskApplication* application, bool slotted)
    : ZaskAlgorithm(application), m_slotted(slotted) {
    m_type = slotted ? JOINTS2 : JOINTS1;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = slotted ? RESULT_JOINTS2 : RESULT_JOINTS1;
}

int32_t AlgorithmJointsBase::_doLoadModel(ZaskAlgorithmModel& model) {
    const int32_t code =
        vision::callModule(&JointsApi::ZVJointsInitFromBuf, kVisionNoModule, m_handle, model.data, model.size);
    return code == 0 ? 0 : -1000;
}

uint32_t AlgorithmJointsBase::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created =
        m_slotted ? vision::callModule(&JointsApi::ZVJointsCreateFestival, kVisionNoModule, &m_handle)
                  : vision::callModule(&JointsApi::ZVJointsCreate, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                m_slotted ? "joints2 CarLandmarks_CreateHandle fail ret = %d"
                          : "joints1 CarLandmarks_CreateHandle fail ret = %d",
                created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    const std::string key = m_slotted ? "joints2_model_key" : "joints1_model_key";
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, key, kDefaultModel), 0);
    const int32_t loaded = loadAlgorithmModel(model);
    if (loaded != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                m_slotted ? "joints2 loadAlgorithmModel fail ret = %d" : "joints1 loadAlgorithmModel fail ret = %d",
                loaded);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmJointsBase::_doDestroy() {
    if (m_handle) vision::callModule(&JointsApi::ZVJointsFree, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmJointsBase::_doApply(ZaskAlgorithmNodeContext&) { return NODE_STATUS_SUCCESS; }

uint32_t AlgorithmJointsBase::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return NODE_STATUS_NO_MODULE;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t width = args.image_width;
    const int32_t height = args.image_height;

    const vision::ZVJoint* joints = nullptr;
    int32_t count = 0;
    const int32_t code = vision::callModule(&JointsApi::ZVJointsDelayedPredict, kVisionNoModule, m_handle, args.image,
                                            args.pixel_fmt, width, height, args.image_stride, args.orient, kDelay,
                                            &joints, &count);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "ZVJointsDelayedPredict error %d !!!",
                code);
    }
    count = std::max(count, 0);

    if (!m_slotted) {
        auto* buffer =
            dynamic_cast<Joints1Buffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
        if (!buffer) return NODE_STATUS_INPUT_MISSING;
        if (!buffer->joints) buffer->joints = LustrinEngine::SharePtr<JointInfo>(new JointInfo());
        JointInfo& info = *buffer->joints;
        // A count without joints is nothing to read.
        if (!joints) count = 0;
        info.key_points_xy.resize(size_t(count));
        info.key_points_r.resize(size_t(count));
        info.key_points_type.resize(size_t(count));
        const int32_t side = std::min(width, height);
        for (int32_t k = 0; k < count; ++k) {
            info.key_points_xy[size_t(k)] = {float(joints[k].x), float(joints[k].y)};
            info.key_points_r[size_t(k)] = side > 0 ? float(joints[k].r) / float(side) : 0.0f;
            info.key_points_type[size_t(k)] = static_cast<uint32_t>(joints[k].type);
        }
        return NODE_STATUS_SUCCESS;
    }

    auto* buffer =
        dynamic_cast<Joints2Buffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (!buffer->joints) buffer->joints = LustrinEngine::SharePtr<JointV2Info>(new JointV2Info());
    JointV2Info& info = *buffer->joints;
    bool seen[kSlots] = {};
    info.key_points_detected.resize(kSlots);
    info.key_points_xy.resize(kSlots);
    for (int32_t k = 0; k < count; ++k) {
        if (!joints) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "joints is null");
            continue;
        }
        const int32_t slot = joints[k].type;
        if (slot < 0 || slot >= kSlots) continue;
        info.key_points_detected[size_t(slot)] = 1;
        info.key_points_xy[size_t(slot)] = {width > 0 ? float(joints[k].x) / float(width) : 0.0f,
                                            height > 0 ? 1.0f - float(joints[k].y) / float(height) : 0.0f};
        seen[slot] = true;
        info.number = 1;
    }
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (seen[slot]) continue;
        info.key_points_detected[size_t(slot)] = 0;
        info.key_points_xy[size_t(slot)] = {0.0f, 0.0f};
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
