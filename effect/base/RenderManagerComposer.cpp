// Composer nodes and composer effects of the render manager.
//
// The app's calls only record what it wants (node lists, reloads, values)
// under m_composerLock; the frame thread builds, rebuilds and removes the
// composer effects, delivers the values and, at a chain build, takes the
// node list over once every composer effect has loaded.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/ProtocolParams.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {

namespace {

constexpr int32_t RES_SUC = 0x100;

std::string withSlash(const std::string& s) {
    if (s.empty() || s.back() == '/') return s;
    return s + "/";
}

template <size_t N>
void copyText(char (&out)[N], const std::string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

VQS::NtfEvent<VQS::ComposerNodeEvent> nodeEvent(const ComposerPathTagValue& v) {
    VQS::ComposerNodeEvent payload{};
    copyText(payload.path, v.path);
    copyText(payload.tag, v.tag);
    payload.value = v.value;
    return VQS::makeNtfEvent(payload);
}

// The event, then the value, to an effect and each of its features.
void deliverValue(VQEEffect* effect, const ComposerPathTagValue& v, const VQS::NtfEvent<VQS::ComposerNodeEvent>& e) {
    effect->handleComposerUpdateNodeEvent(&e);
    for (VQEBaseFeature* feature : effect->getFeatures())
        if (feature) feature->handleComposerUpdateNodeEvent(&e);
    for (VQEBaseFeature* feature : effect->getFeatures())
        if (feature) feature->setIntensity(v.tag, v.value);
}

const vqe_protocol_merge_info* mergeInfoOf(VQEBaseFeature* feature) {
    VQEProtocol* protocol = feature ? feature->getRenderProtocol() : nullptr;
    vqe_protocol_param_st* param = protocol ? protocol->getParam() : nullptr;
    return param ? param->mergeInfo.get() : nullptr;
}

// The state of a package's main file: its modification time, "" when absent.
std::string packageStamp(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(std::filesystem::path(path) / "config.json", error);
    return error ? std::string() : std::to_string(time.time_since_epoch().count());
}

// A value as the shortest decimal text that reads back the same.
std::string decimalText(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

}  // namespace

// ------------------------------------------------------------ node lists

std::vector<std::string> RenderManager::diffOfSortedVector(const std::vector<std::string>& old,
                                                           const std::vector<std::string>& next) {
    size_t i = 0;
    while (i < old.size() && i < next.size() && old[i] == next[i]) ++i;
    // The longest run of `next` from i that `old` holds contiguously after i.
    size_t g = 0;
    while (i + g < next.size() && i + g < old.size()) {
        const auto runBegin = next.begin() + static_cast<std::ptrdiff_t>(i);
        const auto runEnd = runBegin + static_cast<std::ptrdiff_t>(g + 1);
        if (std::search(old.begin() + static_cast<std::ptrdiff_t>(i), old.end(), runBegin, runEnd) == old.end())
            break;
        ++g;
    }
    return std::vector<std::string>(next.begin() + static_cast<std::ptrdiff_t>(i + g), next.end());
}

void RenderManager::applyComposerNodeList(const std::vector<std::string>& nodes) {
    std::vector<std::string> unique;
    std::vector<std::string> tagged;
    std::vector<ComposerPathTagValue> values;
    std::set<std::string> seen;
    for (size_t n = nodes.size(); n-- > 0;) {
        const ComposerNodeParts parts = getComposerPathTagValue(nodes[n]);
        if (parts.parts == 3) values.push_back({parts.path, parts.tag, parts.value});
        if (seen.insert(parts.path).second) unique.push_back(parts.path);
        tagged.push_back(getComposerPathTag(nodes[n]));
    }
    std::reverse(unique.begin(), unique.end());
    std::reverse(tagged.begin(), tagged.end());

    // Values in walk order: for a key given twice, the node nearer the start wins.
    for (const ComposerPathTagValue& v : values) {
        // Only the latest value per (path, key) waits, so the list stays bounded.
        m_pendingNodeValues.erase(std::remove_if(m_pendingNodeValues.begin(), m_pendingNodeValues.end(),
                                                 [&](const ComposerPathTagValue& p) {
                                                     return p.path == v.path && p.tag == v.tag;
                                                 }),
                                  m_pendingNodeValues.end());
        m_pendingNodeValues.push_back(v);
        m_nodeValues[ComposerPathTag(v.path, v.tag)] = v.value;
    }

    const std::vector<std::string> oldPaths = m_composerNodePaths;
    m_composerNodePaths = unique;
    m_composerNodesDirty = true;
    m_addedComposerNodePaths = (oldPaths == unique && !oldPaths.empty()) ? std::vector<std::string>{unique.back()}
                                                                       : diffOfSortedVector(oldPaths, unique);
    for (const std::string& path : m_addedComposerNodePaths)
        m_nodeSequences[ComposerPathTag(path)] = m_nodeSequence.fetch_add(1);

    const std::vector<std::string> oldTags = m_composerNodeTags;
    m_composerNodeTags = tagged;
    const std::vector<std::string> addedTags = (oldTags == tagged && !oldTags.empty())
                                                   ? std::vector<std::string>{tagged.back()}
                                                   : diffOfSortedVector(oldTags, tagged);
    for (const std::string& node : addedTags) m_nodeSequences[ComposerPathTag(node)] = m_nodeSequence.fetch_add(1);

    _removeUnusedComposerKeyvalueRecords();
}

int32_t RenderManager::setComposerEffectNodes(const std::vector<std::string>& nodes) {
    m_configManager.setComposerNodes(nodes);
    std::lock_guard<std::mutex> lock(m_composerLock);
    applyComposerNodeList(nodes);
    return 0;
}

int32_t RenderManager::setComposerEffectNodes_with_tags(const std::vector<std::string>& nodes,
                                                        const std::vector<std::string>& tags) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    m_configManager.setComposerNodes(nodes);
    m_composerTagTexts.clear();
    if (nodes.size() == tags.size())
        for (size_t i = 0; i < nodes.size(); ++i) m_composerTagTexts[getComposerPath(nodes[i], false)] = tags[i];
    applyComposerNodeList(nodes);
    return 0;
}

int32_t RenderManager::reloadComposerEffectNodes(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    m_reloadComposerNodePaths = paths;
    for (const std::string& path : paths) m_nodeSequences[ComposerPathTag(path)] = m_nodeSequence.fetch_add(1);
    return 0;
}

int32_t RenderManager::reloadComposerEffectNodes_with_tags(const std::vector<std::string>& paths,
                                                           const std::vector<std::string>& tags) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    m_reloadComposerNodePaths = paths;
    for (const std::string& path : paths) m_nodeSequences[ComposerPathTag(path)] = m_nodeSequence.fetch_add(1);
    if (paths.size() == tags.size())
        for (size_t i = 0; i < paths.size(); ++i) m_composerTagTexts[paths[i]] = tags[i];
    return 0;
}

