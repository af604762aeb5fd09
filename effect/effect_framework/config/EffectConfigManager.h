#pragma once
// Per render manager: parses effect packages and caches the records by
// package path, keeps the current effect's record and the composer nodes, and
// from both a table of scene keys with their priorities, which answers
// whether a composer node may be shown beside what is shown already.
//
// Two mutexes: the cache mutex guards only the cache; the config mutex guards
// the current record, the node list, the scene-key table and the switch
// fields of the records (request id, sticker id, force-reload, engine
// switches; the load-report code is atomic but claimed under it too).  When both are
// held the config mutex is taken first.  Records are shared, so one handed out
// stays valid after it leaves the cache or stops being current.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/base/VQEError.h"
#include "effect/effect_framework/config/EffectConfig.h"

namespace VQE {

class EffectConfigHost;
class EffectParser;

// The (scene key, priority) pairs a package contributes for a tag (every
// item when the tag is null or empty); false when it contributes none.
bool getComposerExclusionKeyAndPriority(const vqe_effect_st* config, const char* tag,
                                        std::vector<std::pair<std::string, int32_t>>& out);

class EffectConfigManager {
public:
    EffectConfigManager();
    ~EffectConfigManager();
    EffectConfigManager(const EffectConfigManager&) = delete;
    EffectConfigManager& operator=(const EffectConfigManager&) = delete;

    // `host` may be null (no app callbacks, no duet capability).
    void init(EffectConfigHost* host);

    std::shared_ptr<vqe_effect_st> getEffectConfig(const std::string& path, bool addToCache, bool useCache,
                                                   VQEError* error);
    void clearCacheConfigs();

    bool switchEffect(const std::string& path, uint32_t stickerId, int32_t requestId, int32_t forceReload,
                      const std::string& stickerEngineConfig, VQEError* error);
    std::shared_ptr<vqe_effect_st> getCurrentEffectConfig();
    // A copy of the record's switch settings, taken under the config mutex
    // (a switch to the same package rewrites them in the shared record).
    vqe_effect_switch_st getSwitchSettings(const vqe_effect_st& config);
    // Claims the record's one load report: moves its code from 0 or above to
    // `reported` and gives the request id the report answers.  False when the
    // record was reported (or switched out) already.  Under the config mutex,
    // so the code and the request id are taken together even while a switch
    // re-arms the same record for a new request.
    bool claimLoadReport(vqe_effect_st& config, int32_t reported, int32_t& requestId);

    void setComposerNodes(const std::vector<std::string>& nodes);
    // Rebuilds the scene-key table (and the duet configuration) from the
    // composer nodes and the current effect.
    void rebuildComposerConfig();

    // -1: the new node loses against the old one; 1: they share a scene key
    // and the new one does not lose; 0: nothing to compare.
    int32_t composerExclusionCompare(const std::string& newNodePath, const std::string& oldNodePath,
                                     const std::string& tag);
    // -1: the node loses against a key in `sceneKeys` (merged with the
    // manager's table); 1: a conflict it wins or ties; 0: no conflict.
    int32_t checkComposerExclusion(const std::string& nodePath, const std::string& tag,
                                   std::unordered_map<std::string, int32_t>& sceneKeys);

    void _addSceneKeyPriority(const std::string& key, int32_t priority);

    std::string getBgmPath();
    std::unordered_map<std::string, int32_t> getSceneKeyTable();

private:
    void rebuildComposerConfigLocked();  // the config mutex is held
    void addAllExclusions(const vqe_effect_st& config);

    std::unordered_map<std::string, std::shared_ptr<vqe_effect_st>> m_cache;
    std::mutex m_cacheMutex;
    std::shared_ptr<EffectParser> m_parser;
    std::shared_ptr<vqe_effect_st> m_curEffectConfig;
    std::mutex m_configMutex;
    std::string m_bgmPath;
    size_t m_bgmPathLength = 0;
    std::vector<std::string> m_composerNodes;
    std::unordered_map<std::string, int32_t> m_sceneKeys;
    EffectConfigHost* m_host = nullptr;
};

}  // namespace VQE
