#include "effect/ZaskAlgorithm/BuildingSeg/ZaskBuildingSegAdapter.h"

#include <cJSON.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "algorithm_graph/Algorithm/BuildingSeg/BuildingSegBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/ZaskMaskCopy.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBuildingSeg.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {

constexpr const char* kBuildingSegNodeName = "building_seg_0";
const char* const kBuildingSegModels[] = {"buildingseg_model/dorvo_building_seg_v2.0.model"};

bool isInteger(const cJSON* item) {
    return cJSON_IsNumber(item) && item->valuedouble == static_cast<double>(item->valueint);
}

}  // namespace

ZaskBuildingSegAdapter::ZaskBuildingSegAdapter() {
    m_type = Zask::BUILDING_SEG;
    m_resultType = Zask::RESULT_BUILDING_SEG;
    m_nodeName = kBuildingSegNodeName;
}

int ZaskBuildingSegAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kBuildingSegModels;
    return 1;
}

Zask::GraphNode* ZaskBuildingSegAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "buildingSegNode");
}

algorithm_internal_result_st* ZaskBuildingSegAdapter::makeOldResult() { return new algorithm_result_buildingSeg_st(); }

void ZaskBuildingSegAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("buildingSegNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const VRC::CBundle* bundle = context.runtimeInfo.bundle;
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    const std::string* path = paths ? paths->GetString("buildingSeg") : nullptr;
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    std::string text;
    if (!path || !manager || !manager->readEffectConfigFile(*path, text) || text.empty()) return;
    cJSON* root = cJSON_Parse(text.c_str());
    if (!root) return;
    const cJSON* brightness = cJSON_GetObjectItemCaseSensitive(root, "requireBuildingBrightness");
    if (cJSON_IsBool(brightness)) {
        graph->setNodeIntParam(node, "building_seg_require_building_brightness", cJSON_IsTrue(brightness) ? 1 : 0);
    }
    const std::pair<const char*, const char*> integers[] = {
        {"segStep", "building_seg_step"},
        {"labelPropStep", "building_seg_label_prop_step"},
        {"type", "building_seg_type"},
    };
    for (const auto& entry : integers) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, entry.first);
        if (isInteger(item)) graph->setNodeIntParam(node, entry.second, item->valueint);
    }
    cJSON_Delete(root);
}

bool ZaskBuildingSegAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("ltxres");
        return false;
    }
    const Zask::BuildingSegInfo* info = LustrinEngine::recordOf(context.leResult->getBuildingSegInfo());
    if (!info) {
        ZASK_ASSERT_LINE("ltxBuildingSegResult");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_buildingSeg_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("buildingSegResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("buildingSeg", target);
    algorithm_result_buildingSegParam_st& param = target->param;
    param.shiftX = info->shiftX;
    param.shiftY = info->shiftY;
    copyMaskIntoRecord(info->width, info->height, info->mask_data, param.width, param.height, target->mask,
                       algorithm_result_buildingSeg_st::kMaskBytes, "buildingMask fits the record");
    postNotification(context, VQS::NtfEvent<algorithm_result_buildingSegParam_st>(param, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskBuildingSegAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::BUILDING_SEG, [] { return std::make_shared<ZaskBuildingSegAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
