// Effect graph refresh and display metrics of the algorithm manager.

#include <algorithm>
#include <cmath>

#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmEffectInterface.h"
#include "effect/ZaskAlgorithm/internal/AlgorithmManagerImpl.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEEffect.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"

namespace VQE {

void AlgorithmManager::refreshAlgorithmGraphConfig(
    VQEEffect* effect, const std::unordered_map<std::string, std::shared_ptr<VQEEffect>>& effects, bool includeMap,
    const VqeRequirement& requirement, EffectConfigManager* configManager) {
    std::vector<std::unique_ptr<AlgorithmEffect>> wrappers;
    if (effect) wrappers.push_back(std::make_unique<AlgorithmEffect>(effect, configManager));
    if (includeMap) {
        for (const auto& entry : effects)
            wrappers.push_back(std::make_unique<AlgorithmEffect>(entry.second.get(), configManager));
    }
    std::vector<ZaskAlgorithmEffectInterface*> list;
    for (const auto& wrapper : wrappers) list.push_back(wrapper.get());
    refreshAlgorithmGraphConfig(list, requirement, true);
}

void AlgorithmManager::refreshAlgorithmGraphConfig(const std::vector<ZaskAlgorithmEffectInterface*>& effects,
                                                   const VqeRequirement& requirement, bool clearCommands) {
    if (!isActivated()) return;
    Impl& s = *imp_;
    s.m_graphBuilder->beginGraphConfig();
    ZaskABConfig::StatusMap tagStatuses;
    ZaskABConfig::TypeMap usedTypes;
    const auto& defaults = ZaskABConfig::getDefaultAlgorithmConfig();
    for (const auto& entry : defaults) {
        if (requirement.contains(entry.second)) usedTypes[entry.first] = true;
    }
    std::string configKey;
    std::vector<std::string> effectRoots;
    for (ZaskAlgorithmEffectInterface* effect : effects) {
        if (!effect) continue;
        const std::map<std::string, bool> tags = effect->getEffectTagInfos();
        for (const auto& tag : ZaskABConfig::getAlgorithmTags()) {
            auto status = tagStatuses.emplace(tag.first, 0).first;
            if (status->second == -1) continue;
            auto named = tags.find(tag.second);
            if (named != tags.end()) status->second = named->second ? 1 : -1;
        }
        const VqeRequirement effectRequirement = effect->getRequirement();
        for (const auto& entry : defaults) {
            if (effectRequirement.contains(entry.second)) usedTypes[entry.first] = true;
        }
        auto graphTag = tags.find(B_ALG_ZASK_CONFIG);
        if ((graphTag != tags.end() && graphTag->second) || effect->getUseZaskAlg()) {
            s.m_graphBuilder->addGraphConfig(effect->getEffectName(), effect->getEffectPath());
            VQE_LOGA("+++++ VQEEffect: LE_ALGORITHM_TAG : bALG_ZASK_CONFIG tag is true in active effect's tagInfos "
                     "or config.json");
        }
        const std::string path = effect->getEffectPath();
        configKey += ":" + path;
        if (!path.empty()) {
            const bool isFile = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
            const size_t slash = path.rfind('/');
            effectRoots.push_back(isFile ? (slash == std::string::npos ? std::string(".") : path.substr(0, slash))
                                         : path);
        }
    }
    if (configKey != s.m_configKey) {
        s.m_configKey = configKey;
        s.m_forceDirty = true;
    }
    for (const auto& entry : tagStatuses) {
        LE_LOGT(LustrinEngine::LE_LOG_VERBOSE, LustrinEngine::LE_ALGORITHM_TAG,
                "+++++ VQEEffect: algorithm type: %d tag status is %d", entry.first, entry.second);
    }
    m_abConfig->setStickerAlgorithmTags(tagStatuses);
    // Model and configuration files may come from the active effects' folders.
    if (s.m_resourceFinder) s.m_resourceFinder->setEffectRoots(effectRoots);
    s.m_graphBuilder->endGraphConfig();
    s.m_hasEffectGraphs = !s.m_graphBuilder->isEmpty();

    int64_t bestArea = 0;
    int bestWidth = 0;
    int bestHeight = 0;
    for (const auto& graph : s.m_graphBuilder->getGraphs().currentGraphs) {
        if (!graph) continue;
        for (const auto& entry : graph->getNodes()) {
            if (entry.second) usedTypes[entry.second->getType()] = true;
        }
        int width = graph->getBlitWidth();
        int height = graph->getBlitHeight();
        scaleWithDisplayRatio(width, height, s.m_width, s.m_height, m_horizontalRefactor);
        const int64_t area = static_cast<int64_t>(width) * static_cast<int64_t>(height);
        if (area > bestArea) {
            bestArea = area;
            bestWidth = width;
            bestHeight = height;
        }
    }
    s.m_graphAlgorithmConfig.width = bestArea > 0 ? bestWidth : 0;
    s.m_graphAlgorithmConfig.height = bestArea > 0 ? bestHeight : 0;
    if (s.m_effectManager) s.m_effectManager->updateConfig();
    m_abConfig->setZaskConfigAlgorithmTypes(usedTypes);
    if (clearCommands) {
        if (s.m_leAlgorithmManager) s.m_leAlgorithmManager->clearAlgorithmCommands();
        if (s.m_resourceFinder) s.m_resourceFinder->reset();
    }
}

void AlgorithmManager::scaleWithDisplayRatio(int& width, int& height, int displayWidth, int displayHeight,
                                             bool allowRotate) {
    // Without a display there is no ratio to fit (and no area to cap by).
    if (displayWidth <= 0 || displayHeight <= 0) return;
    // Areas in 64 bits: display and wanted sides multiply beyond 32 bits.
    if (static_cast<int64_t>(displayWidth) * displayHeight < static_cast<int64_t>(width) * height) {
        width = displayWidth;
        height = displayHeight;
        return;
    }
    if (displayWidth > displayHeight && allowRotate && width < height) std::swap(width, height);
    const float r = static_cast<float>(displayWidth) / static_cast<float>(displayHeight);
    const float c = static_cast<float>(width) / static_cast<float>(height);
    if (r > c) {
        width = static_cast<int>(r * static_cast<float>(height));
    } else {
        height = static_cast<int>(static_cast<float>(width) / r);
    }
}

void AlgorithmManager::setDisplayMetric(int width, int height) {
    Impl& s = *imp_;
    if (width == s.m_width && height == s.m_height) return;
    s.m_width = width;
    s.m_height = height;
    s.m_forceDirty = true;
    s.m_graphAlgorithmConfig.width = 0;
    s.m_graphAlgorithmConfig.height = 0;
}

bool AlgorithmManager::isZaskGraphEmpty() const { return imp_->m_graphBuilder->getGraphs().currentGraphs.empty(); }
const std::string& AlgorithmManager::getConfigKey() const { return imp_->m_configKey; }
bool AlgorithmManager::hasEffectGraphs() const { return imp_->m_hasEffectGraphs; }

}  // namespace VQE
