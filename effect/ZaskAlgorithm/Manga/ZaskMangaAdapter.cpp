#include "effect/ZaskAlgorithm/Manga/ZaskMangaAdapter.h"

#include <cJSON.h>

#include <algorithm>
#include <memory>

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/ZaskAssignedModel.h"
#include "effect/effect_framework/algorithm/AlgorithmResultManga.h"
#include "foundation/Math/SaturatingCast.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
constexpr const char* kMangaNodeName = "manga_0";
const char* const kMangaModels[] = {"mangamodel/dv_manga_v1.0.model"};
constexpr int kExpressionBit = 12;
constexpr int kPetFaceBit = 32;
constexpr int kMangaFaceSlots = 5;

const std::string* mangaPath(const VRC::CBundle* bundle) {
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    return paths ? paths->GetString("manga") : nullptr;
}

// Fills a slot from an output; an absent output leaves the slot.
void zask2Render(algorithm_result_manga_st& target, int slot, const Zask::MangaInfo* info) {
    if (!info) return;
    Zask::MangaRet& ret = target.manga_ret;
    ret.images[slot] = info->image.empty() ? nullptr : info->image.data();
    target.image_bytes[slot] = info->image.size();
    ret.widths[slot] = info->width;
    ret.heights[slot] = info->height;
    ret.channels[slot] = info->channels;
    const size_t values = std::min<size_t>(info->affine.size(), 6);
    std::copy_n(info->affine.begin(), values, ret.matrices[slot]);
    ret.kinds[slot] = info->kind;
}
}  // namespace

int getIntParamsValue(const cJSON* json, const char* key, int fallback) {
    const cJSON* item = json ? cJSON_GetObjectItemCaseSensitive(json, key) : nullptr;
    // A number beyond int's range stops at its end.
    return cJSON_IsNumber(item) ? VQEBasic::saturatingCast<int>(item->valuedouble) : fallback;
}

float getFloatParamsValue(const cJSON* json, const char* key, float fallback) {
    const cJSON* item = json ? cJSON_GetObjectItemCaseSensitive(json, key) : nullptr;
    return cJSON_IsNumber(item) ? static_cast<float>(item->valuedouble) : fallback;
}

Zask::AlgorithmMangaConfig mangaConfigFromJson(const cJSON* json) {
    Zask::AlgorithmMangaConfig config;
    if (!json) return config;
    Zask::MangaParam& p = config.param;
    const Zask::MangaParam d;
    auto has = [json](const char* key) { return cJSON_GetObjectItemCaseSensitive(json, key) != nullptr; };
    p.modelType = getIntParamsValue(json, "modelType", d.modelType);
    if (has("backend_type")) p.backend_type = getIntParamsValue(json, "backend_type", d.backend_type);
    if (has("inputWidth")) p.inputWidth = getIntParamsValue(json, "inputWidth", d.inputWidth);
    if (has("inputHeight")) p.inputHeight = getIntParamsValue(json, "inputHeight", d.inputHeight);
    p.maxFces = getIntParamsValue(json, "maxFces", d.maxFces);
    p.petMaxFces = getIntParamsValue(json, "petMaxFces", d.petMaxFces);
    p.edgeScale = getFloatParamsValue(json, "edgeScale", d.edgeScale);
    p.edgeScale1 = getFloatParamsValue(json, "edgeScale1", d.edgeScale1);
    p.edgeScale2 = getFloatParamsValue(json, "edgeScale2", d.edgeScale2);
    p.edgeScale3 = getFloatParamsValue(json, "edgeScale3", d.edgeScale3);
    p.edgeScale4 = getFloatParamsValue(json, "edgeScale4", d.edgeScale4);
    p.yminScale = getFloatParamsValue(json, "yminScale", d.yminScale);
    p.yminScale1 = getFloatParamsValue(json, "yminScale1", d.yminScale1);
    p.yminScale2 = getFloatParamsValue(json, "yminScale2", d.yminScale2);
    p.yminScale3 = getFloatParamsValue(json, "yminScale3", d.yminScale3);
    p.yminScale4 = getFloatParamsValue(json, "yminScale4", d.yminScale4);
    p.paramVer = getIntParamsValue(json, "paramVer", d.paramVer);
    p.rtype = getIntParamsValue(json, "rtype", d.rtype);
    p.vAlpha = getFloatParamsValue(json, "vAlpha", d.vAlpha);
    p.vBeta = getFloatParamsValue(json, "vBeta", d.vBeta);
    p.boyThreshold = getFloatParamsValue(json, "boyThreshold", d.boyThreshold);
    if (const cJSON* align = cJSON_GetObjectItemCaseSensitive(json, "alignFace")) {
        if (cJSON_IsBool(align)) p.alignFace = cJSON_IsTrue(align);
        if (cJSON_IsNumber(align)) p.alignFace = align->valuedouble != 0.0;
    }
    p.selType = getIntParamsValue(json, "selType", d.selType);
    p.numThread = getIntParamsValue(json, "numThread", d.numThread);
    if (has("alignType")) p.alignType = getIntParamsValue(json, "alignType", d.alignType);
    p.chinScale = getFloatParamsValue(json, "chinScale", d.chinScale);
    p.eyeScale = getFloatParamsValue(json, "eyeScale", d.eyeScale);
    p.xCenterScale = getFloatParamsValue(json, "xCenterScale", d.xCenterScale);

    config.maxFces = p.maxFces;
    config.petMaxFces = p.petMaxFces;
    config.mixedMaxFces = getIntParamsValue(json, "mixedMaxFces", 0);
    config.attrOpt = getIntParamsValue(json, "attrOpt", 0);
    config.petSupport = getIntParamsValue(json, "petSupport", 0);
    // The first model type draws no background.
    if (has("needBackground")) config.needBackground = p.modelType != 0 ? getIntParamsValue(json, "needBackground", 0) : 0;
    return config;
}

