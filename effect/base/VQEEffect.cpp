#include "effect/base/VQEEffect.h"

#include <algorithm>
#include <cstring>

#include "effect/base/DeviceEventRecords.h"
#include "effect/base/EffectAudioPlayer.h"
#include "effect/audio/AudioManagerV2.h"
#include "effect/base/EffectAudioManagers.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/FeatureHookFilter.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/Performance/PerformanceCap.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {

namespace {

constexpr int kStatisticsKind = 3;
constexpr uint32_t kPauseEffectTime = 8;

void statisticsPoint(EffectInterface* effect, const std::string& tag) {
    if (!effect) return;
    if (LustrinEngine::PerformanceCap* perf = effect->getPerformanceCap())
        if (auto* stats = perf->getStatisticsFrameCost(kStatisticsKind)) stats->trigStatisticsPoint(tag);
}

bool sameRoughPath(const std::string& a, const std::string& b) { return VRC::StringUtil::RoughCompare(a, b); }

bool isWildcardKey(const std::string& key) { return key.find('*') != std::string::npos; }

}  // namespace

VQEEffect::VQEEffect() = default;

VQEEffect::~VQEEffect() {
    onDestroy();
    luaGC();
    std::lock_guard<std::mutex> lock(m_audioMutex);
    release();
}

// ----------------------------------------------------------------- building

VQEEffect* VQEEffect::buildEffect(EffectInterface* effect, const std::shared_ptr<vqe_effect_st>& config,
                                  EffectContext* context, const VRC::Viewport& viewport) {
    if (!config) return nullptr;
    return buildEffect(effect, config, context, viewport, config->stickerId, config->stickerEngineSwitches);
}

VQEEffect* VQEEffect::buildEffect(EffectInterface* effect, const std::shared_ptr<vqe_effect_st>& config,
                                  EffectContext* context, const VRC::Viewport& viewport, uint32_t stickerId,
                                  const std::map<std::string, bool>& stickerEngineSwitches) {
    if (!config) return nullptr;
    VQEEffect* e = new VQEEffect();
    e->m_resRoot = config->rootPath;
    if (!e->m_resRoot.empty() && e->m_resRoot.back() != '/') e->m_resRoot += "/";
    e->setConfig(config, effect);
    e->m_viewport = viewport;
    e->m_context = context;
    e->m_name = config->name;

    e->InitEventSystem(effect ? effect->getEventSystem() : nullptr);
    e->initWithlua(dynamic_cast<LuaEventBase*>(effect), e->m_resRoot);
    e->m_effectId = stickerId;
    statisticsPoint(effect, "VQEEffect::buildEffect initWithlua");

    for (const vqe_link_item_st& link : config->links) {
        if (!link.defaultLoad) continue;
        e->addFeature(link.path, link.defaultEnable, stickerEngineSwitches);
        statisticsPoint(effect, "VQEEffect::buildEffect addFeature" + link.path);
    }
    return e;
}

void VQEEffect::setConfig(const std::shared_ptr<vqe_effect_st>& config, EffectInterface* effect) {
    m_config = config;
    m_effectInterface = effect;
    if (!config) return;
    m_slamCoexist = config->slamCoexist;
    m_ownAlgorithmGraph = config->zaskConfig;
    m_eventActions.clear();
    // A package without an events file is normal.
    EffectEventParser::parseEventsFromContent(m_eventActions, m_resRoot + "effect.event");
    for (EventToAction& rule : m_eventActions) rule.eventFlags.assign(rule.events.size(), false);
    if (!config->bgms.empty() && config->bgms.front().version == "bgmv2") {
        auto manager = std::make_unique<AudioManagerV2>();
        manager->init(config, effect);
        manager->setEnable(!effect || effect->getBgmEnable());
        const int first = manager->getDefaultPlayIdx();
        manager->setPlayerIndex(first == -1 ? 0 : first);
        setAudioPlayer(std::make_unique<IndexedAudioPlayer>(std::move(manager)));
    }
}

// ------------------------------------------------------------ type translation