int32_t RenderManager::updateComposerEffectNode(const std::string& path, const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    m_pendingNodeValues.erase(std::remove_if(m_pendingNodeValues.begin(), m_pendingNodeValues.end(),
                                             [&](const ComposerPathTagValue& p) {
                                                 return p.path == path && p.tag == key;
                                             }),
                              m_pendingNodeValues.end());
    m_pendingNodeValues.push_back({path, key, value});
    m_nodeValues[ComposerPathTag(path, key)] = value;
    return 0;
}

int32_t RenderManager::updateComposerMultipleEffectNodes(const std::vector<std::string>& paths,
                                                         const std::vector<std::string>& keys,
                                                         const std::vector<float>& values) {
    const size_t n = std::min({paths.size(), keys.size(), values.size()});
    for (size_t i = 0; i < n; ++i) updateComposerEffectNode(paths[i], keys[i], values[i]);
    return 0;
}

int32_t RenderManager::getComposerEffectNodes(std::vector<std::string>& out) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    out = m_composerNodeTags;
    return 0;
}

int32_t RenderManager::getComposerEffectNodeMap(std::map<std::string, std::string>& out) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    out = m_composerTagTexts;
    return 0;
}

int32_t RenderManager::dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    std::lock_guard<std::mutex> lock(m_composerLock);
    std::unordered_map<ComposerPathTag, bool, ComposerPathTagHash> seen;
    for (const std::string& tagged : m_composerNodeTags) {
        const ComposerPathTag pt(tagged);
        seen[pt] = true;
        std::string tagText;
        auto text = m_composerTagTexts.find(pt.path);
        if (text == m_composerTagTexts.end()) text = m_composerTagTexts.find(pt.path.substr(0, pt.path.size() - 1));
        if (text != m_composerTagTexts.end()) tagText = text->second;
        if (!pt.tag.empty()) {
            std::string node = tagged;
            composerStringFormat(node);
            auto value = m_nodeValues.find(pt);
            if (value != m_nodeValues.end()) node += ";" + decimalText(value->second);
            out.emplace_back(node, tagText);
            continue;
        }
        out.emplace_back(pt.path, tagText);
        for (const auto& entry : m_nodeValues) {
            if (entry.first.path != pt.path || seen.count(entry.first)) continue;
            seen[entry.first] = true;
            out.emplace_back(entry.first.path + ";" + entry.first.tag + ";" + decimalText(entry.second), tagText);
        }
    }
    return 0;
}

