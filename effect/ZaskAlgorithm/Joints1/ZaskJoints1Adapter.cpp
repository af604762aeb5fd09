#include "effect/ZaskAlgorithm/Joints1/ZaskJoints1Adapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Joints/JointsBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGBodyResultViews.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultJoint.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
const char* const kJointModels[] = {"jointmodel/zv_joints_v5.0.model"};
constexpr const char* kJoints1NodeName = "joints1_0";
}  // namespace

ZaskJoints1Adapter::ZaskJoints1Adapter() {
    m_type = Zask::JOINTS1;
    m_resultType = Zask::RESULT_JOINTS1;
    m_nodeName = kJoints1NodeName;
}

int ZaskJoints1Adapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kJointModels;
    return 1;
}

Zask::GraphNode* ZaskJoints1Adapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "joints1Node");
}

algorithm_internal_result_st* ZaskJoints1Adapter::makeOldResult() { return new algorithm_result_joint_st(); }

bool ZaskJoints1Adapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("amgres");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_joint_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("joints1Result");
        return false;
    }
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit || blit->getWidth() == 0 || blit->getHeight() == 0) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("joint", target);

    if (const Zask::JointInfo* info = LustrinEngine::recordOf(result.getJointInfo())) {
        const float W = static_cast<float>(context.runtimeInfo.getWidth());
        const float H = static_cast<float>(context.runtimeInfo.getHeight());
        const float side = std::min(W, H);
        // The node reports joints in pixels of the blit image it ran on; the
        // record is in pixels of the frame, so scale by frame over blit size.
        const float sx = W / static_cast<float>(blit->getWidth());
        const float sy = H / static_cast<float>(blit->getHeight());
        // The node sizes its three joint arrays to the joint count it found
        // (it leaves jointNum unwritten), so the count is what all three hold,
        // bounded by the record's slots.
        const size_t held =
            std::min({info->key_points_xy.size(), info->key_points_r.size(), info->key_points_type.size()});
        const int c = std::min(static_cast<int>(held), algorithm_result_joint_st::kMaxJoints);
        target->joint_count = c;
        target->joints = target->entries;
        for (int k = 0; k < c; ++k) {
            const size_t i = static_cast<size_t>(k);
            JointEntry& entry = target->entries[k];
            entry.x = static_cast<int32_t>(info->key_points_xy[i].x * sx);
            entry.y = static_cast<int32_t>(info->key_points_xy[i].y * sy);
            entry.radius = static_cast<int32_t>(info->key_points_r[i] * side);
            entry.type = static_cast<int32_t>(info->key_points_type[i]);
        }
    }

    postNotification(context, VQS::NtfEvent<algorithm_result_joint_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskJoints1Adapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::JOINTS1,
                                                            [] { return std::make_shared<ZaskJoints1Adapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