std::string VQEEffect::transFeatureType(EffectInterface* effect, const std::string& type, bool useLustrin) {
    std::string result = type;
    if (type == "LustrinFeatureMetal") {
        if (!effect || !effect->getEnableNativeBuffer()) {
            VQE_LOGD("+++++ VQEEffect: use old engine. Disable lustrin metal feature!\n");
            result = "LustrinFeatureUnknown";
        }
    } else if ((type == "3DStickerV3" || type == "ARV3") && useLustrin) {
        VQE_LOGD("+++++ VQEEffect: use new engine 3DStickerV3!\n");
        result = "Lustrin3DStickerV3";
    } else if (type == "FaceDistortionV2" && useLustrin) {
        VQE_LOGD("+++++ VQEEffect: use new engine FaceDistortionV2!\n");
        result = "LustrinFaceDistortionV2";
    } else if (type == "FaceMakeupV2" && useLustrin) {
        VQE_LOGD("+++++ VQEEffect: use new engine FaceMakeupV2!\n");
        result = "LustrinFaceMakeupV2";
    }

    if (result.find("Lustrin") != std::string::npos) {
        if (!effect || !effect->getUseLustrin()) {
            VQE_LOGD("+++++ VQEEffect: use old engine. Disable lustrin feature!\n");
            result = "LustrinFeatureUnknown";
        }
    } else {
        VQE_LOGD("+++++ VQEEffect: use old engine!\n");
    }
    return result;
}

bool VQEEffect::useSceneEngine(const vqe_link_item_st& link, const std::map<std::string, bool>& flags) {
    EffectInterface* effect = m_effectInterface;
    bool platformHasType = false;
    bool platformFlag = false;
    if (effect) {
        if (const vqe_effect_platform_config_st* platform = effect->getEffectPlatformConfig()) {
            auto entry = platform->compatFeatures.find(link.type);
            if (entry != platform->compatFeatures.end()) {
                platformHasType = true;
                auto value = entry->second.switches.find("use_new_engine");
                platformFlag = value != entry->second.switches.end() && value->second;
            }
        }
    }
    bool makeupFlag = false;
    auto makeup = flags.find("UseLustrinFaceMakeupV2LTG");
    if (makeup != flags.end() && link.type == "FaceMakeupV2" && effect && effect->isEffectManager() && makeup->second)
        makeupFlag = effect->isUseLustrinFaceMakeup();

    bool deciding;
    auto all = flags.find("bLTG");
    auto byType = flags.find(link.type);
    if (all != flags.end())
        deciding = all->second;
    else if (byType != flags.end())
        deciding = byType->second;
    else
        deciding = platformHasType ? platformFlag : makeupFlag;
    return deciding && effect && effect->getUseLustrin();
}

// ------------------------------------------------------------------- features

bool VQEEffect::isLiveFeature(const VQEBaseFeature* feature) const {
    return std::find(m_features.begin(), m_features.end(), feature) != m_features.end();
}

VQEBaseFeature* VQEEffect::addFeature(const std::string& relativePath, bool enable,
                                      const std::map<std::string, bool>& engineFlags) {
    const std::string absolute = m_resRoot + relativePath;
    uint32_t allStatus = 0;
    for (VQEBaseFeature* feature : m_features) {
        if (!feature) continue;
        allStatus |= feature->getFeatureStatus();
        if (!sameRoughPath(feature->getAbsolutePath(), absolute)) continue;
        if (VQEProtocol* protocol = feature->getRenderProtocol())
            feature->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, protocol->isEnable());
        feature->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, enable);
        return feature;
    }

    if (allStatus & VQE_FEATURE_STATUS_DESTROYED) {
        for (AddedFeaturePath& pending : m_pendingAdditions) {
            if (pending.relativePath == relativePath) {
                pending.enable = enable;
                return nullptr;
            }
        }
        m_pendingAdditions.push_back(AddedFeaturePath{relativePath, enable});
        return nullptr;
    }

    if (!m_config) return nullptr;
    const vqe_link_item_st* link = nullptr;
    for (const vqe_link_item_st& candidate : m_config->links) {
        if (sameRoughPath(candidate.path, relativePath)) {
            link = &candidate;
            break;
        }
    }
    if (!link) return nullptr;

    std::string type = transFeatureType(m_effectInterface, link->type, useSceneEngine(*link, engineFlags));
    VQEBaseFeature* feature = VQEFeatureFactory::buildFeature(m_effectInterface, type, m_resRoot, link->path, this);
    if (!feature) return nullptr;

    VQE_LOGD("+++++ VQEEffect: add feature  %s %p", relativePath.c_str(), static_cast<void*>(feature));
    if (m_viewport.isValid()) feature->setViewPort(m_viewport);
    feature->setOrderKey(link->zorder);
    feature->attachContext(m_context);
    feature->setRootDir(m_resRoot);
    feature->setFaceIndex(link->faceIndex);
    feature->setShareMode(link->rtShare);

    m_features.push_back(feature);
    feature->setEffect(this);
    feature->setFeatureStatus(VQE_FEATURE_STATUS_INITED, true);
    if (VQEProtocol* protocol = feature->getRenderProtocol())
        feature->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, protocol->isEnable());
    // The requested state: the link's default when building, the action's or
    // the app's when added later.
    feature->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, enable);
    m_resState |= EFFECT_RES_STATE_LOADING | EFFECT_RES_STATE_PROTOCOL_CHANGED;
    return feature;
}

