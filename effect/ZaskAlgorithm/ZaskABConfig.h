#pragma once
// Decides per algorithm type whether the algorithm graph runs it or leaves it
// to the legacy detection system.  The decision combines the A/B switches
// (allow and block lists), the tags of the active effects, the types the
// active effects and their graphs use, and the adapters' dependencies; it
// is rebuilt lazily after any input changed.  Frame thread only.

#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace VQE {

class AlgorithmManager;
class EffectManager;

// 1: an active effect turns the type's tag on; -1: off; 0: none sets it.
using ZaskAlgorithmStickerABStatus = int32_t;

constexpr int32_t ALGORITHM_ALL = -1;
constexpr int32_t ALGORITHM_VIDEO_BLIT = 3;

class ZaskABConfig {
public:
    using StatusMap = std::unordered_map<int32_t, ZaskAlgorithmStickerABStatus>;
    using TypeMap = std::unordered_map<int32_t, bool>;
    using TagMap = std::unordered_map<int32_t, const char*>;
    using DefaultConfig = std::unordered_multimap<int32_t, std::bitset<128>>;

    ZaskABConfig(EffectManager* effectManager, AlgorithmManager* algorithmManager);

    // Reads the switches; a non-zero mode forces the main types onto the graph.
    void initABConfig(int mode);
    void setTop7AlgABsEnable();
    bool isZaskAlgorithmToExecute(int32_t type);
    bool isActivated();
    bool isAllowListABConfigEnabled(int32_t type) const;
    bool isBlockListABConfigEnabled(int32_t type) const;
    bool isStickerTagEnabled(int32_t type) const;
    bool isStickerTagDisabled(int32_t type) const;
    bool isAnyABEnabled() const;
    void setZaskConfigAlgorithmTypes(const TypeMap& types);
    const TypeMap& getZaskConfigAlgorithmTypes() const { return m_configTypes; }
    void setStickerAlgorithmTags(const StatusMap& tags);
    const StatusMap& getStickerAlgorithmTags() const { return m_stickerTags; }
    // Depth first, dependencies before their dependants; the type itself excluded.
    std::vector<int32_t> getDependFrontAlgorithms(int32_t type);
    void onUpdate();
    const TypeMap& getExecuteTable() const { return m_executeTable; }

    static const TagMap& getAlgorithmTags();
    static const DefaultConfig& getDefaultAlgorithmConfig();

private:
    void collectDependencies(int32_t type, std::vector<int32_t>& out, std::vector<int32_t>& path);

    EffectManager* m_effectManager;
    AlgorithmManager* m_algorithmManager;
    TypeMap m_executeTable;
    StatusMap m_stickerTags;
    TypeMap m_configTypes;
    bool m_dirty = false;
    TypeMap m_allowList;
    TypeMap m_blockList;
};

}  // namespace VQE
