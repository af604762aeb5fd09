#include "effect/effect_framework/config/EffectConfigManager.h"

#include "effect/base/EffectConfigParseUtil.h"
#include "effect/effect_framework/config/ComposerNode.h"
#include "effect/effect_framework/config/EffectConfigHost.h"
#include "effect/effect_framework/config/EffectParser.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {
const char kTag[] = "EffectConfigManager";
}

bool getComposerExclusionKeyAndPriority(const vqe_effect_st* config, const char* tag,
                                        std::vector<std::pair<std::string, int32_t>>& out) {
    if (!config) return false;
    const size_t before = out.size();
    const bool all = !tag || !*tag;
    auto contribute = [&](const vqe_exclusive_item_st& item) {
        if (all) {
            out.emplace_back(item.sceneKey, item.priority);
            return;
        }
        for (const auto& k : item.composerKey) {
            if (k == tag) out.emplace_back(item.sceneKey, item.priority);
        }
        for (const auto& t : item.tagName) {
            if (t == tag) out.emplace_back(item.sceneKey, item.priority);
        }
    };
    for (const auto& item : config->exclusiveScene) contribute(item);
    for (const auto& link : config->links) {
        for (const auto& item : link.exclusiveScene) contribute(item);
    }
    return out.size() > before;
}

EffectConfigManager::EffectConfigManager() = default;
EffectConfigManager::~EffectConfigManager() = default;

void EffectConfigManager::init(EffectConfigHost* host) {
    m_host = host;
    if (m_host) m_host->duetInit();
    if (!m_parser) m_parser = std::make_shared<EffectParser>(host);
}

std::shared_ptr<vqe_effect_st> EffectConfigManager::getEffectConfig(const std::string& path, bool addToCache,
                                                                    bool useCache, VQEError* error) {
    if (useCache) {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        auto it = m_cache.find(path);
        if (it != m_cache.end()) return it->second;
    }
    if (!m_parser) return nullptr;
    std::shared_ptr<vqe_effect_st> config(m_parser->parse(path, error));
    if (!config) {
        VQE_LOGI("%s: Error: Effect config %s parse failed !!!!!!!!!", kTag, path.c_str());
        return nullptr;
    }
    if (addToCache) {
        VQE_LOGI("%s: Effect config %s parse success, effect root dir is %s, add it in cache......", kTag,
                 path.c_str(), config->rootPath.c_str());
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_cache[path] = config;
    }
    return config;
}

void EffectConfigManager::clearCacheConfigs() {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_cache.clear();
}

