#include "effect/ZaskAlgorithm/Hand/ZaskHandAdapter.h"

#include <algorithm>
#include <cstring>

#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGBodyResultViews.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

const char* const kHandModels[] = {
    "handmodel/zv_hand_box_reg_v12.0.model", "handmodel/zv_hand_det_v11.0.model",
    "handmodel/zv_hand_gesture_v11.0.model", "handmodel/zv_hand_kp_v6.0.model",
    "handmodel/zv_hand_seg_v2.0.model",      "handmodel/zv_hand_kp3d_v2.0.model",
    "handmodel/zv_hand_lr_v3.0.model",       "handmodel/zv_hand_ring_v1.0.model",
};

constexpr uint64_t bit(int n) { return uint64_t{1} << n; }
constexpr uint64_t kKeyPoint3D = bit(52);
constexpr uint64_t kLeftRight = bit(53);
constexpr uint64_t kRing = bit(54);
constexpr uint64_t kSegment = bit(59);
constexpr uint64_t kDetect = bit(60);
constexpr uint64_t kKeyPoint = bit(61);
constexpr uint64_t kTwoHandKeyPoint = bit(62);
constexpr uint64_t kTwoHandMask = 0xC830000000000000ull;

bool detected(const std::vector<uint8_t>& flags, size_t i) {
    return i < flags.size() && flags[i] != 0;
}

}  // namespace

ZaskHandAdapter::ZaskHandAdapter() {
    m_type = Zask::HAND;
    m_resultType = Zask::RESULT_HAND;
    m_nodeName = DEFAUT_HAND_NODE_NAME;
}

int ZaskHandAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kHandModels;
    return static_cast<int>(sizeof(kHandModels) / sizeof(kHandModels[0]));
}

Zask::GraphNode* ZaskHandAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

bool ZaskHandAdapter::isSameParams(const VqeAlgorithmArrayExtParam& a, const VqeAlgorithmArrayExtParam& b) {
    const vqe_hand_detect_ext_param_st& x = a.handDetectExtParam;
    const vqe_hand_detect_ext_param_st& y = b.handDetectExtParam;
    return x.handLowPowerMode == y.handLowPowerMode && x.mode == y.mode && x.handDetectMaxNum == y.handDetectMaxNum &&
           x.handDetectFrequency == y.handDetectFrequency;
}

algorithm_internal_result_st* ZaskHandAdapter::makeOldResult() { return new algorithm_result_hand_st(); }

void ZaskHandAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("handNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const uint64_t F = context.processInfo.zaskRequirement.algorithmParam;
    const vqe_hand_detect_ext_param_st& E = context.processInfo.extParam.handDetectExtParam;

    int64_t mode = 3;
    if (F & kDetect) mode |= 0x4;
    if (F & (kKeyPoint | kTwoHandKeyPoint)) mode |= 0x8;
    if (F & kSegment) mode |= 0x10;
    if (F & kKeyPoint3D) mode |= 0x20;
    if (F & kLeftRight) mode |= 0x40;
    if (F & kRing) mode |= 0x80;
    graph->setNodeIntParam(node, "hand_detect_mode", mode);
    graph->setNodeFloatParam(node, "hand_naruto_gesture", 1.0f);
    graph->setNodeFloatParam(node, "hand_refresh_frame_interval", 1.0f);
    const float maxHands = (F & kRing) ? 1.0f : ((F & kTwoHandMask) ? 2.0f : 1.0f);
    graph->setNodeFloatParam(node, "hand_max_hand_num", maxHands);
    graph->setNodeFloatParam(node, "hand_detect_min_side", 192.0f);
    graph->setNodeFloatParam(node, "hand_cls_smooth_factor", 0.75f);
    graph->setNodeFloatParam(node, "hand_use_action_smooth", 1.0f);
    graph->setNodeFloatParam(node, "hand_algo_low_power_mode", static_cast<float>(E.handLowPowerMode));
    graph->setNodeFloatParam(node, "hand_algo_auto_mode", E.handLowPowerMode == 0 ? 1.0f : 0.0f);

    int64_t delay = (F & kRing) ? 3 : ((F & (kKeyPoint | kTwoHandKeyPoint)) ? 4 : 0);
    if (const VRC::CBundle* bundle = context.runtimeInfo.bundle) {
        const VRC::CBundle* require = bundle->GetBundle("requireparam");
        if (require && require->ContainsKey("hand_frame_count")) delay = require->GetInt("hand_frame_count");
    }
    graph->setNodeIntParam(node, "hand_delay_frame_count", delay);
}

