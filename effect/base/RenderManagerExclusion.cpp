// Scene-key exclusion between the active effect and the composer effects.
//
// Effects claim keys with a "*" (such as "Filter*") for the whole effect;
// links claim plain keys for one feature.  Every key is held by one effect
// or feature; the others are switched off through their exclusivity flags
// and pass their input on.  Higher priority wins; among equal priorities the
// node the app added last wins.
#include <algorithm>
#include <limits>

#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

bool isWildcard(const std::string& key) { return key.find('*') != std::string::npos; }

struct FeatureWinner {
    VQEBaseFeature* feature = nullptr;
    vqe_exclusive_item_st item;
    std::string rootPath;
};

struct Ranked {
    int32_t priority;
    int32_t sequence;
    std::string key;
    void* holder;
};

void sortRanked(std::vector<Ranked>& list) {
    std::sort(list.begin(), list.end(), [](const Ranked& a, const Ranked& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.sequence > b.sequence;
    });
}

}  // namespace

int32_t RenderManager::sequenceOf(const std::string& path, const std::string& tag, int32_t fallback) const {
    auto it = m_nodeSequences.find(ComposerPathTag(path, tag));
    return it == m_nodeSequences.end() ? fallback : it->second;
}

bool RenderManager::hasSequence(const std::string& path, const std::string& tag) const {
    return m_nodeSequences.count(ComposerPathTag(path, tag)) != 0;
}

