#include "effect/algorithm/HandDetect/HandDetectTask.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmSmoother.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "vision/api/ModuleRegistry.h"

namespace VQE {

using vision::HandApi;

HandDetectTask::~HandDetectTask() { freeRingMemory(); }

void HandDetectTask::setHandler(void* handle) {
    if (handle != m_handle) freeRingMemory();
    m_handle = handle;
}

void HandDetectTask::freeRingMemory() {
    if (m_ringMemory && m_handle) {
        vision::callModule(&HandApi::HS_FreeResultForRingMemory, vision::kVisionNoModule, m_handle, m_ringMemory);
    }
    m_ringMemory = nullptr;
    m_ringWidth = 0;
    m_ringHeight = 0;
}

void HandDetectTask::smoothBoundingBox(AIRect& box) {
    if (!m_smoother || m_smoother->getSmoothCnt() < 4) return;
    const std::vector<float>& out = m_smoother->smooth(
        {float(box.left), float(box.top), float(box.right), float(box.bottom)});
    box = {int32_t(out[0]), int32_t(out[1]), int32_t(out[2]), int32_t(out[3])};
}

void HandDetectTask::doExecute() {
    auto* record = dynamic_cast<algorithm_result_hand_st*>(result());
    if (!m_handle) {
        VQE_LOG(4, "HandDetectTask: Error!! No Detector!!!!!");
        return;
    }
    if (!record) {
        VQE_LOG(4, "HandDetectTask: Error!!! No result container !!!!!");
        return;
    }
    const bool ring = (m_detectMode & vision::HAND_MODEL_RING) != 0;
    if (ring) {
        if (m_ringMemory && (m_ringWidth != m_width || m_ringHeight != m_height)) freeRingMemory();
        if (!m_ringMemory) {
            if (m_width > 0 && m_height > 0) {
                m_ringMemory = vision::callModule(&HandApi::HS_MallocResultForRingMemory,
                                                  static_cast<vision::HSRingResult*>(nullptr), m_handle, m_height,
                                                  m_width);
                if (m_ringMemory) {
                    m_ringWidth = m_width;
                    m_ringHeight = m_height;
                }
            } else {
                VQE_LOG(6, "m_imageHeight m_imageWidth invalid");
            }
        }
    }

    m_hands = vision::HSHandResult{};
    const int32_t predicted =
        vision::callModule(&HandApi::HS_DoPredict, vision::kVisionNoModule, m_handle,
                           static_cast<const void*>(m_data), m_pixelFormat == 1 ? 1 : 0, m_width, m_height,
                           m_width * 4, m_rotation, m_detectMode, &m_hands, m_delayFrameCount);
    // A failed run leaves the last frame's record and posts nothing: its hands
    // would be whatever the module left in the cleared result.
    if (predicted != 0) {
        VQE_LOG(6, "HandDetectTask: HS_DoPredict failed: %d", predicted);
        return;
    }
    m_extra = vision::HSHandExtraResult{};
    vision::callModule(&HandApi::HS_GetHandResultExtra, vision::kVisionNoModule, m_handle, &m_extra);
    const int32_t ringCode = ring && m_ringMemory ? vision::callModule(&HandApi::HS_GetHandResultForRing,
                                                                        vision::kVisionNoModule, m_handle,
                                                                        m_ringMemory)
                                                  : -101;

    for (int i = 0; i < algorithm_result_hand_st::kMaxHands; ++i) {
        record->resizeSegment(i, 0, 0);
        record->hands[i] = algorithm_result_hand_entry_st();
        record->hands_3d[i] = algorithm_result_hand_3d_st();
        record->rings[i] = algorithm_result_hand_ring_st();
    }
    // No ring result this frame means no ring pose or mask, not last frame's.
    record->mask.clear();
    record->mask_height = 0;
    record->mask_width = 0;
    const int32_t count = std::max(0, std::min(m_hands.hand_count, vision::HS_MAX_HAND_NUM));
    record->hand_count = count;
    if (count == 0 && m_smoother) m_smoother->reset();
    for (int32_t i = 0; i < count; ++i) {
        const vision::HSHandInfo& in = m_hands.p_hands[i];
        HandInfo& out = record->hands[i].info;
        out.id = in.id;
        out.action = static_cast<int32_t>(in.action);
        out.rot_angle = in.rot_angle;
        out.score = in.score;
        out.rot_angle_bothhand = in.rot_angle_bothhand;
        out.seq_action = static_cast<int32_t>(in.seq_action);
        out.rect.left = static_cast<int32_t>(static_cast<float>(in.rect.left) * m_xScale);
        out.rect.top = static_cast<int32_t>(static_cast<float>(in.rect.top) * m_yScale);
        out.rect.right = static_cast<int32_t>(static_cast<float>(in.rect.right) * m_xScale);
        out.rect.bottom = static_cast<int32_t>(static_cast<float>(in.rect.bottom) * m_yScale);
        for (int k = 0; k < vision::HS_KEY_POINT_NUM; ++k) {
            out.key_points[k] = {in.key_points[k].x * m_xScale, in.key_points[k].y * m_yScale,
                                 in.key_points[k].is_detect != 0};
        }
        for (int k = 0; k < vision::HS_EXTENSION_POINT_NUM; ++k) {
            out.key_points_extension[k] = {in.key_points_extension[k].x * m_xScale,
                                           in.key_points_extension[k].y * m_yScale,
                                           in.key_points_extension[k].is_detect != 0};
        }
        const bool segment = (m_detectMode & vision::HAND_MODEL_SEGMENT) != 0 && in.segment_data &&
                             in.segment_width > 0 && in.segment_height > 0;
        if (segment) {
            if (uint8_t* copy = record->resizeSegment(i, in.segment_width, in.segment_height)) {
                std::memcpy(copy, in.segment_data, static_cast<size_t>(in.segment_width) * in.segment_height);
            }
        }
    }
    record->scale_x = m_xScale;
    record->scale_y = m_yScale;
    const int32_t extraCount = std::max(0, std::min(m_extra.hand_count, vision::HS_MAX_HAND_NUM));
    for (int32_t j = 0; j < extraCount; ++j) {
        const vision::HSHandExtraInfo& in = m_extra.hands[j];
        algorithm_result_hand_3d_st& out = record->hands_3d[j];
        for (int k = 0; k < vision::HS_KEY_POINT_3D_NUM; ++k) {
            out.key_points_3d[k] = {in.key_points_3d[k].x, in.key_points_3d[k].y, in.key_points_3d[k].z,
                                    in.key_points_3d[k].is_detect != 0};
        }
        out.left_prob = in.left_prob;
        out.scale = in.hand_scale;
    }
    if (ringCode == 0 && m_ringMemory) {
        // The module reports one ring per tracked hand.
        if (count >= 1) {
            record->rings[0].ring_render_mode = m_ringMemory->rings[0].ring_render_mode;
            std::copy(m_ringMemory->rings[0].ring_rt_trans, m_ringMemory->rings[0].ring_rt_trans + 12,
                      record->rings[0].ring_trans);
        }
        record->mask_height = m_ringMemory->mask_height;
        record->mask_width = m_ringMemory->mask_width;
        const bool hasMask = m_ringMemory->ring_count >= 1 && m_ringMemory->mask;
        if (hasMask && record->mask_height >= 1 && record->mask_width >= 1) {
            record->mask.assign(m_ringMemory->mask,
                                m_ringMemory->mask + static_cast<size_t>(record->mask_height) * record->mask_width);
        }
    }
    const VQS::NtfEvent<algorithm_result_hand_st> event(*record, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&event);
}

}  // namespace VQE
