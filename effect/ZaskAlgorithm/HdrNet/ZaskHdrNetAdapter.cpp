#include "effect/ZaskAlgorithm/HdrNet/ZaskHdrNetAdapter.h"

#include <cJSON.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHdrNet.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {

constexpr const char* kHdrNetNodeName = "hdr_net_0";
const char* const kHdrNetModels[] = {"hdrnetmodel/zv_hdrnet_effect_v4.0.model",
                                     "hdrnetmodel/zv_hdrnet_tone_v4.0.model",
                                     "hdrnetmodel/zv_hdrnet_tonepic_v3.0.model"};

const std::string* hdrConfigPath(const VRC::CBundle* bundle) {
    const VRC::CBundle* paths = bundle ? bundle->GetBundle("algorithm_param_config_path") : nullptr;
    return paths ? paths->GetString("hdrnet") : nullptr;
}

template <size_t N>
void copyValues(const std::vector<float>& from, float (&to)[N]) {
    std::fill(std::begin(to), std::end(to), 0.0f);
    std::copy_n(from.begin(), std::min(from.size(), N), to);
}

}  // namespace

ZaskHdrNetAdapter::ZaskHdrNetAdapter() {
    m_type = Zask::HDR_NET;
    m_resultType = Zask::RESULT_HDR_NET;
    m_nodeName = kHdrNetNodeName;
}

int ZaskHdrNetAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kHdrNetModels;
    return 3;
}

Zask::GraphNode* ZaskHdrNetAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "hdrNetNode");
}

algorithm_internal_result_st* ZaskHdrNetAdapter::makeOldResult() { return new algorithm_result_hdrnet_st(); }

std::string ZaskHdrNetAdapter::getParamKey(const std::string& key) const {
    static const auto* const table = new std::unordered_map<std::string, std::string>{
        {"detect_interval", "hdr_net_interval"},
        {"model_name", "hdr_net_model_key"},
        {"model_type", "hdr_net_model_type"},
    };
    const auto it = table->find(key);
    return it == table->end() ? std::string() : it->second;
}

bool ZaskHdrNetAdapter::setNodeStringParam(Zask::Graph* graph, const std::string& key, const std::string& value) {
    if (!graph) {
        ZASK_ASSERT_LINE("graph");
        return false;
    }
    Zask::GraphNode* node = graph->getNode(m_nodeName);
    const std::string nodeKey = getParamKey(key);
    if (node && node->getType() == m_type && !nodeKey.empty()) {
        graph->setNodeStringParam(node, nodeKey, value);
        return true;
    }
    if (key != "hdrnet_algorithm_config") return false;
    cJSON* json = cJSON_Parse(value.c_str());
    if (!json) return false;
    // Set by the application at run time: taken without a validity or
    // priority check.
    m_config = HdrPreConfig(json);
    m_config.dirty = true;
    cJSON_Delete(json);
    return true;
}

const HdrPreConfig* ZaskHdrNetAdapter::fileCandidate(const ZaskRuntimeInfo& runtimeInfo) {
    const std::string* path = hdrConfigPath(runtimeInfo.bundle);
    AlgorithmManager* manager = m_adapterManager ? m_adapterManager->getAlgorithmManager() : nullptr;
    if (!path || !manager) return nullptr;
    int64_t identity[4] = {-1, -1, -1, -1};
    struct stat info {};
    if (::stat(path->c_str(), &info) == 0) {
        identity[0] = static_cast<int64_t>(info.st_dev);
        identity[1] = static_cast<int64_t>(info.st_ino);
        identity[2] = static_cast<int64_t>(info.st_size);
        identity[3] = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    if (!m_file.known || m_file.path != *path || !std::equal(std::begin(identity), std::end(identity), m_file.identity)) {
        m_file = ConfigFile();
        m_file.path = *path;
        std::copy(std::begin(identity), std::end(identity), m_file.identity);
        m_file.known = true;
        std::string text;
        if (manager->readEffectConfigFile(*path, text) && !text.empty()) {
            std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_Parse(text.c_str()), cJSON_Delete);
            if (json) {
                m_file.parsed = true;
                m_file.candidate = HdrPreConfig(json.get());
                m_file.stickerModel = cJSON_IsString(cJSON_GetObjectItemCaseSensitive(json.get(), "sticker_dir"));
            }
        }
    }
    if (!m_file.parsed) return nullptr;
    m_confined = m_file.candidate;
    if (!m_confined.use_external_model || !m_file.stickerModel) return &m_confined;
    // The combined path is package content: it must stay inside the package
    // or the model folder (asked every time: the active packages change).
    Zask::AlgorithmResourceFinder* finder = manager->getResourceFinder();
    if (!finder || !finder->isAllowedPath(m_confined.model_name)) {
        VQE_LOG(6, "ZaskHdrNetAdapter: model path %s leaves the package, ignored", m_confined.model_name.c_str());
        m_confined.model_name.clear();
    }
    return &m_confined;
}

