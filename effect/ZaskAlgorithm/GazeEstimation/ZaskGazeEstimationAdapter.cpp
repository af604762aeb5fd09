#include "effect/ZaskAlgorithm/GazeEstimation/ZaskGazeEstimationAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
const char* const kGazeModels[] = {"gazeestimationmodel/zv_gaze_v3.0.model"};
constexpr int kGazeBit = 20;

template <size_t N>
void copyVector(float (&out)[N], const float* in) {
    std::copy(in, in + N, out);
}
}  // namespace

ZaskGazeEstimationAdapter::ZaskGazeEstimationAdapter() {
    m_type = Zask::GAZE_ESTIMATION;
    m_resultType = Zask::RESULT_GAZE_ESTIMATION;
    m_nodeName = "gazeestimation_0";
    m_dependencies = {Zask::FACE};
}

int ZaskGazeEstimationAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kGazeModels;
    return 1;
}

Zask::GraphNode* ZaskGazeEstimationAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return linkFaceDependentNode(ZaskAdapterBase::getOrCreateNode(requirement, graph), graph);
}

algorithm_internal_result_st* ZaskGazeEstimationAdapter::makeOldResult() {
    return new algorithm_result_gaze_estimation_st();
}

void ZaskGazeEstimationAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("node->getType() == m_type");
        return;
    }
    if (!context.processInfo.zaskRequirement.hasAlgorithm(kGazeBit)) return;
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    graph->setNodeFloatParam(node, "gaze_estimation_edge_mode", 2.0f);
    graph->setNodeFloatParam(node, "gaze_estimation_camera_fov", 60.0f);
}

bool ZaskGazeEstimationAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_gaze_estimation_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("gazeestimation", target);
    const int n = std::min(std::max(result.getGazeEstimationCount(), 0), algorithm_result_gaze_estimation_st::kMaxFaces);
    target->face_count = n;
    target->width = static_cast<int32_t>(blit->getWidth());
    target->height = static_cast<int32_t>(blit->getHeight());
    for (int i = 0; i < n; ++i) {
        const Zask::GazeEstimationInfo* info = LustrinEngine::recordOf(result.getGazeEstimationInfo(i));
        if (!info) continue;
        algorithm_gaze_estimation_entry_st& entry = target->faces[i];
        entry.face_id = static_cast<int64_t>(static_cast<uint32_t>(info->face_id));
        entry.valid = info->valid;
        copyVector(entry.head_r, info->head_r);
        copyVector(entry.head_t, info->head_t);
        copyVector(entry.leye_pos, info->leye_pos);
        copyVector(entry.reye_pos, info->reye_pos);
        copyVector(entry.leye_gaze, info->leye_gaze);
        copyVector(entry.reye_gaze, info->reye_gaze);
        copyVector(entry.mid_gaze, info->mid_gaze);
        copyVector(entry.leye_pos2d, info->leye_pos2d);
        copyVector(entry.reye_pos2d, info->reye_pos2d);
        copyVector(entry.leye_gaze2d, info->leye_gaze2d);
        copyVector(entry.reye_gaze2d, info->reye_gaze2d);
    }
    postNotification(context,
                     VQS::NtfEvent<algorithm_result_gaze_estimation_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskGazeEstimationAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::GAZE_ESTIMATION, [] { return std::make_shared<ZaskGazeEstimationAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