bool ZaskHandAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit || blit->getWidth() == 0 || blit->getHeight() == 0) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_hand_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("handdetect", target);

    const float W = static_cast<float>(context.runtimeInfo.getWidth());
    const float H = static_cast<float>(context.runtimeInfo.getHeight());
    target->scale_x = W / static_cast<float>(blit->getWidth());
    target->scale_y = H / static_cast<float>(blit->getHeight());

    const int total = std::max(result.getHandCount(), 0);
    const int n = std::min(total, algorithm_result_hand_st::kMaxHands);
    target->hand_count = n;
    for (int i = 0; i < n; ++i) {
        const Zask::HandInfo* hand = LustrinEngine::recordOf(result.getHandInfo(i));
        if (!hand) continue;
        algorithm_result_hand_entry_st& entry = target->hands[i];
        HandInfo& info = entry.info;
        info.id = hand->ID;
        info.action = static_cast<int32_t>(hand->action);
        info.rot_angle = hand->rot_angle;
        info.score = hand->score;
        info.rot_angle_bothhand = hand->rot_angle_bothhand;
        info.seq_action = static_cast<int32_t>(hand->seq_action);
        info.rect.left = static_cast<int32_t>(hand->rect.x * W);
        info.rect.bottom = static_cast<int32_t>(H - hand->rect.y * H);
        info.rect.right = static_cast<int32_t>(hand->rect.width * W + static_cast<float>(info.rect.left));
        info.rect.top = static_cast<int32_t>(static_cast<float>(info.rect.bottom) - hand->rect.height * H);

        const size_t points = std::min<size_t>(22, hand->key_points_xy.size());
        for (size_t k = 0; k < points; ++k) {
            info.key_points[k].x = hand->key_points_xy[k].x * W;
            info.key_points[k].y = (1.0f - hand->key_points_xy[k].y) * H;
            info.key_points[k].is_detect = detected(hand->key_points_is_detect, k);
        }
        const size_t extension = std::min<size_t>(2, hand->key_points_extension_xy.size());
        for (size_t k = 0; k < extension; ++k) {
            info.key_points_extension[k].x = hand->key_points_extension_xy[k].x * W;
            info.key_points_extension[k].y = (1.0f - hand->key_points_extension_xy[k].y) * H;
            info.key_points_extension[k].is_detect = detected(hand->key_points_extension_is_detect, k);
        }
        algorithm_result_hand_3d_st& hand3d = target->hands_3d[i];
        const size_t points3d = std::min<size_t>(21, hand->key_points_3d.size());
        for (size_t k = 0; k < points3d; ++k) {
            hand3d.key_points_3d[k].x = hand->key_points_3d[k].x;
            hand3d.key_points_3d[k].y = hand->key_points_3d[k].y;
            hand3d.key_points_3d[k].z = hand->key_points_3d[k].z;
            hand3d.key_points_3d[k].is_detect = detected(hand->key_points_3d_is_detect, k);
        }
        hand3d.left_prob = hand->left_prob;
        hand3d.scale = hand->scale;

        // Only the bytes the node holds are read; a short segment leaves the rest zero.
        if (uint8_t* data = target->resizeSegment(i, hand->segment_width, hand->segment_height)) {
            const size_t bytes = static_cast<size_t>(hand->segment_width) * static_cast<size_t>(hand->segment_height);
            const size_t held = std::min(bytes, hand->segment_data.size());
            if (held > 0) std::memcpy(data, hand->segment_data.data(), held);
            std::memset(data + held, 0, bytes - held);
        }
        // The record's ring matrix is the node's raw 3 x 4 pose, row by row.
        target->rings[i].ring_render_mode = hand->render_mode;
        std::copy(hand->ring_pose_raw, hand->ring_pose_raw + 12, target->rings[i].ring_trans);
    }

    const Zask::HandMaskInfo* mask = total > 0 ? LustrinEngine::recordOf(result.getHandMaskInfo()) : nullptr;
    if (mask) {
        target->mask_width = mask->mask_width;
        target->mask_height = mask->mask_height;
        if (mask->mask_width > 0 && mask->mask_height > 0) {
            const size_t bytes = static_cast<size_t>(mask->mask_width) * static_cast<size_t>(mask->mask_height);
            target->mask.assign(bytes, 0);
            std::copy(mask->handMask.begin(),
                      mask->handMask.begin() + static_cast<long>(std::min(bytes, mask->handMask.size())),
                      target->mask.begin());
        }
    }

    postNotification(context, VQS::NtfEvent<algorithm_result_hand_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskHandAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::HAND,
                                                            [] { return std::make_shared<ZaskHandAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