VQEBaseFeature* VQEEffect::addFeature(VQEBaseFeature* feature, bool enable) {
    if (!feature) return nullptr;
    feature->attachContext(m_context);
    feature->setFeatureEnable(enable ? 1 : 0);
    feature->setFeatureStatus(VQE_FEATURE_STATUS_INITED, true);
    feature->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, enable);
    feature->setRootDir(m_resRoot);
    feature->setEffect(this);
    m_features.push_back(feature);
    return feature;
}

VQEBaseFeature* VQEEffect::addBaseFeature(const std::string& tag, bool hook, bool enable) {
    VQEBaseFeature* found = nullptr;
    for (VQEBaseFeature* feature : m_features) {
        if (feature && feature->getRenderProtocol() && feature->getRenderProtocol()->getTag() == tag) {
            found = feature;
            break;
        }
    }
    std::unique_ptr<VQEBaseFeature> made;
    VQEBaseFeature* feature = found;
    if (!feature) {
        made.reset(new VQEBaseFeature());
        made->setEffectInterface(m_effectInterface);
        feature = made.get();
    }
    FeatureHookFilter* filter = FeatureHookFilter::of(feature->getRenderProtocol());
    if (!filter) {
        filter = FeatureHookFilter::make(hook ? 1 : 0);
        if (!filter) {
            VQE_LOGE("VQEEffect: addBaseFeature %s needs a hook filter, none is registered", tag.c_str());
            return nullptr;
        }
        filter->setHooked(true);
        feature->attachProtocol(filter->asProtocol());
    }
    VQEProtocol* node = filter->asProtocol();
    // The hook sees this effect's results (the render cache) like every node of the chain.
    node->setEffectInterface(m_effectInterface);
    node->setTag(tag);
    node->setEnable(enable);
    filter->setHookFlag(hook ? 1 : 0);
    filter->setBlendSetting(256);
    feature->attachContext(m_context);
    feature->setFeatureEnable(enable ? 1 : 0);
    feature->setFeatureStatus(VQE_FEATURE_STATUS_INITED, true);
    feature->setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, enable);
    feature->setEffect(this);
    if (m_viewport.isValid()) node->setViewport(m_viewport);
    if (made) m_features.push_back(made.release());
    return feature;
}

bool VQEEffect::removeFeature(VQEBaseFeature* feature) {
    auto end = std::remove(m_features.begin(), m_features.end(), feature);
    bool removed = end != m_features.end();
    m_features.erase(end, m_features.end());
    return removed;
}