ZaskMangaAdapter::ZaskMangaAdapter() {
    m_type = Zask::MANGA;
    m_resultType = Zask::RESULT_MANGA;
    m_nodeName = kMangaNodeName;
    m_dependencies = {Zask::FACE, Zask::EXPRESSION_DETECT, Zask::FACE_PET_DETECT};
}

int ZaskMangaAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kMangaModels;
    return 1;
}

Zask::GraphNode* ZaskMangaAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
    if (!node) return nullptr;
    linkFaceNode(graph, node, 1);
    if (requirement.hasAlgorithm(kExpressionBit)) {
        Zask::GraphNode* attributes = getOrCreateDepNode(requirement, graph, Zask::EXPRESSION_DETECT);
        if (!attributes) {
            ZASK_ASSERT_LINE("faceAttrNode");
            return node;
        }
        graph->linkNode(attributes, 0, node, 2);
    }
    if (requirement.hasAlgorithm(kPetFaceBit)) {
        Zask::GraphNode* pets = getOrCreateDepNode(requirement, graph, Zask::FACE_PET_DETECT);
        if (!pets) {
            ZASK_ASSERT_LINE("petFaceNode");
            return node;
        }
        graph->linkNode(pets, 0, node, 3);
    }
    return node;
}

bool ZaskMangaAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    const std::string* path = mangaPath(runtimeInfo.bundle);
    if (path && *path != m_configPath) return true;
    const VRC::CBundle* config = runtimeInfo.bundle ? runtimeInfo.bundle->GetBundle("assigned_models_config") : nullptr;
    if (!config) {
        m_assignedModels.clear();
        return false;
    }
    const std::vector<std::string>* models = config->GetStringArray("manga");
    if (!models || *models == m_assignedModels) return false;
    m_assignedModels = *models;
    return true;
}

algorithm_internal_result_st* ZaskMangaAdapter::makeOldResult() { return new algorithm_result_manga_st(); }

void ZaskMangaAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("node->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const VRC::CBundle* bundle = context.runtimeInfo.bundle;
    graph->setNodeStringParam(node, "manga_model_key",
                              assignedModelName(*this, assignedModelList(bundle, "manga"), kMangaModels[0]));
    const std::string* path = mangaPath(bundle);
    if (!path) return;
    m_configPath = *path;
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    std::string text;
    std::unique_ptr<cJSON, void (*)(cJSON*)> json(nullptr, cJSON_Delete);
    if (manager && manager->readEffectConfigFile(*path, text) && !text.empty()) json.reset(cJSON_Parse(text.c_str()));
    // A file that cannot be used gives the defaults.
    Zask::AlgorithmMangaParam param;
    param.configOnly = true;
    param.listOnly = false;
    param.config = mangaConfigFromJson(json.get());
    graph->setNodeStructParam(node, param);
}

bool ZaskMangaAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    auto* target = dynamic_cast<algorithm_result_manga_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("mangaResult");
        return false;
    }
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    // Five face slots; further faces of the node are dropped.
    const int n = std::min(std::max(result.getMangaInfoCount(), 0), kMangaFaceSlots);
    target->manga_ret.count = n;
    if (n > 0) {
        for (int i = 0; i < n; ++i) zask2Render(*target, i, LustrinEngine::recordOf(result.getMangaInfo(i)));
        zask2Render(*target, Zask::MangaRet::kBackgroundSlot, LustrinEngine::recordOf(result.getBGMangaInfo()));
        if (const Zask::MangaInfo* first = LustrinEngine::recordOf(result.getMangaInfo(0))) {
            target->src_width = first->srcWidth;
            target->src_height = first->srcHeight;
        }
        if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("manga", target);
    }
    return true;
}

void registerZaskMangaAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::MANGA,
                                                            [] { return std::make_shared<ZaskMangaAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
