#include "effect/ZaskAlgorithm/Skeleton/ZaskSkeletonAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGBodyResultViews.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/ZaskAssignedModel.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

const char* const kSkeletonModels[] = {"skeleton_model/zv_skeleton_v7.0.model"};

const std::vector<std::string>* assignedModels(const VRC::CBundle* bundle) {
    if (!bundle) return nullptr;
    const VRC::CBundle* config = bundle->GetBundle("assigned_models_config");
    return config ? config->GetStringArray("skeletonDetect") : nullptr;
}

}  // namespace

ZaskSkeletonAdapter::ZaskSkeletonAdapter() {
    m_type = Zask::SKELETON;
    m_resultType = Zask::RESULT_SKELETON;
    m_nodeName = DEFAULT_SKELETON_NODE_NAME;
}

int ZaskSkeletonAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kSkeletonModels;
    return 1;
}

Zask::GraphNode* ZaskSkeletonAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

algorithm_internal_result_st* ZaskSkeletonAdapter::makeOldResult() { return new algorithm_result_skeleton_st(); }

bool ZaskSkeletonAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    return isAssignedModelsChanged(runtimeInfo);
}

bool ZaskSkeletonAdapter::isAssignedModelsChanged(const ZaskRuntimeInfo& runtimeInfo) const {
    const std::vector<std::string>* models = assignedModels(runtimeInfo.bundle);
    if (models) return *models != m_assignedModels;
    return !m_assignedModels.empty();
}

std::string ZaskSkeletonAdapter::getParamKey(const std::string& key) const {
    return key == "body_max_count" ? std::string("skeleton_body_max_count") : std::string();
}

void ZaskSkeletonAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("skeletonNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const VRC::CBundle* bundle = context.runtimeInfo.bundle;
    const VRC::CBundle* require = bundle ? bundle->GetBundle("requireparam") : nullptr;
    if (require && require->ContainsKey("body_max_count")) {
        graph->setNodeIntParam(node, "skeleton_body_max_count", require->GetInt("body_max_count"));
    }
    const bool imageMode = require && require->ContainsKey("skeleton_image_mode") &&
                           require->GetBool("skeleton_image_mode");
    graph->setNodeIntParam(node, "skeleton_image_mode", imageMode ? 1 : 0);

    m_assignedModels.clear();
    if (const std::vector<std::string>* models = assignedModels(bundle)) m_assignedModels = *models;
    graph->setNodeStringParam(node, "skeleton_model_key",
                              assignedModelName(*this, &m_assignedModels, kSkeletonModels[0]));
}

bool ZaskSkeletonAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit || blit->getWidth() == 0 || blit->getHeight() == 0) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_skeleton_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }

    const float W = static_cast<float>(context.runtimeInfo.getWidth());
    const float H = static_cast<float>(context.runtimeInfo.getHeight());
    // The record has five body slots; further bodies of the node are dropped.
    const int n = std::min(std::max(result.getSkeletonCount(), 0), algorithm_result_skeleton_st::kMaxBodies);
    target->body_count = n;
    target->width = W;
    target->height = H;
    target->scale_x = W / static_cast<float>(blit->getWidth());
    target->scale_y = H / static_cast<float>(blit->getHeight());

    for (int i = 0; i < n; ++i) {
        SkeletonBody& body = target->bodies[i];
        const Zask::SkeletonInfo* info = LustrinEngine::recordOf(result.getSkeletonInfo(i));
        if (!info) {
            body = SkeletonBody();
            continue;
        }
        target->orientation = info->orientation / 90;
        body.id = info->ID;
        const Zask::NormalizedRect& box = info->rect;
        body.rect.left = box.x * W;
        body.rect.bottom = (1.0f - box.y - box.height) * H;
        body.rect.right = (box.x + box.width) * W;
        body.rect.top = (1.0f - box.y) * H;
        // The node sizes its three key-point arrays to 18; a shorter array
        // (a record the node has not filled yet) leaves the remaining points empty.
        for (int j = 0; j < SkeletonBody::kKeyPoints; ++j) {
            const size_t k = static_cast<size_t>(j);
            SkeletonKeyPoint& point = body.key_points[j];
            point = SkeletonKeyPoint();
            if (k < info->key_points_detected.size()) point.is_detect = info->key_points_detected[k] != 0;
            if (k < info->key_points_score.size()) point.score = info->key_points_score[k];
            if (k < info->key_points_xy.size()) {
                const LustrinEngine::Vector2f& xy = info->key_points_xy[k];
                point.x = xy.x * W;
                point.y = static_cast<float>((1.0 - static_cast<double>(xy.y)) * static_cast<double>(H));
            }
        }
    }
    for (int i = n; i < algorithm_result_skeleton_st::kMaxBodies; ++i) target->bodies[i] = SkeletonBody();

    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("skeletondetect", target);
    postNotification(context, VQS::NtfEvent<algorithm_result_skeleton_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskSkeletonAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::SKELETON,
                                                            [] { return std::make_shared<ZaskSkeletonAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
