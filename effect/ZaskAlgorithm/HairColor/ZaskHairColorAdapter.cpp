#include "effect/ZaskAlgorithm/HairColor/ZaskHairColorAdapter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/ZaskMaskCopy.h"
#include "effect/ZaskAlgorithm/internal/ZaskAssignedModel.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {

constexpr const char* kHairNodeName = "hair_0";
const char* const kHairModels[] = {"hairparser/zv_hair_v11.0.model"};
constexpr int kHairColorBit = 2;
constexpr int kHairHighlightParamBit = 48;

}  // namespace

ZaskHairColorAdapter::ZaskHairColorAdapter() {
    m_type = Zask::HAIR;
    m_resultType = Zask::RESULT_HAIR_COLOR;
    m_nodeName = kHairNodeName;
}

int ZaskHairColorAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kHairModels;
    return 1;
}

Zask::GraphNode* ZaskHairColorAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

algorithm_internal_result_st* ZaskHairColorAdapter::makeOldResult() { return new algorithm_result_hair_color_st(); }

bool ZaskHairColorAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    const VRC::CBundle* config =
        runtimeInfo.bundle ? runtimeInfo.bundle->GetBundle("assigned_models_config") : nullptr;
    if (!config) {
        m_modelList.clear();
        return false;
    }
    const std::vector<std::string>* models = config->GetStringArray("hairColor");
    if (!models || *models == m_modelList) return false;
    m_modelList = *models;
    return true;
}

std::string ZaskHairColorAdapter::getParamKey(const std::string& key) const {
    static const auto* const table = new std::unordered_map<std::string, std::string>{
        {"hairColorDetectMode", "hp_detect_mode"},
        {"hairColorOutputMinSideLen", "hp_output_min_side_len"},
        {"hairColorRefineBoundary", "hp_refine_boundary"},
        {"hairColorGaussianKsize", "hp_gaussian_k_size"},
        {"hairColorGaussianSigma", "hp_gaussian_sigma"},
        {"hairColorGaussianScale", "hp_gaussian_scale"},
        {"hairColorGaussianKsizeOutside", "hp_gaussian_k_size_outside"},
        {"hairColorGaussianSigmaOutside", "hp_gaussian_sigma_outside"},
        {"hairColorGaussianScaleOutside", "hp_gaussian_scale_outside"},
    };
    const auto it = table->find(key);
    return it == table->end() ? std::string() : it->second;
}

void ZaskHairColorAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("hairNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const ZaskProcessInfo& process = context.processInfo;
    const VqeAlgorithmArrayExtParam& ext = process.extParam;
    // The hair extra parameters count only when they were given for hair.
    if (ext.requirement.hasAlgorithm(kHairColorBit)) {
        graph->setNodeIntParam(node, "hp_detect_mode", ext.hairColorDetectExtParam.noUseTracking ? 1 : 0);
        graph->setNodeIntParam(node, "hp_output_min_side_len", ext.hairColorDetectExtParam.minSideLength);
    } else {
        graph->setNodeIntParam(node, "hp_detect_mode", 0);
        graph->setNodeIntParam(node, "hp_output_min_side_len", 128);
    }
    const VqeRequirement& requirement = process.zaskRequirement;
    if (requirement.hasParam(kHairHighlightParamBit)) {
        graph->setNodeIntParam(node, "hp_mode", 2);
    } else if (requirement.hasAlgorithm(kHairColorBit)) {
        graph->setNodeIntParam(node, "hp_mode", 1);
    }
    graph->setNodeStringParam(
        node, "hp_model_name",
        assignedModelName(*this, assignedModelList(context.runtimeInfo.bundle, "hairColor"), kHairModels[0]));
}

bool ZaskHairColorAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const Zask::HairResult* hair = LustrinEngine::recordOf(context.leResult->getHairInfo());
    if (!hair) return true;
    auto* target = dynamic_cast<algorithm_result_hair_color_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("hairColorResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("haircolor", target);
    target->rotateType = hair->rotateType;
    target->reflection = hair->reflection;
    target->rect.left = hair->rect[0];
    target->rect.top = hair->rect[1] + hair->rect[3];
    target->rect.right = hair->rect[0] + hair->rect[2];
    target->rect.bottom = hair->rect[1];
    copyMaskIntoRecord(hair->width, hair->height, hair->mask_data, target->width, target->height, target->mask,
                       algorithm_result_hair_color_st::kMaskBytes, "hairMask fits the record");
    if (hair->mAlphac > 0.0f) {
        target->mAlphal = hair->mAlphal;
        target->mAlphac = hair->mAlphac;
        target->mAlphas = hair->mAlphas;
        target->new_rect.left = hair->new_rect[0];
        target->new_rect.bottom = hair->new_rect[1];
        target->new_rect.right = hair->new_rect[0] + hair->new_rect[2];
        target->new_rect.top = hair->new_rect[1] + hair->new_rect[3];
    }
    return true;
}

void registerZaskHairColorAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::HAIR,
                                                            [] { return std::make_shared<ZaskHairColorAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