bool VQEEffect::removeFeature(const std::string& pathOrTag) {
    bool any = false;
    const std::string absolute = m_resRoot + pathOrTag;
    for (VQEBaseFeature* feature : m_features) {
        if (!feature) continue;
        bool byPath = sameRoughPath(feature->getAbsolutePath(), absolute);
        bool byTag = feature->getRenderProtocol() && feature->getRenderProtocol()->getTag() == pathOrTag;
        if (!byPath && !byTag) continue;
        if (byPath)
            VQE_LOGD("+++++ VQEEffect: noreal remove feature %s %p", absolute.c_str(), static_cast<void*>(feature));
        feature->setFeatureStatus(VQE_FEATURE_STATUS_DESTROYED, true);
        m_resState |= EFFECT_RES_STATE_PROTOCOL_CHANGED;
        any = true;
    }
    auto end = std::remove_if(m_pendingAdditions.begin(), m_pendingAdditions.end(), [&](const AddedFeaturePath& p) {
        return sameRoughPath(p.relativePath, pathOrTag);
    });
    if (end != m_pendingAdditions.end()) any = true;
    m_pendingAdditions.erase(end, m_pendingAdditions.end());
    return any;
}

bool VQEEffect::clearDestroyedFeatures() {
    m_features.erase(std::remove(m_features.begin(), m_features.end(), nullptr), m_features.end());
    // One at a time: deleting a feature also removes (and deletes) its clones
    // from this list, so the list is searched afresh after every deletion.
    for (;;) {
        auto it = std::find_if(m_features.begin(), m_features.end(), [](VQEBaseFeature* f) {
            return (f->getFeatureStatus() & VQE_FEATURE_STATUS_DESTROYED) != 0;
        });
        if (it == m_features.end()) break;
        VQEBaseFeature* feature = *it;
        m_features.erase(it);
        VQE_LOGD("+++++ VQEEffect: remove feature %s %p", feature->getAbsolutePath().c_str(),
                 static_cast<void*>(feature));
        feature->setEffect(nullptr);
        delete feature;
    }

    bool added = false;
    std::vector<AddedFeaturePath> pending;
    pending.swap(m_pendingAdditions);
    for (const AddedFeaturePath& p : pending) {
        VQEBaseFeature* feature = addFeature(p.relativePath, p.enable, {});
        if (!feature) continue;
        VQE_LOGD("+++++ VQEEffect: real add feature %s %p", p.relativePath.c_str(), static_cast<void*>(feature));
        added = true;
    }
    return added;
}

VQEBaseFeature* VQEEffect::getFeature(const std::string& pathOrTag) {
    const std::string absolute = m_resRoot + pathOrTag;
    for (VQEBaseFeature* feature : m_features) {
        if (!feature) continue;
        if (sameRoughPath(feature->getAbsolutePath(), absolute)) return feature;
        if (feature->getRenderProtocol() && feature->getRenderProtocol()->getTag() == pathOrTag) return feature;
    }
    return nullptr;
}

VQEBaseFeature* VQEEffect::getFeatureByType(const std::string& type) {
    for (VQEBaseFeature* feature : m_features)
        if (feature && feature->getType() == type) return feature;
    return nullptr;
}

// ------------------------------------------------------------- resource state

int32_t VQEEffect::checkResExistOrLoaded() {
    uint32_t state = EFFECT_RES_STATE_SUC;
    for (VQEBaseFeature* feature : m_features)
        if (feature) state |= static_cast<uint32_t>(feature->checkResExistOrLoaded());
    if (state & EFFECT_RES_STATE_FAIL) {
        VQE_LOGE("%s: VQEEffect EFFECT_RES_STATE_FAIL", "checkResExistOrLoaded");
        state = EFFECT_RES_STATE_FAIL;
    } else if (state & EFFECT_RES_STATE_LOADING) {
        VQE_LOGD("%s: VQEEffect EFFECT_RES_STATE_LOADING", "checkResExistOrLoaded");
        state = EFFECT_RES_STATE_LOADING;
    }

    bool protocolChanged = (m_resState & EFFECT_RES_STATE_PROTOCOL_CHANGED) != 0;
    m_resState &= ~static_cast<uint32_t>(EFFECT_RES_STATE_PROTOCOL_CHANGED);

    if (state != m_resState) {
        m_resState = state;
        if (state & EFFECT_RES_STATE_SUC) {
            for (VQEBaseFeature* feature : m_features)
                if (feature && !(feature->getFeatureStatus() & VQE_FEATURE_STATUS_LOADED))
                    feature->setFeatureStatus(VQE_FEATURE_STATUS_LOADED, true);
            // Ready once per effect: features added after the start (or an
            // effect that started empty) never raise it again.
            if (m_notStarted) {
                VQS::EffectReadyEvent payload{};
                VQS::copyEventText(payload.type, "1");
                VQS::NtfEvent<VQS::EffectReadyEvent> event(payload, VQS::EVENT_QUEUE_LAYER_2);
                event.m_forwardToEngine = 1;
                ntfEvent(event);
                m_notStarted = false;
                scriptOnStart();
                VQE_LOGD("EFFECT_RES_STATE_SUC");
            }
        }
    }
    return static_cast<int32_t>(protocolChanged ? (state | EFFECT_RES_STATE_PROTOCOL_CHANGED) : state);
}

