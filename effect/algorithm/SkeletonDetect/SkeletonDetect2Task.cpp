#include "effect/algorithm/SkeletonDetect/SkeletonDetect2Task.h"

#include <algorithm>
#include <chrono>

#include "effect/effect_framework/algorithm/AlgorithmResultActionDetect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "vision/api/ModuleRegistry.h"
#include "vision/api/SkeletonApi.h"

namespace VQE {

using vision::ActionDetectApi;
using vision::SkeletonApi;

void SkeletonDetect2Task::setMaxBodyCount(int count) {
    if (!m_handle) {
        VQE_LOG(4, "SkeletonDetect2Task: Error!!! No detector !!!!!");
        return;
    }
    if (count == m_maxBodyCount) return;
    m_maxBodyCount = count;
    m_maxBodyCountChanged = true;
}

void SkeletonDetect2Task::doExecute() {
    auto* record = dynamic_cast<algorithm_result_skeleton_st*>(result());
    if (!m_handle) {
        VQE_LOG(4, "SkeletonDetect2Task: Error!!! No detector !!!!!");
        return;
    }
    if (!record) {
        VQE_LOG(4, "SkeletonDetect2Task: Error!!! No result container !!!!!");
        return;
    }
    VQE_LOG(3, "SkeletonDetect2Task::doExecute imageWidth = %d, imageHeight = %d ", m_width, m_height);
    if (m_maxBodyCountChanged) {
        const int32_t code = vision::callModule(&SkeletonApi::SK_SetTargetNum, vision::kVisionNoModule, m_handle,
                                                m_maxBodyCount);
        if (code != 0) {
            VQE_LOG(6, "SkeletonDetect2Task::SK_SetTargetNum: ERR: %d Count: %d", code, m_maxBodyCount);
        }
        m_maxBodyCountChanged = false;
    }
    // A forced fresh detection only while nobody is tracked.
    vision::callModule(&SkeletonApi::SK_SetParamF, vision::kVisionNoModule, m_handle, vision::SK_PARAM_FORCE_DETECT,
                       m_forceDetect && !m_hadBody ? 1.0f : 0.0f);
    if (!m_data) return;

    vision::SkeletonOutput output{};
    const int32_t format = m_pixelFormat == 1 ? 1 : 0;
    if (m_imageMode) {
        vision::callModule(&SkeletonApi::SK_DoSkeletonEstimationInImage, vision::kVisionNoModule, m_handle,
                           static_cast<const void*>(m_data), format, m_width, m_height, m_width * 4, m_rotation,
                           &output, kImageIterations);
    } else {
        vision::callModule(&SkeletonApi::SK_DoSkeletonTracking, vision::kVisionNoModule, m_handle,
                           static_cast<const void*>(m_data), format, m_width, m_height, m_width * 4, m_rotation,
                           &output);
    }
    // People whose lists the module did not give are not people.  Each list
    // holds the 18 body points first; the hand-and-foot set adds more after
    // them, so the lists are stepped by their own length.
    const bool listed = output.points && output.boxes && output.ids &&
                        output.points_per_person >= vision::SK_KEY_POINT_NUM;
    const int32_t n = listed ? std::max(output.count, 0) : 0;
    record->orientation = m_rotation;
    record->width = m_xScale * static_cast<float>(m_width);
    record->height = m_yScale * static_cast<float>(m_height);
    m_hadBody = n > 0;
    record->body_count = std::min(n, static_cast<int32_t>(algorithm_result_skeleton_st::kMaxBodies));
    record->scale_x = m_xScale;
    record->scale_y = m_yScale;
    for (int32_t i = 0; i < algorithm_result_skeleton_st::kMaxBodies; ++i) {
        SkeletonBody& body = record->bodies[i];
        if (i >= record->body_count) {
            // Scores too: an empty entry keeps nothing of an earlier frame.
            body = SkeletonBody();
            continue;
        }
        const vision::SkeletonBox& box = output.boxes[i];
        body.rect.left = static_cast<float>(box.left) * m_xScale;
        body.rect.right = static_cast<float>(box.right) * m_xScale;
        body.rect.top = static_cast<float>(box.top) * m_yScale;
        body.rect.bottom = static_cast<float>(box.bottom) * m_yScale;
        body.id = output.ids[i];
        for (int k = 0; k < SkeletonBody::kKeyPoints; ++k) {
            const vision::SkeletonKeyPoint& in = output.points[size_t(i) * size_t(output.points_per_person) + size_t(k)];
            body.key_points[k].x = in.x * m_xScale;
            body.key_points[k].y = in.y * m_yScale;
            body.key_points[k].is_detect = in.detected != 0;
            body.key_points[k].score = in.score;
        }
    }
    const VQS::NtfEvent<algorithm_result_skeleton_st> event(*record, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&event);

    for (int32_t j = 0; j < record->body_count; ++j) {
        m_staticResult = 0;
        m_sequenceResult = 0;
        if (m_staticEnabled || m_sequenceEnabled) {
            executeActionDetect(record->bodies[j].key_points, SkeletonBody::kKeyPoints, 0, j, record->bodies[j].id);
        } else {
            algorithm_result_action_detect_st action;
            action.index = j;
            action.ID = -1;
            const VQS::NtfEvent<algorithm_result_action_detect_st> none(action, VQS::EVENT_QUEUE_LAYER_3);
            outsideNtfEvent(&none);
        }
    }
}

void SkeletonDetect2Task::executeActionDetect(const SkeletonKeyPoint* points, int count, int, int index, int id) {
    if ((m_staticEnabled && !m_staticHandle) || (m_sequenceEnabled && !m_sequenceHandle)) {
        VQE_LOG(3, "ActionDetectTask: Error!!! No detector !!!");
        return;
    }
    m_actionInput = vision::ActionDetectInput{};
    const int n = std::max(0, std::min(count, static_cast<int>(vision::AD_KEY_POINT_NUM)));
    for (int k = 0; k < n; ++k) {
        m_actionInput.points[k] = {points[k].x, points[k].y, static_cast<uint8_t>(points[k].is_detect ? 1 : 0)};
    }
    const auto start = std::chrono::system_clock::now();
    int32_t staticCode = 0;
    int32_t sequenceCode = 0;
    if (m_staticEnabled) {
        m_actionInput.kind = vision::AD_KIND_STATIC;
        staticCode = vision::callModule(&ActionDetectApi::AD_DoActionDetection, vision::kVisionNoModule,
                                        m_staticHandle, &m_actionInput, &m_staticResult);
    }
    if (m_sequenceEnabled) {
        m_actionInput.kind = vision::AD_KIND_SEQUENCE;
        sequenceCode = vision::callModule(&ActionDetectApi::AD_DoActionDetection, vision::kVisionNoModule,
                                          m_sequenceHandle, &m_actionInput, &m_sequenceResult);
    }
    const long long cost =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - start).count();
    VQE_LOG(3, "ActionDetectTask::AD_DoActionDetection static result: %lld, sequence result: %lld,  cost %lld ms",
            static_cast<long long>(m_staticResult), static_cast<long long>(m_sequenceResult), cost);
    if (staticCode != 0 || sequenceCode != 0) return;
    algorithm_result_action_detect_st action;
    action.index = index;
    action.ID = id;
    action.staticResult = static_cast<uint64_t>(m_staticResult);
    action.sequenceResult = static_cast<uint64_t>(m_sequenceResult);
    const VQS::NtfEvent<algorithm_result_action_detect_st> event(action, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&event);
}

}  // namespace VQE