bool EffectConfigManager::switchEffect(const std::string& path, uint32_t stickerId, int32_t requestId,
                                       int32_t forceReload, const std::string& stickerEngineConfig,
                                       VQEError* error) {
    if (!m_parser) return false;
    std::shared_ptr<vqe_effect_st> config;
    if (!path.empty()) {
        config = getEffectConfig(path, true, forceReload == 0, error);
        // A package that does not parse is refused; the effect on screen stays.
        if (!config) return false;
    } else {
        config = std::make_shared<vqe_effect_st>();
    }

    // App callbacks run after the lock is released, so they may call back in.
    bool notifySwitchedOut = false;
    int32_t previousRequestId = 0;
    std::string previousRoot;
    bool postMusic = false;
    std::string music;
    {
        // Records are shared with the cache: their switch fields change under the config mutex.
        std::lock_guard<std::mutex> lock(m_configMutex);
        if (config == m_curEffectConfig && config->requestId != requestId) {
            // The package on screen asked for again while its previous request
            // waits for its report: that request is superseded and answered
            // here, since the report will carry the new id.  Claimed like a
            // switched-out record, so that only one side answers it.
            int32_t state = config->loadState.load();
            while (state >= 0 && !config->loadState.compare_exchange_weak(state, -2)) {
            }
            if (state >= 0) {
                notifySwitchedOut = true;
                previousRequestId = config->requestId;
                previousRoot = config->rootPath;
            }
        }
        // The request id goes in before the code that arms the report.
        config->requestId = requestId;
        if (!path.empty()) {
            if (config->rootPath.empty()) config->rootPath = path;
            config->forceReload = forceReload;
            config->stickerId = stickerId;
        }
        config->stickerEngineSwitches = EffectConfigParseUtil::processStickerLustrinConfig(stickerEngineConfig);
        config->loadState = path.empty() ? 0 : 1;
        VQE_LOGA("switchEffect set m_curEffectConfig reqId=%d strPath=%s", requestId, path.c_str());
        if (config != m_curEffectConfig) {
            if (m_curEffectConfig) {
                // One compare-exchange: the frame thread may claim the same
                // record's report at any moment, and only one side may answer
                // the request.
                int32_t state = m_curEffectConfig->loadState.load();
                while (state >= 0 && !m_curEffectConfig->loadState.compare_exchange_weak(state, -2)) {
                }
                if (state >= 0) {
                    notifySwitchedOut = true;
                    previousRequestId = m_curEffectConfig->requestId;
                    previousRoot = m_curEffectConfig->rootPath;
                }
            }
            m_curEffectConfig = config;
            rebuildComposerConfigLocked();
        }
        // The music path stays inside the package (the parser checked it already).
        if (!config->bgms.empty() && VQEBasic::PackagePath::resolve(path, config->bgms.front().music_path, music)) {
            m_bgmPath = music;
            m_bgmPathLength = m_bgmPath.size();
            postMusic = true;
        }
    }
    if (m_host && notifySwitchedOut) m_host->onEffectMessage(17, 3, previousRequestId, previousRoot.c_str());
    if (m_host && postMusic) m_host->postRenderMessage(20, 7, static_cast<long>(music.size()), music.c_str());
    return true;
}

std::shared_ptr<vqe_effect_st> EffectConfigManager::getCurrentEffectConfig() {
    std::lock_guard<std::mutex> lock(m_configMutex);
    if (m_curEffectConfig && m_curEffectConfig->loadState < -1) return nullptr;
    return m_curEffectConfig;
}

vqe_effect_switch_st EffectConfigManager::getSwitchSettings(const vqe_effect_st& config) {
    std::lock_guard<std::mutex> lock(m_configMutex);
    vqe_effect_switch_st settings;
    settings.stickerId = config.stickerId;
    settings.forceReload = config.forceReload;
    settings.stickerEngineSwitches = config.stickerEngineSwitches;
    return settings;
}

bool EffectConfigManager::claimLoadReport(vqe_effect_st& config, int32_t reported, int32_t& requestId) {
    std::lock_guard<std::mutex> lock(m_configMutex);
    // The frame abandons the record it worked on when it sees another one;
    // if that record has meanwhile been asked for again (the same package,
    // armed for the newer request), the newer request is not the abandoned
    // one: the frame loads and answers it once it sees the record again.
    if (reported == -2 && m_curEffectConfig.get() == &config) return false;
    int32_t state = config.loadState.load();
    while (state >= 0 && !config.loadState.compare_exchange_weak(state, reported)) {
    }
    if (state < 0) return false;
    requestId = config.requestId.load();
    return true;
}

void EffectConfigManager::setComposerNodes(const std::vector<std::string>& nodes) {
    std::lock_guard<std::mutex> lock(m_configMutex);
    m_composerNodes = nodes;
    rebuildComposerConfigLocked();
}

void EffectConfigManager::addAllExclusions(const vqe_effect_st& config) {
    for (const auto& item : config.exclusiveScene) _addSceneKeyPriority(item.sceneKey, item.priority);
    for (const auto& link : config.links) {
        for (const auto& item : link.exclusiveScene) _addSceneKeyPriority(item.sceneKey, item.priority);
    }
}

void EffectConfigManager::rebuildComposerConfig() {
    std::lock_guard<std::mutex> lock(m_configMutex);
    rebuildComposerConfigLocked();
}