VqeRequirement VQEEffect::getRequirement() { return m_config ? m_config->requirement : VqeRequirement(); }

VqeRequirement VQEEffect::getAllRequirement() {
    VqeRequirement all = getRequirement();
    for (VQEBaseFeature* feature : m_features)
        if (feature) all |= feature->getRequirement();
    return all;
}

void VQEEffect::active(bool value) {
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->active(value);
}

std::string VQEEffect::getFeatureGroupType() {
    std::string out;
    for (VQEBaseFeature* feature : m_features)
        if (feature) out += feature->getType() + ",";
    return out;
}

std::string VQEEffect::getLustrinFeatureType() {
    std::string out;
    size_t listed = 0;
    for (VQEBaseFeature* feature : m_features) {
        if (!feature || feature->getType() != "LustrinFeature" || !feature->getRenderProtocol()) continue;
        out += feature->getRenderProtocol()->getEngineType();
        ++listed;
        if (listed < m_features.size()) out += ",";
    }
    return out;
}

// ------------------------------------------------------------ time and scripts

void VQEEffect::tick(double t) {
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->tick(t);
}

void VQEEffect::stepToTimeStamp(double t) {
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->stepToTimeStamp(t);
}

void VQEEffect::scriptUpdate(VRC::CBundle* bundle, double t) {
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->scriptUpdate(bundle, t);
    LuaEventBase::scriptUpdate(bundle, t);
}

void VQEEffect::scriptEarlyUpdate(double t) {
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->scriptEarlyUpdate(t);
    onEarlyUpdate(t);
}

void VQEEffect::scriptRenderFinished() {
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->scriptRenderFinished();
    LuaEventBase::scriptRenderFinished();
}

void VQEEffect::scriptOnStart() {
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->scriptOnStart();
    onStart();
}

// ---------------------------------------------------------------- exclusivity

bool VQEEffect::findExclusiveSceneItem(const std::string& sceneKey, vqe_exclusive_item_st& out) {
    if (!m_config) return false;
    for (const vqe_exclusive_item_st& item : m_config->exclusiveScene) {
        if (item.sceneKey != sceneKey) continue;
        out = item;
        return true;
    }
    return false;
}

bool VQEEffect::setExclusive(const std::string& sceneKey, bool value) {
    vqe_exclusive_item_st item;
    if (!isWildcardKey(sceneKey) || !findExclusiveSceneItem(sceneKey, item)) return false;
    for (const std::string& tag : item.tagName)
        if (VQEBaseFeature* feature = getFeature(tag)) feature->setExclusive(EXCLUSIVE_ALL_PARAM, value);
    return true;
}

bool VQEEffect::getExclusive(const std::string& sceneKey) {
    vqe_exclusive_item_st item;
    if (!isWildcardKey(sceneKey) || !findExclusiveSceneItem(sceneKey, item)) return false;
    for (const std::string& tag : item.tagName) {
        VQEBaseFeature* feature = getFeature(tag);
        if (feature && feature->getExclusive(EXCLUSIVE_ALL_PARAM)) return true;
    }
    return false;
}

bool VQEEffect::clearExclusive(const std::string& sceneKey) {
    vqe_exclusive_item_st item;
    if (!isWildcardKey(sceneKey) || !findExclusiveSceneItem(sceneKey, item)) return false;
    for (const std::string& tag : item.tagName)
        if (VQEBaseFeature* feature = getFeature(tag)) feature->clearExclusive();
    return true;
}