int32_t RenderManager::dumpComposerEffectMode(bool& enable, int32_t& orderType) {
    enable = m_composerEnable;
    orderType = m_composerOrderType;
    return 0;
}

int32_t RenderManager::getComposerEffectNodeValue(const std::string& path, const std::string& key, float& out) {
    std::shared_ptr<VQEEffect> effect;
    {
        std::lock_guard<std::mutex> lock(m_composerLock);
        auto it = m_composerEffects.find(path);
        if (it == m_composerEffects.end()) return -1;
        effect = it->second;
    }
    for (VQEBaseFeature* feature : effect->getFeatures()) {
        float value = 0.f;
        if (feature && feature->getIntensity(key, value) == 0) {
            out = value;
            return 0;
        }
    }
    return -1;
}

bool RenderManager::checkComposerEffectExist(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    return m_composerEffects.count(path) != 0;
}

std::vector<std::shared_ptr<VQEEffect>> RenderManager::getCurrentComposerEffects() {
    // App-thread callers (text input) meet the frame thread's changes here.
    std::lock_guard<std::mutex> lock(m_composerLock);
    std::vector<std::shared_ptr<VQEEffect>> out;
    for (const std::string& path : m_appliedComposerNodePaths) {
        auto it = m_composerEffects.find(path);
        if (it != m_composerEffects.end()) out.push_back(it->second);
    }
    return out;
}

std::vector<std::string> RenderManager::getComposerNodePaths() {
    std::lock_guard<std::mutex> lock(m_composerLock);
    return m_composerNodePaths;
}

std::vector<std::string> RenderManager::getAddedComposerNodePaths() {
    std::lock_guard<std::mutex> lock(m_composerLock);
    return m_addedComposerNodePaths;
}

int32_t RenderManager::getNodeSequence(const std::string& node) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    auto it = m_nodeSequences.find(ComposerPathTag(node));
    return it == m_nodeSequences.end() ? -1 : it->second;
}

size_t RenderManager::getPendingNodeValueCount() {
    std::lock_guard<std::mutex> lock(m_composerLock);
    return m_pendingNodeValues.size();
}

bool RenderManager::getNodeValue(const std::string& path, const std::string& key, float& out) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    auto it = m_nodeValues.find(ComposerPathTag(path, key));
    if (it == m_nodeValues.end()) return false;
    out = it->second;
    return true;
}

void RenderManager::_removeUnusedComposerKeyvalueRecords() {
    std::unordered_map<ComposerPathTag, float, ComposerPathTagHash> kept;
    for (const std::string& path : m_composerNodePaths)
        for (const auto& entry : m_nodeValues)
            if (VRC::StringUtil::RoughCompare(entry.first.path, path)) kept.emplace(entry.first, entry.second);
    for (const std::string& tagged : m_composerNodeTags) {
        auto it = m_nodeValues.find(ComposerPathTag(tagged));
        if (it != m_nodeValues.end()) kept.emplace(it->first, it->second);
    }
    m_nodeValues.swap(kept);
}

