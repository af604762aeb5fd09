#include "effect/ZaskAlgorithm/Joints2/ZaskJoints2Adapter.h"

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
constexpr const char* kJoints2NodeName = "joints2_0";
}  // namespace

ZaskJoints2Adapter::ZaskJoints2Adapter() {
    m_type = Zask::JOINTS2;
    m_resultType = Zask::RESULT_JOINTS2;
    m_nodeName = kJoints2NodeName;
}

int ZaskJoints2Adapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kJointModels;
    return 1;
}

Zask::GraphNode* ZaskJoints2Adapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "joints2Node");
}

algorithm_internal_result_st* ZaskJoints2Adapter::makeOldResult() { return new algorithm_result_jointV2_st(); }

bool ZaskJoints2Adapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("amgres");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_jointV2_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("jointV2Result");
        return false;
    }
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit || blit->getWidth() == 0 || blit->getHeight() == 0) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("jointV2", target);

    if (const Zask::JointV2Info* info = LustrinEngine::recordOf(result.getJointV2Info())) {
        const float W = static_cast<float>(context.runtimeInfo.getWidth());
        const float H = static_cast<float>(context.runtimeInfo.getHeight());
        target->number = info->number;
        // Every slot the node holds is converted (it fills all eight, unseen
        // ones at (0, 0) undetected); slots past a shorter array stay as they are.
        const size_t slots = std::min({info->key_points_xy.size(), info->key_points_detected.size(), size_t{8}});
        for (size_t k = 0; k < slots; ++k) {
            target->key_points_x[k] = static_cast<int32_t>(info->key_points_xy[k].x * W);
            target->key_points_y[k] = static_cast<int32_t>((1.0f - info->key_points_xy[k].y) * H);
            target->key_points_detected[k] = info->key_points_detected[k] != 0;
        }
    }

    postNotification(context, VQS::NtfEvent<algorithm_result_jointV2_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskJoints2Adapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::JOINTS2,
                                                            [] { return std::make_shared<ZaskJoints2Adapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
