#include "effect/ZaskAlgorithm/FaceFitting/ZaskFaceFittingAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/FaceFitting/FaceFittingBuffer.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "vision/api/FaceFittingApi.h"

namespace VQE {

namespace {

const char* const kFittingModels[] = {
    "facefitting/zv_facefitting845_v2.1.model",
    "facefitting/zv_facefitting1220_v2.0.model",
};
constexpr uint64_t kMesh845 = uint64_t{1} << 1;
constexpr uint64_t kMesh1220 = uint64_t{1} << 2;
constexpr uint64_t kMeshPerspective = uint64_t{1} << 3;
constexpr float kSolveLambda = 10000.0f;
constexpr float kSolveSmooth = 0.795f;
const char* const kModelType = "ff_modeltype";

}  // namespace

ZaskFaceFittingAdapter::ZaskFaceFittingAdapter() {
    m_type = Zask::FACE_FITTING;
    m_resultType = Zask::RESULT_FACE_FITTING;
    m_nodeName = DEFAUT_FACE_FITTING_NODE_NAME;
    m_dependencies = {Zask::FACE};
}

int ZaskFaceFittingAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kFittingModels;
    return 2;
}

Zask::GraphNode* ZaskFaceFittingAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    if (graph) {
        if (Zask::GraphNode* existing = graph->getNode(m_nodeName)) {
            const auto& ints = existing->getIntParams();
            auto found = ints.find(kModelType);
            const uint64_t flags = requirement.algorithmParam;
            // A node built for the other model is made anew.
            const bool stale845 = found != ints.end() && found->second == 0 && !(flags & kMesh845);
            const bool stale1220 = (found == ints.end() || found->second == 1) && !(flags & (kMesh1220 | kMeshPerspective));
            if (stale845 || stale1220) graph->removeNode(m_nodeName);
        }
    }
    return linkFaceDependentNode(ZaskAdapterBase::getOrCreateNode(requirement, graph), graph);
}

algorithm_internal_result_st* ZaskFaceFittingAdapter::makeOldResult() { return new algorithm_result_face_mesh_st(); }

void ZaskFaceFittingAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("facefittingNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const uint64_t flags = context.processInfo.zaskRequirement.algorithmParam;
    if (flags & kMesh845) {
        graph->setNodeFloatParam(node, "ff_solver_lambda", kSolveLambda);
        graph->setNodeFloatParam(node, "ff_solver_smooth", kSolveSmooth);
        graph->setNodeIntParam(node, "ff_solver_camera_type", 0);
        graph->setNodeIntParam(node, kModelType, 0);
        return;
    }
    if (flags & kMeshPerspective) {
        graph->setNodeIntParam(node, "ff_solver_camera_type", 1);
    } else if (flags & kMesh1220) {
        graph->setNodeIntParam(node, "ff_solver_camera_type", 0);
    }
    graph->setNodeIntParam(node, kModelType, 1);
}

bool ZaskFaceFittingAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_face_mesh_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("3dfacemesh", target);
    const auto* mid = context.midResult && context.graph
                          ? dynamic_cast<const Zask::FaceFittingMidBuffer*>(getZaskMidBuffer(*context.midResult,
                                                                                              context.graph))
                          : nullptr;
    if (!mid || !mid->result) {
        ZASK_ASSERT_LINE("facefittingMidResult");
        return false;
    }
    const vision::FaceFittingResult& fitted = *mid->result;
    const int n = std::min(std::max(fitted.face_count, 0), algorithm_result_face_mesh_st::kMaxFaces);
    for (int i = 0; i < algorithm_result_face_mesh_st::kMaxFaces; ++i) {
        const vision::FaceFittingMeshInfo& from = fitted.faces[i];
        face_fitting_mesh_info_st& to = target->face_mesh_info[i];
        to.id = from.id;
        to.vertex = from.vertexes;
        to.vertex_count = from.vertex_count;
        to.landmark = from.landmarks;
        to.landmark_count = from.landmark_count;
        to.param = from.param;
        to.param_count = from.param_count;
        std::copy(from.mvp, from.mvp + 16, to.mvp);
        std::copy(from.model, from.model + 16, to.model);
        to.normal = from.normals;
        to.tangent = from.tangents;
        to.bitangent = from.bitangents;
        std::copy(from.rvec, from.rvec + 3, to.rvec);
        std::copy(from.tvec, from.tvec + 3, to.tvec);
    }
    target->face_mesh_info_count = n;
    // The topology travels field by field, by name, as the mesh task fills it.
    const vision::FaceFittingMeshConfig& config = fitted.config;
    m_config.version_code = config.version;
    m_config.uv = config.uvs;
    m_config.uv_count = config.uv_count;
    m_config.flist = config.flist;
    m_config.flist_count = config.flist_count;
    m_config.landmark_triangle = config.landmark_triangle;
    m_config.landmark_triangle_count = config.landmark_triangle_count;
    m_config.num_vertex = config.num_vertex;
    m_config.num_flist = config.num_flist;
    m_config.mum_landmark = config.mum_landmark;
    m_config.num_param = config.num_param;
    target->face_mesh_cfg = &m_config;
    target->view_width = static_cast<int32_t>(blit->getWidth());
    target->view_height = static_cast<int32_t>(blit->getHeight());
    postNotification(context, VQS::NtfEvent<algorithm_result_face_mesh_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskFaceFittingAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::FACE_FITTING,
                                                            [] { return std::make_shared<ZaskFaceFittingAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