void RenderManager::_removeUnusedComposerIds() {
    std::unordered_map<ComposerPathTag, int32_t, ComposerPathTagHash> kept;
    auto keep = [&](const std::string& node) {
        const ComposerPathTag key(node);
        auto it = m_nodeSequences.find(key);
        kept[key] = it == m_nodeSequences.end() ? 0 : it->second;
    };
    for (const std::string& s : m_composerNodePaths) keep(s);
    for (const std::string& s : m_appliedComposerNodePaths) keep(s);
    for (const std::string& s : m_composerNodeTags) keep(s);
    for (const std::string& s : m_appliedComposerNodeTags) keep(s);
    if (m_activeEffect && m_activeEffect->getConfig()) keep(m_activeEffect->getConfig()->rootPath);
    m_nodeSequences.swap(kept);
}

// --------------------------------------------------------- composer effects

std::shared_ptr<VQEEffect> RenderManager::_buildComposerEffect(const std::string& path, int32_t width,
                                                               int32_t height, bool quiet) {
    std::shared_ptr<vqe_effect_st> record = m_configManager.getEffectConfig(path, true, true, nullptr);
    if (!record) {
        if (!quiet) VQE_LOGE("RenderManager::_buildComposerEffect: effectParser->parse fail, path:%s", path.c_str());
        return nullptr;
    }
    const std::map<std::string, bool> switches =
        EffectConfigParseUtil::processStickerLustrinConfig(m_composerTagTexts[path]);
    // The record is shared with the configuration cache; the switches are
    // handed to the build instead of written into it.
    record->rootPath = withSlash(path);
    record->reservedString = withSlash(path);
    VQEEffect* built = VQEEffect::buildEffect(
        m_effectManager, record, m_effectContext,
        VRC::Viewport(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)), 0, switches);
    if (!built) {
        if (!quiet) VQE_LOGE("RenderManager::_buildComposerEffect, VQEEffect::buildEffect error");
        return nullptr;
    }
    std::shared_ptr<VQEEffect> effect(built);
    for (VQEBaseFeature* feature : effect->getFeatures()) {
        VQEProtocol* protocol = feature ? feature->getRenderProtocol() : nullptr;
        if (!protocol) continue;
        protocol->setRTTag(path + protocol->getTag());
        protocol->setOrderKey(feature->getOrderKey());
    }
    effect->active(true);
    effect->checkResExistOrLoaded();
    return effect;
}

bool RenderManager::_checkComposerEffectAddOrRemoved() {
    if (m_composerNodePaths.size() != m_composerEffects.size()) return true;
    if (m_appliedComposerNodePaths.size() == m_composerNodePaths.size() &&
        m_appliedComposerNodePaths != m_composerNodePaths)
        return true;
    for (const std::string& path : m_composerNodePaths)
        if (!m_composerEffects.count(path)) return true;
    return false;
}