bool VQEEffect::getExclusivePriority(const std::string& sceneKey, int& priority) {
    vqe_exclusive_item_st item;
    if (!isWildcardKey(sceneKey) || !findExclusiveSceneItem(sceneKey, item)) return false;
    priority = item.priority;
    return true;
}

// ---------------------------------------------------------------------- audio

void VQEEffect::setAudioPlayer(std::unique_ptr<EffectAudioPlayer> player) {
    std::lock_guard<std::mutex> lock(m_audioMutex);
    if (m_audioPlayer) m_audioPlayer->release();
    m_audioPlayer = std::move(player);
    m_pausedPlayers.clear();
}

AudioManagerV2* VQEEffect::getAudioManager() const {
    auto* indexed = dynamic_cast<IndexedAudioPlayer*>(m_audioPlayer.get());
    return indexed ? &indexed->manager() : nullptr;
}

void VQEEffect::onPause(int kind) {
    if ((kind & 1) && m_audioPlayer && !m_audioPaused.exchange(true)) {
        std::lock_guard<std::mutex> lock(m_audioMutex);
        m_pausedPlayers.clear();
        int32_t count = m_audioPlayer->getPlayerCount();
        for (int32_t i = 0; i < count; ++i)
            if (m_audioPlayer->isPlaying(i)) m_pausedPlayers.push_back(i);
        for (int32_t i = 0; i < count; ++i) m_audioPlayer->pausePlayer(i);
    }
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->onPause(kind);
}

void VQEEffect::onResume(int kind) {
    if ((kind & 1) && m_audioPlayer) {
        m_audioPaused = false;
        std::lock_guard<std::mutex> lock(m_audioMutex);
        for (int32_t index : m_pausedPlayers) m_audioPlayer->resumePlayer(index);
        m_pausedPlayers.clear();
    }
    for (VQEBaseFeature* feature : m_features)
        if (feature) feature->onResume(kind);
}

bool VQEEffect::getAudioPlayProgress(vqe_audio_progress_st* out, int& count, int capacity) {
    count = 0;
    if (!m_audioPlayer) return false;
    int32_t players = m_audioPlayer->getPlayerCount();
    for (int32_t i = 0; i < players && count < capacity && out; ++i) {
        if (!m_audioPlayer->isPlaying(i)) continue;
        vqe_audio_progress_st& p = out[count++];
        p.audioIndex = i;
        p.loopIndex = m_audioPlayer->getLoopIndex(i);
        p.time = m_audioPlayer->getTime(i);
        VQE_LOGD("getAudioPlayProgress audioIndex=%d loopIndex=%d, time=%f\n", p.audioIndex, p.loopIndex,
                 static_cast<double>(p.time));
    }
    return true;
}

bool VQEEffect::setAudioPlayProgress(const vqe_audio_progress_st* records, int count) {
    if (!m_audioPlayer) return false;
    int32_t players = m_audioPlayer->getPlayerCount();
    for (int32_t i = 0; i < players; ++i)
        if (m_audioPlayer->isPlaying(i)) m_audioPlayer->endPlay(i);
    for (int i = 0; records && i < count; ++i) {
        m_audioPlayer->setPlayerIndex(records[i].audioIndex);
        m_audioPlayer->setLoopIndex(records[i].loopIndex);
        m_audioPlayer->setTime(records[i].time);
        m_audioPlayer->startPlay();
    }
    return true;
}

// -------------------------------------------------------------------- release

void VQEEffect::release() {
    if (m_audioPlayer) {
        m_audioPlayer->release();
        m_audioPlayer.reset();
    }
    for (const EventToAction& rule : m_eventActions) {
        for (const auto& action : rule.actions) {
            auto* timer = dynamic_cast<const ActionAddTimer*>(action.get());
            if (timer && timer->type == "addTimer")
                removeTimer(timer->timer.timerId, timer->timer.timerType, timer->timer.milliSeconds);
        }
    }
    // One at a time: a feature's deletion also takes its clones out of the list.
    while (!m_features.empty()) {
        VQEBaseFeature* feature = m_features.front();
        m_features.erase(m_features.begin());
        if (!feature) continue;
        feature->setEffect(nullptr);
        delete feature;
    }
    removeConsumers();
}

}  // namespace VQE