bool ZaskHdrNetAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    if (const HdrPreConfig* candidate = fileCandidate(runtimeInfo)) {
        if (candidate->checkValid() &&
            (candidate->model_name != m_config.model_name || candidate->model_type != m_config.model_type ||
             candidate->detect_interval != m_config.detect_interval)) {
            return true;
        }
    }
    return m_config.dirty;
}

void ZaskHdrNetAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("hdrNetNode->getType() == m_type");
        return;
    }
    HdrPreConfig candidate(context.processInfo.extParam.hdrnetDetectExtParam);
    if (const HdrPreConfig* file = fileCandidate(context.runtimeInfo)) candidate.updateIfHighPriority(*file);
    _updateConfig(candidate);
    _updateParam(node);
}

void ZaskHdrNetAdapter::_updateConfig(const HdrPreConfig& candidate) {
    if (!candidate.checkValid() || candidate.priority < m_config.priority) return;
    if (candidate.model_name != m_config.model_name || candidate.model_type != m_config.model_type) {
        m_config.model_type = candidate.model_type;
        m_config.model_name = candidate.model_name;
        m_config.use_external_model = candidate.use_external_model;
        m_config.dirty = true;
    }
    if (candidate.detect_interval != m_config.detect_interval) {
        m_config.detect_interval = candidate.detect_interval;
        m_config.dirty = true;
    }
}

void ZaskHdrNetAdapter::_updateParam(Zask::GraphNode* node) {
    if (!node || !m_config.dirty) return;
    Zask::Graph* graph = node->getGraph();
    if (!graph) {
        ZASK_ASSERT_LINE("graph != nullptr");
        return;
    }
    m_config.dirty = false;
    std::string modelKey = m_config.model_name;
    for (const char* packaged : kHdrNetModels) {
        if (std::string(packaged).find(m_config.model_name) != std::string::npos) {
            modelKey = packaged;
            break;
        }
    }
    graph->setNodeStringParam(node, "hdr_net_model_key", modelKey);
    graph->setNodeStringParam(node, "hdr_net_absolute_model_path", m_config.model_name);
    graph->setNodeIntParam(node, "hdr_net_model_type", m_config.model_type);
    graph->setNodeIntParam(node, "hdr_net_use_absolute_model_path", m_config.use_external_model ? 1 : 0);
    graph->setNodeIntParam(node, "hdr_net_interval", m_config.detect_interval);
}

bool ZaskHdrNetAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    auto* target = dynamic_cast<algorithm_result_hdrnet_st*>(context.target);
    if (context.runtimeInfo.bundle && target) context.runtimeInfo.bundle->SetHandle("hdrnet", target);
    if (!context.leResult) {
        ZASK_ASSERT_LINE("ltxres");
        return false;
    }
    const Zask::HdrNetInfo* hdr = LustrinEngine::recordOf(context.leResult->getHdrNetInfo());
    if (!hdr || !target) return false;
    target->grid = hdr->grid.empty() ? nullptr : hdr->grid.data();
    copyValues(hdr->ccm, target->ccm);
    copyValues(hdr->ccmBias, target->ccm_bias);
    copyValues(hdr->shifts, target->shifts);
    copyValues(hdr->slopes, target->slopes);
    if (!hdr->channelMixWeight.empty()) {
        std::copy(hdr->channelMixWeight[0].begin(), hdr->channelMixWeight[0].end(), target->channel_mix_weight);
    }
    target->channel_mix_bias = hdr->channelMixBias;
    postNotification(context, VQS::NtfEvent<algorithm_result_hdrnet_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskHdrNetAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::HDR_NET,
                                                            [] { return std::make_shared<ZaskHdrNetAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