bool RenderManager::_checkComposerEffectViewportChanged(const std::string& path, int32_t width, int32_t height) {
    auto it = m_composerEffects.find(path);
    if (it == m_composerEffects.end()) return false;
    const VRC::Viewport frame(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    for (VQEBaseFeature* feature : it->second->getFeatures())
        if (feature && feature->getViewPort() != frame) return true;
    return false;
}

bool RenderManager::_checkComposerEffectViewportChanged(int32_t width, int32_t height) {
    for (const auto& entry : m_composerEffects)
        if (_checkComposerEffectViewportChanged(entry.first, width, height)) return true;
    return false;
}

void RenderManager::_buildOrUpdateComposerEffects(int32_t width, int32_t height) {
    const bool dirty = m_composerNodesDirty;
    if (dirty || _checkComposerEffectAddOrRemoved()) {
        m_composerNodesDirty = false;
        if (dirty) m_failedComposerNodes.clear();
        bool built = false;
        bool missingUntried = false;
        for (const std::string& path : m_composerNodePaths) {
            if (m_composerEffects.count(path)) continue;
            // A package that built nothing is tried again once its main file
            // appears or changes (it may be written later), quietly until the
            // node list changes.
            auto failed = m_failedComposerNodes.find(path);
            const bool retry = failed != m_failedComposerNodes.end();
            const std::string stamp = packageStamp(path);
            if (retry && failed->second == stamp) continue;
            if (!retry) missingUntried = true;
            std::shared_ptr<VQEEffect> effect = _buildComposerEffect(path, width, height, retry);
            if (effect) {
                m_composerEffects[path] = effect;
                m_failedComposerNodes.erase(path);
                built = true;
            } else {
                m_failedComposerNodes[path] = stamp;
            }
        }
        const bool removedOrMoved =
            m_composerEffects.size() + m_failedComposerNodes.size() != m_composerNodePaths.size() ||
            (m_appliedComposerNodePaths.size() == m_composerNodePaths.size() &&
             m_appliedComposerNodePaths != m_composerNodePaths);
        if (dirty || built || missingUntried || removedOrMoved) {
            m_shouldRebuildChain = true;
            m_effectChanged = true;
        }
    }

    if (!m_reloadComposerNodePaths.empty()) {
        m_shouldRebuildChain = true;
        m_effectChanged = true;
        for (const std::string& path : m_reloadComposerNodePaths) {
            auto it = m_composerEffects.find(path);
            if (it == m_composerEffects.end()) continue;
            m_composerEffects.erase(it);
            std::shared_ptr<VQEEffect> effect = _buildComposerEffect(path, width, height);
            if (effect) {
                m_composerEffects[path] = effect;
            } else {
                VQE_LOGE("%s %d Composer _buildComposerEffect(%s) return nullptr.", "_buildOrUpdateComposerEffects",
                         __LINE__, path.c_str());
            }
        }
        m_reloadComposerNodePaths.clear();
    }

    for (auto it = m_pendingNodeValues.begin(); it != m_pendingNodeValues.end();) {
        const VQS::NtfEvent<VQS::ComposerNodeEvent> event = nodeEvent(*it);
        auto composer = m_composerEffects.find(it->path);
        if (composer != m_composerEffects.end()) {
            deliverValue(composer->second.get(), *it, event);
            it = m_pendingNodeValues.erase(it);
            continue;
        }
        if (m_activeEffect && m_activeEffect->getConfig() &&
            ComposerPathTag(it->path, "") == ComposerPathTag(m_activeEffect->getConfig()->rootPath, "")) {
            if (m_effectManager)
                if (VQS::VqeEventSystem* bus = m_effectManager->getEventSystem()) bus->outsideNtfEvent(event);
            deliverValue(m_activeEffect, *it, event);
            it = m_pendingNodeValues.erase(it);
            continue;
        }
        ++it;  // waits until a node or the active effect has this path
    }

    if (_checkComposerEffectViewportChanged(width, height)) {
        const VRC::Viewport frame(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        for (const auto& entry : m_composerEffects) {
            entry.second->setViewport(frame);
            for (VQEBaseFeature* feature : entry.second->getFeatures())
                if (feature) feature->setViewPort(frame);
        }
    }
}

int32_t RenderManager::_checkComposerEffectResExistOrLoaded() {
    int32_t state = RES_SUC;
    for (const auto& entry : m_composerEffects) state |= entry.second->checkResExistOrLoaded();
    return state;
}

void RenderManager::_removeUnusedComposerEffects(const std::vector<std::string>& keep) {
    std::vector<std::string> removed;
    for (const auto& entry : m_composerEffects)
        if (std::find(keep.begin(), keep.end(), entry.first) == keep.end()) removed.push_back(entry.first);
    if (removed.empty()) return;

    // Sub-features of a removed package leave the main features they were merged into.
    std::vector<VQEBaseFeature*> removedSubs;
    std::vector<VQEBaseFeature*> keptMains;
    for (const auto& entry : m_composerEffects) {
        const bool isRemoved = std::find(removed.begin(), removed.end(), entry.first) != removed.end();
        for (VQEBaseFeature* feature : entry.second->getFeatures()) {
            const vqe_protocol_merge_info* info = mergeInfoOf(feature);
            if (!info) continue;
            if (isRemoved && !info->isMainResourcePackage) removedSubs.push_back(feature);
            if (!isRemoved && info->isMainResourcePackage) keptMains.push_back(feature);
        }
    }
    for (VQEBaseFeature* main : keptMains)
        for (VQEBaseFeature* sub : removedSubs)
            if (main->hasMergedFeature(sub)) main->addFeatureToRemove(sub);

    for (const std::string& path : removed) m_composerEffects.erase(path);
}

void RenderManager::mergeFeatures() {
    std::vector<VQEBaseFeature*> all;
    for (const auto& entry : m_composerEffects)
        for (VQEBaseFeature* feature : entry.second->getFeatures())
            if (feature) all.push_back(feature);

    for (VQEBaseFeature* main : all) {
        const vqe_protocol_merge_info* mainInfo = mergeInfoOf(main);
        if (!mainInfo || !mainInfo->isNeedMerge || !mainInfo->isMainResourcePackage) continue;
        if (main->checkResExistOrLoaded() != RES_SUC) continue;
        std::vector<VQEBaseFeature*> subs;
        for (VQEBaseFeature* feature : all) {
            if (feature == main || feature->getType() != main->getType()) continue;
            const vqe_protocol_merge_info* info = mergeInfoOf(feature);
            if (!info) continue;
            if (std::find(mainInfo->subscribedKeys.begin(), mainInfo->subscribedKeys.end(), info->identity) !=
                mainInfo->subscribedKeys.end())
                subs.push_back(feature);
        }
        VQE_LOGE("RenderManager::mergeFeatures  -- MainFeaturePath:%s", main->getAbsolutePath().c_str());
        bool allLoaded = true;
        for (size_t i = 0; i < subs.size(); ++i) {
            VQE_LOGE("RenderManager::mergeFeatures  -- SubFeature index:%d path:%s", static_cast<int>(i),
                     subs[i]->getAbsolutePath().c_str());
            if (subs[i]->checkResExistOrLoaded() != RES_SUC) {
                allLoaded = false;
                break;
            }
        }
        if (!allLoaded) continue;
        VQE_LOGE("RenderManager::mergeFeatures  --  AllSubFeaturesLoaded  subFeatures size:%d",
                 static_cast<int>(subs.size()));
        bool merged = false;
        for (VQEBaseFeature* sub : subs) {
            merged = main->mergeFeature(sub) || merged;
            sub->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, false);
        }
        if (merged) {
            m_composerNodesApplied = false;
            main->mergeFeaturesEnd();
            if (m_effectManager)
                if (VQS::VqeEventSystem* bus = m_effectManager->getEventSystem())
                    bus->outsideNtfEvent(VQS::makeNtfEvent(VQS::MergeEndEvent{0}));
        }
    }
}

void RenderManager::addComposerFilterGroups(const std::vector<std::string>& nodes, AlgorithmPairs& effectPairs,
                                            std::vector<FilterGroup>& groups) {
    for (const std::string& path : nodes) {
        auto it = m_composerEffects.find(path);
        if (it == m_composerEffects.end()) continue;
        VQEEffect* effect = it->second.get();
        effectPairs[withSlash(effect->getResRoot())] = effect->getRequirement();
        const auto& config = effect->getConfig();
        if (config && config->waitAllLoaded && !(effect->checkResExistOrLoaded() & RES_SUC)) continue;
        vqe_exclusive_item_st item;
        const bool hasItem = effect->findExclusiveSceneItem("Filter*", item);
        FilterGroup group;
        for (VQEBaseFeature* feature : effect->getFeatures()) {
            if (!feature || !(feature->checkResExistOrLoaded() & RES_SUC)) continue;
            bool inGroup = feature->getType() == "Filter";
            if (!inGroup && hasItem)
                for (const std::string& name : item.tagName)
                    if (VRC::StringUtil::RoughCompare(feature->getRelativePath(), name)) inGroup = true;
            if (inGroup)
                group.features.push_back(feature);
            else
                m_renderChain.push_back(feature);
        }
        if (!group.features.empty()) groups.push_back(std::move(group));
    }
}

}  // namespace VQE