void RenderManager::_processComposerExclusiveScene(const std::vector<std::string>& nodes) {
    auto clearAll = [](VQEEffect* effect) {
        for (VQEBaseFeature* feature : effect->getFeatures())
            if (feature) feature->clearExclusive();
    };
    if (m_activeEffect) clearAll(m_activeEffect);
    for (auto& entry : m_composerEffects) clearAll(entry.second.get());

    std::lock_guard<std::mutex> lock(m_composerLock);
    const bool hasActive = m_activeEffect && m_activeEffect->getConfig();
    const std::string activeRoot = hasActive ? m_activeEffect->getConfig()->rootPath : std::string();
    std::vector<std::pair<std::string, int32_t>> order;
    if (hasActive) order.emplace_back(activeRoot, sequenceOf(activeRoot, "", 0));
    for (const std::string& path : nodes) order.emplace_back(path, m_nodeSequences[ComposerPathTag(path)]);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::reverse(order.begin(), order.end());

    // The highest sequence of (path, key) over an item's composer keys (its
    // tag names without them), or `fallback` when none is known.
    auto itemSequence = [&](const vqe_exclusive_item_st& item, const std::string& path, int32_t fallback) {
        const std::vector<std::string>& keys = item.composerKey.empty() ? item.tagName : item.composerKey;
        int32_t best = std::numeric_limits<int32_t>::min();
        for (const std::string& k : keys) best = std::max(best, sequenceOf(path, k, best));
        return best == std::numeric_limits<int32_t>::min() ? fallback : best;
    };

    std::unordered_map<std::string, VQEEffect*> effectWinners;
    std::unordered_map<std::string, FeatureWinner> featureWinners;
    for (const auto& [path, sequence] : order) {
        VQEEffect* effect = nullptr;
        if (hasActive && path == activeRoot) {
            effect = m_activeEffect;
        } else {
            auto it = m_composerEffects.find(path);
            if (it != m_composerEffects.end()) effect = it->second.get();
        }
        if (!effect || !effect->getConfig()) continue;
        const vqe_effect_st& config = *effect->getConfig();

        for (const vqe_exclusive_item_st& x : config.exclusiveScene) {
            if (!isWildcard(x.sceneKey)) continue;
            if (effect->getExclusive(x.sceneKey)) {
                effect->setExclusive(x.sceneKey, true);
                continue;
            }
            auto w = effectWinners.find(x.sceneKey);
            if (w == effectWinners.end()) {
                effectWinners[x.sceneKey] = effect;
                continue;
            }
            int32_t held = 0;
            w->second->getExclusivePriority(x.sceneKey, held);
            if (held < x.priority) {
                w->second->setExclusive(x.sceneKey, true);
                w->second = effect;
            } else {
                effect->setExclusive(x.sceneKey, true);
            }
        }

        for (const vqe_link_item_st& link : config.links) {
            VQEBaseFeature* feature = effect->getFeature(link.path);
            if (!feature) {
                VQE_LOGE("%s %d Composer currentEffect->getFeature(%s) return nullptr.",
                         "_processComposerExclusiveScene", __LINE__, link.path.c_str());
                continue;
            }
            for (const vqe_exclusive_item_st& y : link.exclusiveScene) {
                if (y.sceneKey.empty() || isWildcard(y.sceneKey)) continue;
                if (!y.composerKey.empty()) {
                    // Keys of nodes that are not there claim nothing.
                    bool named = false;
                    for (const std::string& k : y.composerKey) named = named || hasSequence(path, k);
                    if (!named) continue;
                }
                if (feature->getSceneKeyExclusive(y.sceneKey)) {
                    feature->setSceneKeyExclusive(y.sceneKey, true);
                    continue;
                }
                auto g = featureWinners.find(y.sceneKey);
                if (g == featureWinners.end()) {
                    featureWinners[y.sceneKey] = {feature, y, path};
                    continue;
                }
                FeatureWinner& holder = g->second;
                int32_t u = kDefaultExclusivePriority;
                holder.feature->getExclusivePriority(y.sceneKey, u);
                const int32_t v = y.priority;
                bool featureWins = false;
                if (u != v) {
                    featureWins = u < v;
                } else {
                    const int32_t sF = itemSequence(y, path, sequence);
                    const int32_t sG =
                        itemSequence(holder.item, holder.rootPath, sequenceOf(holder.rootPath, "", -1));
                    featureWins = sG < sF;
                }
                if (featureWins) {
                    holder.feature->setSceneKeyExclusive(y.sceneKey, true);
                    holder = {feature, y, path};
                } else {
                    feature->setSceneKeyExclusive(y.sceneKey, true);
                }
            }
        }
    }

    for (auto it = effectWinners.begin(); it != effectWinners.end();) {
        if (it->second->getExclusive(it->first)) {
            it->second->setExclusive(it->first, true);
            it = effectWinners.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = featureWinners.begin(); it != featureWinners.end();) {
        if (it->second.feature->getSceneKeyExclusive(it->first)) {
            it->second.feature->setSceneKeyExclusive(it->first, true);
            it = featureWinners.erase(it);
        } else {
            ++it;
        }
    }

    std::vector<Ranked> effects;
    for (const auto& [key, effect] : effectWinners) {
        int32_t p = kDefaultExclusivePriority;
        effect->getExclusivePriority(key, p);
        const std::string root = effect->getConfig() ? effect->getConfig()->rootPath : std::string();
        effects.push_back({p, sequenceOf(root, "", -1), key, effect});
    }
    std::vector<Ranked> features;
    for (const auto& [key, winner] : featureWinners) {
        int32_t u = kDefaultExclusivePriority;
        winner.feature->getExclusivePriority(key, u);
        VQEEffect* owner = winner.feature->getEffect();
        const std::string root = owner && owner->getConfig() ? owner->getConfig()->rootPath : std::string();
        int32_t s = sequenceOf(root, "", -1);
        if (!winner.item.composerKey.empty()) {
            int32_t best = std::numeric_limits<int32_t>::min();
            for (const std::string& k : winner.item.composerKey) best = std::max(best, sequenceOf(root, k, best));
            if (best != std::numeric_limits<int32_t>::min()) s = best;
        }
        features.push_back({u, s, key, winner.feature});
    }
    sortRanked(effects);
    sortRanked(features);

    // An effect's wildcard key against the feature keys of other effects that
    // contain its prefix.
    for (const Ranked& e : effects) {
        auto* effect = static_cast<VQEEffect*>(e.holder);
        if (effect->getExclusive(e.key)) continue;
        const std::string prefix = e.key.substr(0, e.key.size() - 1);
        for (const Ranked& f : features) {
            auto* feature = static_cast<VQEBaseFeature*>(f.holder);
            if (feature->getEffect() == effect || f.key.find(prefix) == std::string::npos) continue;
            const bool held = feature->getSceneKeyExclusive(f.key);
            if (f.priority < e.priority) {
                feature->setSceneKeyExclusive(f.key, true);
            } else if (e.priority < f.priority && !held) {
                effect->setExclusive(e.key, true);
                break;
            } else if (e.sequence >= f.sequence) {
                feature->setSceneKeyExclusive(f.key, true);
            } else if (!held) {
                effect->setExclusive(e.key, true);
                break;
            }
        }
    }
}

int32_t RenderManager::checkComposerExclusion(const char* nodePath, const char* tag) {
    std::unordered_map<std::string, int32_t> priorities;
    {
        std::lock_guard<std::mutex> lock(m_exclusiveLock);
        priorities = m_exclusivePriorities;
    }
    return m_configManager.checkComposerExclusion(nodePath ? nodePath : "", tag ? tag : "", priorities);
}

int32_t RenderManager::composerExclusionCompare(const char* newNodePath, const char* oldNodePath, const char* tag) {
    return m_configManager.composerExclusionCompare(newNodePath ? newNodePath : "", oldNodePath ? oldNodePath : "",
                                                    tag ? tag : "");
}

}  // namespace VQE