void EffectConfigManager::rebuildComposerConfigLocked() {
    m_sceneKeys.clear();
    if (m_host) m_host->duetReset();
    for (const std::string& node : m_composerNodes) {
        ComposerNodeParts parts = getComposerPathTagValue(node);
        std::shared_ptr<vqe_effect_st> config = getEffectConfig(parts.path, true, true, nullptr);
        if (!config) continue;
        if (!parts.tag.empty()) {
            std::vector<std::pair<std::string, int32_t>> pairs;
            getComposerExclusionKeyAndPriority(config.get(), parts.tag.c_str(), pairs);
            for (const auto& p : pairs) _addSceneKeyPriority(p.first, p.second);
        } else {
            addAllExclusions(*config);
        }
        if (m_host) m_host->duetUpdate(config);
    }
    if (m_curEffectConfig && !m_curEffectConfig->name.empty()) {
        addAllExclusions(*m_curEffectConfig);
        if (m_host) m_host->duetUpdate(m_curEffectConfig);
    }
    double w = 0, h = 0;
    if (m_host) m_host->duetParsedSize(w, h);
    VQE_LOGD("=====debug parsed size = (%lf, %lf)", w, h);
}

void EffectConfigManager::_addSceneKeyPriority(const std::string& key, int32_t priority) {
    auto it = m_sceneKeys.find(key);
    if (it == m_sceneKeys.end()) {
        m_sceneKeys.emplace(key, priority);
    } else if (it->second < priority) {
        it->second = priority;
    }
}

int32_t EffectConfigManager::composerExclusionCompare(const std::string& newNodePath, const std::string& oldNodePath,
                                                      const std::string& tag) {
    std::shared_ptr<vqe_effect_st> newConfig = getEffectConfig(newNodePath, true, true, nullptr);
    std::shared_ptr<vqe_effect_st> oldConfig = getEffectConfig(oldNodePath, true, true, nullptr);
    std::vector<std::pair<std::string, int32_t>> newPairs, oldPairs;
    if (!getComposerExclusionKeyAndPriority(newConfig.get(), tag.c_str(), newPairs)) {
        VQE_LOGI("composerExclusionCompare get exclusion failed! newNodePath: %s, tag: %s", newNodePath.c_str(),
                 tag.c_str());
        return 0;
    }
    if (!getComposerExclusionKeyAndPriority(oldConfig.get(), tag.c_str(), oldPairs)) {
        VQE_LOGI("composerExclusionCompare get exclusion failed! oldNodePath: %s, tag: %s", oldNodePath.c_str(),
                 tag.c_str());
        return 0;
    }
    bool matched = false;
    for (const auto& n : newPairs) {
        for (const auto& o : oldPairs) {
            if (n.first != o.first) continue;
            if (n.second < o.second) return -1;
            matched = true;
        }
    }
    return matched ? 1 : 0;
}

int32_t EffectConfigManager::checkComposerExclusion(const std::string& nodePath, const std::string& tag,
                                                    std::unordered_map<std::string, int32_t>& sceneKeys) {
    std::shared_ptr<vqe_effect_st> config = getEffectConfig(nodePath, true, true, nullptr);
    std::vector<std::pair<std::string, int32_t>> pairs;
    if (!getComposerExclusionKeyAndPriority(config.get(), tag.c_str(), pairs)) {
        VQE_LOGI("checkComposerExclusion get exclusion failed! nodePath: %s, tag: %s", nodePath.c_str(), tag.c_str());
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_configMutex);
        for (const auto& kv : m_sceneKeys) {
            auto it = sceneKeys.find(kv.first);
            if (it == sceneKeys.end()) {
                sceneKeys.emplace(kv.first, kv.second);
            } else if (it->second < kv.second) {
                it->second = kv.second;
            }
        }
    }
    bool conflict = false;
    for (const auto& p : pairs) {
        for (const auto& entry : sceneKeys) {
            if (!isSceneKeyConflict(p.first, entry.first)) continue;
            if (p.second < entry.second) return -1;
            conflict = true;
        }
    }
    return conflict ? 1 : 0;
}

std::string EffectConfigManager::getBgmPath() {
    std::lock_guard<std::mutex> lock(m_configMutex);
    return m_bgmPath;
}

std::unordered_map<std::string, int32_t> EffectConfigManager::getSceneKeyTable() {
    std::lock_guard<std::mutex> lock(m_configMutex);
    return m_sceneKeys;
}

}  // namespace VQE
