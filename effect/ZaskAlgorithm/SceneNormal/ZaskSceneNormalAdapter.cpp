#include "effect/ZaskAlgorithm/SceneNormal/ZaskSceneNormalAdapter.h"

#include <cstring>

#include "algorithm_graph/Algorithm/SceneNormal/SceneNormalBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneNormal.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
constexpr const char* kSceneNormalNodeName = "scene_normal_0";
const char* const kSceneNormalModels[] = {"scene_normal_model/dorvo_scene_normal_v2.0.model"};
}  // namespace

ZaskSceneNormalAdapter::ZaskSceneNormalAdapter() {
    m_type = Zask::SCENE_NORMAL;
    m_resultType = Zask::RESULT_SCENE_NORMAL;
    m_nodeName = kSceneNormalNodeName;
}

int ZaskSceneNormalAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kSceneNormalModels;
    return 1;
}

Zask::GraphNode* ZaskSceneNormalAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "sceneNormalNode");
}

algorithm_internal_result_st* ZaskSceneNormalAdapter::makeOldResult() {
    return new algorithm_result_scene_normal_st();
}

bool ZaskSceneNormalAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("amgres");
        return false;
    }
    const Zask::SceneNormalInfo* normal = LustrinEngine::recordOf(context.leResult->getSceneNormalInfo());
    if (!normal || normal->mask_data.empty()) {
        ZASK_ASSERT_LINE("dozSceneNormalResult");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_scene_normal_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("sceneNormalResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("sceneNormal", target);
    if (normal->width < 0 || normal->height < 0 ||
        normal->mask_data.size() > algorithm_result_scene_normal_st::kMapBytes) {
        // A map cut to the array but keeping its size would send readers
        // past the array: it is refused whole.
        ZASK_ASSERT_LINE("normalMap fits the record");
        target->normal_width = 0;
        target->normal_height = 0;
        return true;
    }
    target->normal_width = normal->width;
    target->normal_height = normal->height;
    std::memcpy(target->normal_map, normal->mask_data.data(), normal->mask_data.size());
    return true;
}

void registerZaskSceneNormalAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::SCENE_NORMAL, [] { return std::make_shared<ZaskSceneNormalAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
