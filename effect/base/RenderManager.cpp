#include "effect/base/RenderManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageCenter.h"
#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/ImageManager.h"
#include "effect/base/PreProcessCluster.h"
#include "effect/algorithm/FacePick/FacePickProcessor.h"
#include "effect/base/RenderUtils.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/config/ComposerNode.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/res/VQEAssetLoaderInterface.h"
#include "foundation/Performance/PerformanceCap.h"
#include "effect/base/LustrinEffectManager.h"
#include "foundation/log/VQELog.h"
#include "platform/corevideo/PixelBuffer.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {

constexpr int32_t RES_LOADING = 0x10;
constexpr int32_t RES_SUC = 0x100;
constexpr int32_t RES_FAIL = 0x1000;
constexpr int32_t RES_PROTOCOL_CHANGED = 0x10000;
constexpr int32_t RES_FEATURE_DESTROYED = 0x100000;
constexpr int kMsgEffectSwitch = 17;
constexpr int64_t kPollMicroseconds = 250;

ComposerPathTag sequenceKey(const std::string& node) { return ComposerPathTag(node); }

std::string stripSlash(const std::string& s) {
    if (!s.empty() && s.back() == '/') return s.substr(0, s.size() - 1);
    return s;
}

std::string withSlash(const std::string& s) {
    if (s.empty() || s.back() == '/') return s;
    return s + "/";
}

std::string printPointer(const void* p) {
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

// The terminal feature: a plain feature whose protocol copies its input to
// the frame's output texture.
class TerminalFeature : public VQEBaseFeature {
public:
    TerminalFeature() { m_type = "Terminal"; }
};

}  // namespace

// The active effect, then (composer mode) every composer effect.
template <class Op>
void RenderManager::forEachShownEffect(Op op) {
    if (m_activeEffect) op(m_activeEffect);
    if (m_composerEnable)
        for (auto& entry : m_composerEffects) op(entry.second.get());
}

RenderManager::RenderManager() = default;

RenderManager::~RenderManager() {
    // The effects' scripts may call back into the effect manager; nothing of
    // ours may be reached once destruction started.
    releaseEffect();
    {
        // Composer effects hold GL objects: they go before the render engine.
        std::lock_guard<std::mutex> lock(m_composerLock);
        m_composerEffects.clear();
    }
    releaseRenderEngine();
}

// ------------------------------------------------------------------ life cycle

int32_t RenderManager::init(RenderManagerHost* effectManager, VRC::RenderApi api) {
    m_effectManager = effectManager;
    m_switchSupervisor.setEffectManager(effectManager);
    m_switchSupervisor.setEffects(&m_effectCache);
    m_switchSupervisor.setConfigManager(&m_configManager);
    // The process's message centre (later calls keep it): players, algorithm
    // wrappers and the effect manager exchange their messages through it.
    VRC::MessageCenter::init();
    m_configManager.init(effectManager);
    createRenderEngine(api);
    FeatureRegisterConfig::registerFeatures();
    initTerminalFeature();
    {
        // A second init replaces the pre-processors and the utilities; the old
        // ones are released here, not leaked.  The message centre stays for
        // the manager's life (features keep its address) and starts empty;
        // features still alive register again at their next draw.
        std::lock_guard<std::mutex> lock(m_chainLock);
        m_preProcessCluster = std::make_unique<PreProcessCluster>();
        m_preProcessCluster->init(m_renderEngine.get());
        m_preProcessCluster->addProcessor(std::make_unique<FacePickProcessor>("face_pick"));
        if (m_timeLineMessageCenter) {
            m_timeLineMessageCenter->clear();
        } else {
            m_timeLineMessageCenter = std::make_shared<TimeLineMessageCenter>();
        }
        if (m_renderUtils) m_renderUtils->release();
        m_renderUtils = std::make_unique<RenderUtils>(m_renderEngine.get());
    }
    m_shouldRebuildChain = true;
    return 0;
}

int32_t RenderManager::init(EffectInterface* effectManager, VRC::RenderApi api, ::ResourceFinder*) {
    auto* host = dynamic_cast<RenderManagerHost*>(effectManager);
    if (effectManager && !host) {
        VQE_LOGE("RenderManager::init: the effect manager does not serve a render manager");
        return -1;
    }
    return init(host, api);
}

int32_t RenderManager::initLustrinRenderScene() { return unavailable("initLustrinRenderScene"); }

int32_t RenderManager::unavailable(const char* operation) {
    VQE_LOG(4, "RenderManager::%s: not initialised", operation);
    return kNotInitialised;
}

void RenderManager::createRenderEngine(VRC::RenderApi api) {
    if (!m_renderEngine) {
        const bool native = m_effectManager && m_effectManager->getEnableNativeBuffer();
        m_renderEngine = VRC::RenderFactory::getInstance()->createRenderEngine(api, native);
        m_algorithmRenderEngine = VRC::RenderFactory::getInstance()->createRenderEngine(api, false);
        if (m_effectContext) m_effectContext->attachRenderEngine(m_renderEngine.get());
    }
    if (!m_imageManager) m_imageManager = std::make_unique<ImageManager>();
}

int32_t RenderManager::initRenderEngine() {
    if (!m_renderEngine) return 0;
    const bool wasInitialized = m_renderEngine->isInitialized();
    if (m_algorithmRenderEngine) m_algorithmRenderEngine->init(false);
    m_renderEngine->init(true);
    if (!wasInitialized && m_imageManager) {
        m_imageManager->setTextureManager(m_renderEngine->getTextureManager());
        if (m_effectManager) m_imageManager->setMemoryLimit(static_cast<int>(m_effectManager->getMaxMemCache()));
    }
    return 0;
}

void RenderManager::initTerminalFeature() {
    std::lock_guard<std::mutex> lock(m_chainLock);
    auto feature = std::make_unique<TerminalFeature>();
    auto* filter = new VQEImageProcessFilter();
    filter->setTag(kTerminalTag);
    filter->setOrderKey(INT32_MAX);
    filter->setEffectInterface(m_effectManager);
    filter->setFeature(feature.get());
    if (m_effectManager) filter->setBlendType(m_effectManager->getEffectColorSpace(), m_effectManager->getWyColorSpace());
    feature->attachProtocol(filter);
    feature->setOrderKey(INT32_MAX);
    feature->setEffectInterface(m_effectManager);
    feature->setEffectManager(m_effectManager);
    feature->attachContext(m_effectContext);
    if (m_renderEngine) filter->attachRenderEngine(m_renderEngine.get());
    // The chain may hold the feature being replaced.
    m_renderChain.clear();
    m_terminalFeature = std::move(feature);
    m_shouldRebuildChain = true;
}

int32_t RenderManager::release() {
    releaseEffect();
    return 0;
}

void RenderManager::releaseEffect() {
    {
        std::lock_guard<std::mutex> lock(m_chainLock);
        m_renderChain.clear();
    }
    std::lock_guard<std::mutex> lock(m_effectLock);
    for (auto& entry : m_effectCache) {
        if (entry.second == m_activeEffect) m_activeEffect = nullptr;
        delete entry.second;
    }
    if (m_activeEffect) delete m_activeEffect;
    m_activeEffect = nullptr;
    if (m_composerEnable) {
        std::lock_guard<std::mutex> composerLock(m_composerLock);
        m_composerEffects.clear();
    }
    m_effectCache.clear();
    if (m_imageManager) m_imageManager->forceCleanUp();
    m_shouldRebuildChain = true;
}

void RenderManager::cleanCache() {
    releaseEffect();
    m_switchSupervisor.cleanCache();
}

void RenderManager::releaseRenderEngine() {
    {
        std::lock_guard<std::mutex> lock(m_chainLock);
        m_renderChain.clear();
        m_builtInFeatures.clear();
        m_builtInFeatureList.clear();
        m_builtInFilter = nullptr;
        m_terminalFeature.reset();
        m_preProcessCluster.reset();
        if (m_renderUtils) m_renderUtils->release();
        m_renderUtils.reset();
    }
    m_imageManager.reset();
    m_renderEngine.reset();
    m_algorithmRenderEngine.reset();
}

// ------------------------------------------------------------ built-in features

void RenderManager::attachFeature(VQEBaseFeature* feature) {
    if (!feature) return;
    std::lock_guard<std::mutex> lock(m_chainLock);
    const std::string& type = feature->getType();
    auto range = m_builtInFeatures.equal_range(type);
    for (auto it = range.first; it != range.second;) {
        if (type != "GeneralEffect" || it->second->getAbsolutePath() == feature->getAbsolutePath())
            it = m_builtInFeatures.erase(it);
        else
            ++it;
    }
    if (type == "Filter") m_builtInFilterSequence = m_nodeSequence.fetch_add(1);
    m_builtInFeatures.emplace(type, feature);
    // The list is refilled from the table at the next build.
    m_builtInFeatureList.clear();
    m_builtInFilter = nullptr;
    if (std::find(m_pendingResume.begin(), m_pendingResume.end(), feature) == m_pendingResume.end())
        m_pendingResume.push_back(feature);
    m_shouldRebuildChain = true;
}

void RenderManager::detachFeature(VQEBaseFeature* feature) {
    if (!feature || !feature->getRenderProtocol()) return;
    std::lock_guard<std::mutex> lock(m_chainLock);
    m_builtInFeatures.erase(feature->getType());
    m_pendingResume.erase(std::remove(m_pendingResume.begin(), m_pendingResume.end(), feature),
                          m_pendingResume.end());
    m_builtInFeatureList.clear();
    m_builtInFilter = nullptr;
    // The chain itself belongs to the frame thread, which reads it without
    // the lock: it is emptied and rebuilt there, at the next frame.
    m_shouldRebuildChain = true;
}

void RenderManager::forgetFeature(VQEBaseFeature* feature) {
    if (!feature) return;
    std::lock_guard<std::mutex> lock(m_chainLock);
    for (auto it = m_builtInFeatures.begin(); it != m_builtInFeatures.end();) {
        if (it->second == feature) {
            it = m_builtInFeatures.erase(it);
        } else {
            ++it;
        }
    }
    m_pendingResume.erase(std::remove(m_pendingResume.begin(), m_pendingResume.end(), feature),
                          m_pendingResume.end());
    m_builtInFeatureList.clear();
    if (m_builtInFilter == feature) m_builtInFilter = nullptr;
    // The chain is emptied, rebuilt and relinked on the frame thread, at the
    // next frame.  Features are forgotten only on release, after
    // releaseEffect has emptied the chain, so no chain entry outlives them.
    m_shouldRebuildChain = true;
}

int32_t RenderManager::getInfoString(std::string& out) {
    out.clear();
    std::lock_guard<std::mutex> lock(m_chainLock);
    for (VQEBaseFeature* feature : m_renderChain) {
        const std::string info = feature->getDebugInfoString();
        if (info.empty()) continue;
        out += feature->getType();
        out += ": \n";
        out += info;
        out += "\n";
    }
    return 0;
}

int32_t RenderManager::setRTTextureFlag(bool on) {
    std::lock_guard<std::mutex> lock(m_chainLock);
    for (auto& entry : m_builtInFeatures) entry.second->setShareMode(on);
    m_rtTextureFlag = on;
    return 0;
}

void RenderManager::applyBuildInItem(const vqe_build_in_item_st& item) {
    auto range = m_builtInFeatures.equal_range(item.type);
    for (auto it = range.first; it != range.second; ++it) it->second->applyBuildInConfig(&item);
}

void RenderManager::applyBuildInConfig() {
    std::lock_guard<std::mutex> lock(m_chainLock);
    if (!m_currentConfig) return;
    for (const auto& item : m_currentConfig->buildIns)
        if (item) applyBuildInItem(*item);
}

void RenderManager::applyBuildInFeature(const vqe_build_in_item_st* item) {
    std::lock_guard<std::mutex> lock(m_chainLock);
    if (!m_currentConfig || !item) return;
    applyBuildInItem(*item);
}

void RenderManager::clearBuildInConfig() {
    std::lock_guard<std::mutex> lock(m_chainLock);
    if (!m_currentConfig) return;
    for (auto& entry : m_builtInFeatures) entry.second->clearBuildIn();
}

void RenderManager::resumeBuildInConfig() {
    std::lock_guard<std::mutex> lock(m_chainLock);
    if (!m_currentConfig) return;
    for (auto& entry : m_builtInFeatures)
        if (entry.second->getRenderProtocol()) entry.second->resumeConfig();
}

void RenderManager::setEnableBuildInItems(const std::string& type, bool enable) {
    if (!m_currentConfig) return;
    for (auto& item : m_currentConfig->buildIns) {
        if (item && item->type == type) {
            item->enable = enable;
            return;
        }
    }
}

const vqe_build_in_item_st* RenderManager::getActiveFeatureConfigInfo(const std::string& type) const {
    if (!m_currentConfig) return nullptr;
    for (const auto& item : m_currentConfig->buildIns)
        if (item && item->type == type) return item.get();
    return nullptr;
}

std::string RenderManager::getBuildInFeatureStates() {
    std::lock_guard<std::mutex> lock(m_chainLock);
    std::string out;
    for (auto& entry : m_builtInFeatures)
        out += entry.first + ":" + std::to_string(entry.second->getFeatureStatus()) + "|";
    return out;
}

int32_t RenderManager::checkBuildInResExistOrLoaded() {
    std::lock_guard<std::mutex> lock(m_chainLock);
    int32_t state = 0;
    for (auto& entry : m_builtInFeatures) state |= entry.second->checkResExistOrLoaded();
    if (m_terminalFeature) state |= m_terminalFeature->checkResExistOrLoaded();
    return state;
}

// ------------------------------------------------------------------ switching

int32_t RenderManager::setEffect(const std::string& path, uint32_t stickerId, int32_t requestId, bool forceReload,
                                 const std::string& stickerConfig, VQEError* error) {
    int32_t result = 1;
    if (!m_configManager.switchEffect(path, stickerId, requestId, forceReload ? 1 : 0, stickerConfig, error)) {
        if (!path.empty()) {
            if (m_effectManager)
                m_effectManager->postRenderMessage(kMsgEffectSwitch, 4, 4097, path.c_str());
            else
                VRC::MessageCenter::postMessage(kMsgEffectSwitch, 4, 4097, path.c_str());
        }
        if (m_effectManager) {
            VQE_LOGA("RenderManager::setEffect ack msg to client reqId=%d strPath=%s", requestId, path.c_str());
            m_effectManager->onEffectMessage(kMsgEffectSwitch, 4, requestId, path.c_str());
        }
        result = 3;
    }
    if (m_effectListener) m_effectListener->onSwitchBegin(path);
    std::lock_guard<std::mutex> lock(m_composerLock);
    if (!m_composerEnable) {
        m_composerNodePaths.clear();
        m_composerTagTexts.clear();
        m_pendingNodeValues.clear();
    }
    m_nodeSequences[sequenceKey(path)] = m_nodeSequence.fetch_add(1);
    return result;
}

template <class Op>
void RenderManager::withActiveEffectProtected(Op op) {
    // The supervisor evicts by position in its recently-used list; with a
    // limit below 1 that would include the effect on screen.  The active
    // effect is hidden from the cache while the supervisor works.
    std::string activeName;
    for (auto& entry : m_effectCache) {
        if (entry.second == m_activeEffect && m_activeEffect) {
            activeName = entry.first;
            break;
        }
    }
    if (!activeName.empty()) m_effectCache.erase(activeName);
    op();
    if (!activeName.empty()) {
        auto it = m_effectCache.find(activeName);
        if (it != m_effectCache.end() && it->second != m_activeEffect) delete it->second;
        m_effectCache[activeName] = m_activeEffect;
    }
}

void RenderManager::setMaxEffectCacheNum(int32_t n) {
    std::lock_guard<std::mutex> lock(m_effectLock);
    withActiveEffectProtected([&] { m_switchSupervisor.setMaxCacheNum(n); });
}

bool RenderManager::isCachedEffect(VQEEffect* effect) const {
    if (!effect) return false;
    for (const auto& entry : m_effectCache)
        if (entry.second == effect) return true;
    return false;
}

void RenderManager::eraseNodeSequence(const std::string& rootPath) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    m_nodeSequences.erase(sequenceKey(rootPath));
}

VQEEffect* RenderManager::buildEffect(const std::shared_ptr<vqe_effect_st>& config, int32_t width, int32_t height) {
    if (!config) return nullptr;
    const vqe_effect_switch_st settings = m_configManager.getSwitchSettings(*config);
    return VQEEffect::buildEffect(m_effectManager, config, m_effectContext,
                                  VRC::Viewport(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)),
                                  settings.stickerId, settings.stickerEngineSwitches);
}

bool RenderManager::prepareEffectResV2(int32_t width, int32_t height) {
    if (checkBuildInResExistOrLoaded() & RES_PROTOCOL_CHANGED) m_shouldRebuildChain = true;
    if (m_composerEnable && (_checkComposerEffectResExistOrLoaded() & RES_PROTOCOL_CHANGED))
        m_shouldRebuildChain = true;

    std::lock_guard<std::mutex> lock(m_effectLock);
    if (m_activeEffect && !isCachedEffect(m_activeEffect)) {
        // Evicted or deleted elsewhere: forget it without reading it.
        eraseNodeSequence(m_activeRootPath);
        m_activeEffect = nullptr;
        m_activeRootPath.clear();
    }
    std::shared_ptr<vqe_effect_st> cfg = m_configManager.getCurrentEffectConfig();
    m_effectChanged = false;

    if ((!cfg || cfg->loadState == 0) && cfg != m_currentConfig) {
        if (m_activeEffect) eraseNodeSequence(m_activeRootPath);
        m_switchSupervisor.onEffectLoadFinish(m_currentConfig.get(), EFFECT_LOAD_ABANDONED);
        withActiveEffectProtected([&] { m_switchSupervisor.refreshEffect(""); });
        m_switchSupervisor.onEffectLoadFinish(cfg.get(), EFFECT_LOAD_SUCCEEDED);
        m_currentConfig.reset();
        if (m_activeEffect) m_activeEffect->active(false);
        m_activeEffect = nullptr;
        m_activeRootPath.clear();
        m_lastResState = 0;
        m_shouldRebuildChain = true;
        m_effectChanged = true;
    } else if (cfg && cfg != m_currentConfig) {
        if (m_imageManager) m_imageManager->forceCleanUp();
        if (m_activeEffect && m_currentConfig &&
            sequenceKey(m_currentConfig->rootPath) != sequenceKey(cfg->rootPath))
            eraseNodeSequence(m_activeRootPath);
        m_switchSupervisor.onEffectLoadFinish(m_currentConfig.get(), EFFECT_LOAD_ABANDONED);
        m_currentConfig = cfg;
        if (m_activeEffect) m_activeEffect->active(false);
        m_activeEffect = nullptr;

        auto cached = m_effectCache.find(cfg->name);
        if (cached != m_effectCache.end()) {
            VQEEffect* old = cached->second;
            const auto& oldConfig = old ? old->getConfig() : nullptr;
            if (old && oldConfig && stripSlash(oldConfig->rootPath) == stripSlash(cfg->rootPath)) {
                if (m_configManager.getSwitchSettings(*cfg).forceReload != 0) {
                    VQEEffect* rebuilt = buildEffect(cfg, width, height);
                    if (rebuilt) {
                        delete old;
                        cached->second = rebuilt;
                        m_activeEffect = rebuilt;
                    } else {
                        VQE_LOGI("RenderManager::Build effect error, use old effect!");
                        m_activeEffect = old;
                    }
                } else {
                    m_activeEffect = old;
                }
            } else {
                delete old;
                m_effectCache.erase(cached);
            }
        }
        if (!m_activeEffect) {
            VQEEffect* built = buildEffect(cfg, width, height);
            if (!built) {
                m_switchSupervisor.onEffectLoadFinish(cfg.get(), EFFECT_LOAD_FAILED);
                m_currentConfig.reset();
                m_activeRootPath.clear();
                m_shouldRebuildChain = true;
                return true;
            }
            m_effectCache[cfg->name] = built;
            m_activeEffect = built;
        }
        m_activeRootPath = cfg->rootPath;
        m_activeReachedSuccess = false;
        m_activeEffect->active(true);
        m_lastResState = 0;
        m_shouldRebuildChain = true;
        m_effectChanged = true;
    }

    if (m_currentConfig) {
        const std::string name = m_currentConfig->name;
        withActiveEffectProtected([&] { m_switchSupervisor.refreshEffect(name); });
    }

    if (m_composerEnable) {
        std::lock_guard<std::mutex> composerLock(m_composerLock);
        _buildOrUpdateComposerEffects(width, height);
        std::vector<std::string> keep = m_composerNodePaths;
        keep.insert(keep.end(), m_appliedComposerNodePaths.begin(), m_appliedComposerNodePaths.end());
        _removeUnusedComposerEffects(keep);
    }

    int32_t state = 0;
    if (m_activeEffect) {
        m_activeEffect->update();
        state = m_activeEffect->checkResExistOrLoaded();
        if (state == RES_SUC) m_activeReachedSuccess = true;
    }
    if (m_composerEnable) state |= _checkComposerEffectResExistOrLoaded();
    if (state != m_lastResState) {
        m_lastResState = state;
        if (state != RES_LOADING) {
            if (state & RES_FEATURE_DESTROYED) {
                VQE_LOGI("+++++RenderManager::clearDestroyedFeatures !");
                m_shouldRebuildChain = true;
                m_effectChanged = true;
            }
            if (m_activeEffect) m_activeEffect->clearDestroyedFeatures();
            if (m_composerEnable)
                for (auto& entry : m_composerEffects) entry.second->clearDestroyedFeatures();
            if (state & RES_PROTOCOL_CHANGED) {
                VQE_LOGI("++++ RenderManager::Load EFFECT_RES_STATE_PROTOCOL_CHANGED!");
                m_shouldRebuildChain = true;
                m_effectChanged = true;
            }
            if (state == RES_SUC) {
                m_shouldRebuildChain = true;
                m_effectChanged = true;
                VQE_LOGI("++++RenderManager::Load success...");
                m_switchSupervisor.onEffectLoadFinish(m_currentConfig.get(), EFFECT_LOAD_SUCCEEDED);
            } else if (state == RES_FAIL) {
                VQE_LOGI("++++RenderManager::Load failed!");
                m_switchSupervisor.onEffectLoadFinish(m_currentConfig.get(), EFFECT_LOAD_FAILED);
                return false;
            }
        }
    } else if (state == RES_SUC && m_currentConfig && m_currentConfig->loadState > 0) {
        // The package on screen was asked for again (its record armed with the
        // new request), possibly after a switch away that this thread never
        // saw: nothing changes on screen, but the request is answered.
        m_switchSupervisor.onEffectLoadFinish(m_currentConfig.get(), EFFECT_LOAD_SUCCEEDED);
    }
    return true;
}

int32_t RenderManager::loadResource(int32_t width, int32_t height) {
    initRenderEngine();
    prepareEffectResV2(width, height);
    std::vector<VQEBaseFeature*> builtIns;
    {
        std::lock_guard<std::mutex> lock(m_chainLock);
        for (auto& entry : m_builtInFeatures) builtIns.push_back(entry.second);
    }
    for (VQEBaseFeature* feature : builtIns) feature->loadResource();
    return RES_SUC;
}

int64_t RenderManager::timeoutRounds(int64_t timeoutMicroseconds) {
    if (timeoutMicroseconds < 0) return 9999999;
    const int64_t rounds = static_cast<int64_t>(std::floor(timeoutMicroseconds / 250.0)) + 1;
    return rounds < 1 ? 0 : rounds;
}

int32_t RenderManager::loadResourceWithTimeout(int32_t width, int32_t height, int64_t timeoutMicroseconds) {
    initRenderEngine();
    prepareEffectResV2(width, height);
    int32_t state = RES_SUC;
    if (m_activeEffect) {
        state = m_activeEffect->checkResExistOrLoaded();
    } else {
        VQE_LOGD("%s !!!! effect is null", "loadResourceWithTimeout");
    }
    if (m_composerEnable) state |= _checkComposerEffectResExistOrLoaded();
    if (timeoutMicroseconds == 0) {
        VQE_LOGD("%s !!!! timeoutUs=0", "loadResourceWithTimeout");
        return state == RES_SUC ? 1 : 0;
    }
    const int64_t rounds = timeoutRounds(timeoutMicroseconds);
    for (int64_t round = 0; round <= rounds; ++round) {
        if (state == RES_SUC) {
            if (buildChainV2(width, height) == 0) updateStickerAssignedModelsInfo();
            return 1;
        }
        if (round == rounds) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(kPollMicroseconds));
        const bool prepared = prepareEffectResV2(width, height);
        // A failed effect is switched out at the next preparation; without an
        // effect there is nothing left to wait for (waiting would only end
        // when the rounds are used up).
        if (!prepared)
            state = RES_FAIL;
        else if (m_activeEffect)
            state = m_activeEffect->checkResExistOrLoaded();
        else
            state = m_composerEnable && !m_composerEffects.empty() ? _checkComposerEffectResExistOrLoaded() : RES_FAIL;
        if (state & RES_FAIL) {
            VQE_LOGE("RenderManager loadResourceWithTimeout load effect %s fail!",
                     m_activeEffect ? m_activeEffect->getName().c_str() : "");
            return 0;
        }
    }
    return 0;
}

std::shared_ptr<vqe_effect_st> RenderManager::getCurEffect() {
    if (m_currentConfig && (m_currentConfig->loadState == 1 || m_currentConfig->loadState == -1))
        return m_currentConfig;
    return nullptr;
}

VQEEffect* RenderManager::getEffectByName(const char* name) {
    if (!name) return nullptr;
    if (m_activeEffect && m_activeEffect->getName() == name) return m_activeEffect;
    for (const auto& effect : getCurrentComposerEffects())
        if (effect->getName() == name) return effect.get();
    return nullptr;
}

// ------------------------------------------------------------------- the chain

int32_t RenderManager::changeType2Priority(int32_t changeType) {
    switch (changeType) {
        case 0: return 1000;
        case 1: return 9999;
        case 2: return 0;
        case 4: return 1000;
        default:
            VQE_LOGE("%s %d: Composer: changetype not recognized, use EXCLUSIVE_DEFAULT_PRIORITY(%d) as default",
                     "changeType2Priority", __LINE__, kDefaultExclusivePriority);
            return kDefaultExclusivePriority;
    }
}

void RenderManager::selectOneFeatureOf(VQEBaseFeature* feature, VQEBaseFeature* builtIn) {
    switch (feature->getChangeType()) {
        case 1:
            m_renderChain.push_back(feature);
            builtIn->setFeatureEnable(4);
            break;
        case 3:
            m_renderChain.push_back(feature);
            break;
        case 4:
            if (m_effectChanged || builtIn->getFeatureEnable() == 2) {
                m_effectChanged = true;
                m_renderChain.push_back(feature);
                builtIn->setFeatureEnable(2);
            } else {
                m_renderChain.push_back(builtIn);
                builtIn->setFeatureEnable(3);
            }
            break;
        default:
            break;
    }
}

void RenderManager::processFilterExclusive(const std::vector<FilterGroup>& groups) {
    std::lock_guard<std::mutex> lock(m_composerLock);
    std::vector<VQEBaseFeature*> winners;
    int32_t priority = 0;
    int32_t sequence = 0;
    bool coexist = false;
    bool haveWinner = false;
    if (m_builtInFilter && m_builtInFilter->getFeatureEnable() == 1) {
        winners = {m_builtInFilter};
        priority = kDefaultExclusivePriority;
        sequence = m_builtInFilterSequence;
        haveWinner = true;
    }
    for (const FilterGroup& group : groups) {
        if (group.features.empty()) continue;
        VQEBaseFeature* first = group.features.front();
        VQEEffect* effect = first->getEffect();
        const int32_t changeType = first->getChangeType();
        if (changeType == 3) {
            m_renderChain.insert(m_renderChain.end(), group.features.begin(), group.features.end());
            continue;
        }
        vqe_exclusive_item_st item;
        const bool hasItem = effect && effect->findExclusiveSceneItem("Filter*", item);
        const int32_t g = hasItem ? item.priority : changeType2Priority(changeType);
        const bool cx = hasItem && item.coexistForSamePriority;
        int32_t h = 0;
        if (effect && effect->getConfig()) {
            auto it = m_nodeSequences.find(sequenceKey(effect->getConfig()->rootPath));
            if (it != m_nodeSequences.end()) h = it->second;
        }
        if (!haveWinner) {
            winners = group.features;
            priority = g;
            coexist = cx;
            sequence = h;
            haveWinner = true;
        } else if (g == priority && cx && coexist) {
            winners.insert(winners.end(), group.features.begin(), group.features.end());
            coexist = true;
            sequence = std::max(sequence, h);
        } else if (priority < g || (g == priority && h >= sequence)) {
            winners = group.features;
            priority = g;
            coexist = cx;
            sequence = h;
        }
    }
    for (VQEBaseFeature* feature : winners) {
        feature->clearExclusive();
        m_renderChain.push_back(feature);
    }
}

int32_t RenderManager::buildChainV2(int32_t width, int32_t height) {
    if (!m_shouldRebuildChain) return 1;
    if (m_rebuildChainActive) {
        m_effectChanged = true;
        m_rebuildChainActive = false;
    }
    if (m_effectManager) {
        if (LustrinEngine::PerformanceCap* perf = m_effectManager->getPerformanceCap())
            if (auto* stats = perf->getStatisticsFrameCost(LustrinEngine::PET_EFFECT_SWITCH))
                stats->trigStatisticsPoint("RenderManager::setEffect m_configManager.buildChainV2 001");
    }
    AlgorithmPairs effectPairs;
    AlgorithmPairs featurePairs;
    {
        std::lock_guard<std::mutex> lock(m_chainLock);
        // Only features still attached: one replaced or detached since may be gone.
        for (VQEBaseFeature* feature : m_pendingResume) {
            for (const auto& entry : m_builtInFeatures) {
                if (entry.second != feature) continue;
                feature->resumeConfig();
                break;
            }
        }
        m_pendingResume.clear();
        m_renderChain.clear();
        m_selectOneFeatures.clear();
        if (m_builtInFeatureList.empty()) {
            m_builtInFilter = nullptr;
            for (auto& entry : m_builtInFeatures) {
                if (entry.second->getType() == "Filter")
                    m_builtInFilter = entry.second;
                else
                    m_builtInFeatureList.push_back(entry.second);
            }
        }

        const bool composerLoaded = m_composerEnable && _checkComposerEffectResExistOrLoaded() == RES_SUC;
        if (composerLoaded) {
            std::lock_guard<std::mutex> composerLock(m_composerLock);
            _removeUnusedComposerEffects(m_composerNodePaths);
            _removeUnusedComposerIds();
        }

        std::vector<FilterGroup> groups;
        if (m_activeEffect) {
            effectPairs[withSlash(m_activeEffect->getResRoot())] = m_activeEffect->getRequirement();
            const auto& config = m_activeEffect->getConfig();
            const bool waiting = config && config->waitAllLoaded && !m_activeReachedSuccess &&
                                 !(m_activeEffect->checkResExistOrLoaded() & RES_SUC);
            if (!waiting) {
                FilterGroup group;
                for (VQEBaseFeature* feature : m_activeEffect->getFeatures()) {
                    if (!feature || !(feature->checkResExistOrLoaded() & RES_SUC)) continue;
                    if (feature->getType() == "Filter") {
                        group.features.push_back(feature);
                        continue;
                    }
                    const vqe_build_in_item_st* item = getActiveFeatureConfigInfo(feature->getType());
                    if (!item)
                        m_renderChain.push_back(feature);
                    else if (item->enable)
                        m_selectOneFeatures.push_back(feature);
                }
                for (VQEBaseFeature* feature : m_selectOneFeatures) {
                    VQEBaseFeature* match = nullptr;
                    for (VQEBaseFeature* builtIn : m_builtInFeatureList) {
                        if (builtIn->getType() == feature->getType() && builtIn->getFeatureEnable() != 0) {
                            match = builtIn;
                            break;
                        }
                    }
                    if (match)
                        selectOneFeatureOf(feature, match);
                    else
                        m_renderChain.push_back(feature);
                }
                if (!group.features.empty()) groups.push_back(std::move(group));
            }
        }

        if (m_composerEnable) {
            std::vector<std::string> nodes = m_appliedComposerNodePaths;
            if (composerLoaded) {
                std::lock_guard<std::mutex> effectLock(m_effectLock);
                std::lock_guard<std::mutex> composerLock(m_composerLock);
                nodes = m_composerNodePaths;
                m_appliedComposerNodePaths = m_composerNodePaths;
                m_appliedComposerNodeTags = m_composerNodeTags;
                m_composerNodesApplied = true;
            }
            addComposerFilterGroups(nodes, effectPairs, groups);
            _processComposerExclusiveScene(nodes);
        }

        processFilterExclusive(groups);

        for (VQEBaseFeature* builtIn : m_builtInFeatureList) {
            const int enable = builtIn->getFeatureEnable();
            if (enable == 1) {
                m_renderChain.push_back(builtIn);
            } else if (enable >= 2 && enable <= 4) {
                const bool typeInChain = std::any_of(m_renderChain.begin(), m_renderChain.end(), [&](VQEBaseFeature* f) {
                    return f->getType() == builtIn->getType();
                });
                if (!typeInChain) {
                    builtIn->setFeatureEnable(1);
                    m_renderChain.push_back(builtIn);
                }
            }
        }
        if (m_terminalFeature) m_renderChain.push_back(m_terminalFeature.get());

        std::sort(m_renderChain.begin(), m_renderChain.end(), [](VQEBaseFeature* a, VQEBaseFeature* b) {
            if (a->getOrderKey() != b->getOrderKey()) return a->getOrderKey() < b->getOrderKey();
            return a->getMinorOrderKey() < b->getMinorOrderKey();
        });

        const VRC::Viewport frame(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        // The bridge converts results and events only for chains that hold an engine filter.
        LustrinEffectManager* bridge = lustrinBridge();
        if (bridge) bridge->setEngineFilterFlag(false);
        for (size_t i = 0; i < m_renderChain.size(); ++i) {
            VQEBaseFeature* feature = m_renderChain[i];
            feature->removeAllTargets();
            const VRC::Viewport viewport = feature->getViewPort();
            if (VQEProtocol* protocol = feature->getRenderProtocol()) {
                protocol->setOrderKey(feature->getOrderKey());
                if (bridge && protocol->hasSceneEngineFilter()) bridge->setEngineFilterFlag(true);
            }
            if (viewport != frame) feature->setViewPort(frame);
            if (i + 1 < m_renderChain.size()) feature->addTarget(m_renderChain[i + 1], 0);
        }

        if (m_effectListener) {
            m_requireParam = VRC::CBundle();
            for (VQEBaseFeature* feature : m_renderChain) {
                if (feature != m_terminalFeature.get() && !feature->getAbsolutePath().empty() &&
                    feature->getRenderProtocol())
                    featurePairs[feature->getAbsolutePath()] = feature->getRequirement();
                if (VRC::CBundle* param = feature->getRequireParam()) m_requireParam = *param;
            }
            m_shouldRebuildChain = false;
            if (m_effectManager) {
                for (auto& entry : m_effectManager->getFeatureAlgorithmPairs()) {
                    auto it = featurePairs.find(entry.first);
                    if (it != featurePairs.end()) it->second = entry.second;
                }
                for (auto& entry : m_effectManager->getEffectAlgorithmPairs()) {
                    auto it = effectPairs.find(entry.first);
                    if (it != effectPairs.end()) it->second = entry.second;
                }
            }
            const VqeRequirement requirement = mergeRequirement(effectPairs, featurePairs);
            if (m_effectManager) {
                m_effectManager->setEffectAlgorithmPairs(effectPairs);
                m_effectManager->setFeatureAlgorithmPairs(featurePairs);
            }
            m_effectListener->onSwitchEnd(m_currentConfig ? m_currentConfig->name : std::string(), requirement,
                                          m_lastResState);
            bool slamCoexist = m_currentConfig && m_currentConfig->slamCoexist;
            const bool composerMode = m_composerEnable;
            if (composerMode) {
                for (auto& entry : m_composerEffects) {
                    m_effectListener->onSwitchEnd(entry.second->getName(), requirement,
                                                  entry.second->checkResExistOrLoaded());
                    if (entry.second->getConfig() && entry.second->getConfig()->slamCoexist) slamCoexist = true;
                }
            }
            if (m_effectManager) {
                m_effectManager->refreshAlgorithmGraphConfig(m_activeEffect, m_composerEffects, composerMode);
                m_effectManager->setStickerUseSlamCoexist(slamCoexist);
            }
        } else {
            m_shouldRebuildChain = false;
        }
    }
    onNotifyBuildChainEnd();
    if (m_composerEnable && m_composerNodesApplied) mergeFeatures();

    if (m_rtTextureFlag) {
        for (VQEBaseFeature* feature : m_renderChain) {
            VQEProtocol* protocol = feature->getRenderProtocol();
            if (!protocol) continue;
            if (feature->getShareMode()) protocol->setOutputTexture(nullptr);
            protocol->setRTTextureFlag(feature->getShareMode());
            protocol->setRTTextureFlagMakeupV2(feature->getShareMode());
            protocol->setStatusChanged(true);
        }
        if (m_renderEngine) {
            m_renderEngine->getTextureManager()->clearTexturePool();
            m_renderEngine->clearDepthStencilTargetPoll();
        }
    }
    return 0;
}

void RenderManager::onNotifyBuildChainEnd() {
    for (VQEBaseFeature* feature : m_renderChain) feature->onNotifyBuildChainEnd();
}

namespace {
// The pair of the feature's absolute path (root and relative path), found
// without joining the two: this runs for every feature on every frame.
const VqeRequirement* pairOfFeature(const AlgorithmPairs& pairs, const VQEBaseFeature& feature) {
    const std::string& root = feature.getRootDir();
    const std::string& relative = feature.getRelativePath();
    for (const auto& entry : pairs) {
        const std::string& key = entry.first;
        if (key.size() == root.size() + relative.size() && key.compare(0, root.size(), root) == 0 &&
            key.compare(root.size(), relative.size(), relative) == 0)
            return &entry.second;
    }
    return nullptr;
}
}  // namespace

VqeRequirement RenderManager::mergeRequirement(const AlgorithmPairs& effectPairs, const AlgorithmPairs& featurePairs) {
    VqeRequirement requirement;
    for (const auto& entry : effectPairs) requirement |= entry.second;
    for (VQEBaseFeature* feature : m_renderChain) {
        if (feature->getExclusive(EXCLUSIVE_ALL_PARAM)) continue;
        if (const VqeRequirement* pair = pairOfFeature(featurePairs, *feature)) requirement |= *pair;
    }
    return requirement;
}

void RenderManager::updateStickerAssignedModelsInfo() {
    if (!m_effectManager) {
        VQE_LOGE("RenderManager::updateStickerAssignedModelsInfo Error, effectManager is nullptr");
        return;
    }
    std::map<std::string, std::vector<vqe_assigned_model_item_st>> table;
    if (m_activeEffect && m_activeEffect->getConfig() && !m_activeEffect->getConfig()->assignedModels.empty())
        table[m_activeEffect->getResRoot()] = m_activeEffect->getConfig()->assignedModels;
    if (m_composerEnable)
        for (const auto& effect : getCurrentComposerEffects())
            if (effect->getConfig() && !effect->getConfig()->assignedModels.empty())
                table[effect->getResRoot()] = effect->getConfig()->assignedModels;
    m_effectManager->setAssignedModels(table);
}

VQEBaseFeature* RenderManager::getRenderChainFeatureByOrderKey(int32_t orderKey, int32_t n) {
    std::vector<VQEBaseFeature*> matches;
    for (VQEBaseFeature* feature : m_renderChain)
        if (feature->getOrderKey() == orderKey) matches.push_back(feature);
    if (matches.empty()) return nullptr;
    const size_t index = std::min<size_t>(static_cast<size_t>(std::max(n, 0)), matches.size() - 1);
    VQEBaseFeature* feature = matches[index];
    for (auto& entry : m_builtInFeatures)
        if (entry.second == feature) return feature;
    return nullptr;
}

VqeRequirement RenderManager::getRequirement() {
    std::lock_guard<std::mutex> lock(m_chainLock);
    VqeRequirement requirement;
    for (VQEBaseFeature* feature : m_renderChain) requirement |= feature->getRequirement();
    return requirement;
}

// -------------------------------------------------------------------- frames

const char* RenderManager::extraOutputName(uint32_t usage) {
    if (!(usage & kUsageExtraOutput)) return nullptr;
    switch (usage & 0xffff) {
        case 1: return "tout_cam0";
        case 2: return "tout_cam1";
        case 4: return "tout_game0";
        case 8: return "tout_game1";
        case 16: return "tout_layout0";
        case 32: return "tout_layout1";
        default: return nullptr;
    }
}

int32_t RenderManager::calcFacePickNum() {
    int32_t n = 0;
    if (m_activeEffect && m_activeEffect->getConfig()) n = std::max(n, m_activeEffect->getConfig()->facePickNum);
    if (m_composerEnable)
        for (auto& entry : m_composerEffects)
            if (entry.second->getConfig()) n = std::max(n, entry.second->getConfig()->facePickNum);
    return n;
}

int32_t RenderManager::setFlushFlag(vqe_flush_mode mode) {
    VQE_LOGI("%s: isenable = %d", "setFlushFlag", static_cast<int>(mode));
    m_flushMode = mode;
    return 0;
}

int32_t RenderManager::setMaxMemCache(uint32_t) {
    if (m_imageManager && m_effectManager) m_imageManager->setMemoryLimit(static_cast<int>(m_effectManager->getMaxMemCache()));
    return 0;
}

VRC::Texture* RenderManager::getCurSrcTexture() {
    return m_renderEngine ? m_renderEngine->getTextureManager()->getTexture(kSrcTextureName) : nullptr;
}

VRC::Texture* RenderManager::getCurDstTexture() {
    return m_renderEngine ? m_renderEngine->getTextureManager()->getTexture(kTerminalTag) : nullptr;
}

void RenderManager::resumeRenderEnv() {
    if (m_renderEngine) m_renderEngine->getRenderDevice()->prepare();
}

void RenderManager::applyFlushMode() {
    VRC::RenderDevice* device = m_renderEngine ? m_renderEngine->getRenderDevice() : nullptr;
    if (!device) {
        if (m_flushMode != VQE_FLUSH_NONE) VQE_LOGE("RenderManager::beforeRender no Render device!");
        return;
    }
    // Both switches follow the current mode, so a mode set back to 0 (or
    // changed) turns the other switch off again.
    device->m_markFramebuffersDirty = m_flushMode == VQE_FLUSH_FRAMEBUFFERS;
    device->m_flushEachCommand = m_flushMode == VQE_FLUSH_EACH_COMMAND;
}

void RenderManager::bindNativeBuffer(VRC::Texture* texture, void* nativeBuffer) {
    if (!texture) return;
    auto* buffer = static_cast<platform::cv::PixelBuffer*>(nativeBuffer);
    if (!buffer) {
        texture->setNativeBuffer(nullptr);
        return;
    }
    // Refused, the frame goes through the host's GL texture of this name.
    if (!texture->attachNativeBuffer(buffer))
        VQE_LOGW("RenderManager: native buffer %dx%d (format 0x%08x) not used for %s (%ux%u) in this frame",
                 buffer->width(), buffer->height(), buffer->pixelFormat(), texture->getName().c_str(),
                 texture->getWidth(), texture->getHeight());
}

void RenderManager::prepareDevice() {
    VRC::RenderDevice* device = m_renderEngine->getRenderDevice();
    device->prepare();
    device->setClearEnabled(m_deviceFrameFlag);
}

int32_t RenderManager::prepareFrame(int32_t width, int32_t height, VRC::CBundle& bundle) {
    bool updated = false;
    forEachShownEffect([&](VQEEffect* e) {
        e->handleUpdate(&bundle);
        updated = true;
    });
    if (!prepareEffectResV2(width, height)) {
        VQE_LOGI("Prepare effect resouce failed.");
        return -1;
    }
    bundle.SetHandle("active_effect", m_activeEffect);
    bundle.SetHandle("active_config", getCurEffect().get());
    bundle.SetInt("face_pick_num", calcFacePickNum());
    const int32_t built = buildChainV2(width, height);
    if (built == 0) {
        updateStickerAssignedModelsInfo();
    } else if (m_effectManager && m_effectManager->isEffectManager()) {
        const uint64_t version = m_effectManager->algorithmPairsVersion();
        if (version == RenderManagerHost::kUnversionedPairs || version != m_pairsVersion ||
            m_pairsHost != m_effectManager) {
            m_effectPairs = m_effectManager->getEffectAlgorithmPairs();
            m_featurePairs = m_effectManager->getFeatureAlgorithmPairs();
            m_pairsVersion = version;
            m_pairsHost = m_effectManager;
        }
        m_effectManager->processRequirements(mergeRequirement(m_effectPairs, m_featurePairs), true);
    }
    // An effect switched in during this frame sees the bundle once.
    if (!updated) forEachShownEffect([&](VQEEffect* e) { e->handleUpdate(&bundle); });
    return 0;
}

int32_t RenderManager::processTexture(uint32_t srcTexture, void* srcNativeBuffer, int32_t width, int32_t height,
                                      uint32_t dstTexture, void* dstNativeBuffer, VRC::CBundle& bundle) {
    initRenderEngine();
    bundle.SetHandle("timeline_message_center", m_timeLineMessageCenter.get());
    bundle.SetInt("texture_src", static_cast<int>(srcTexture));
    bundle.SetInt("display_width", width);
    bundle.SetInt("display_height", height);
    if (prepareFrame(width, height, bundle) != 0) return -1;
    beforeRender(srcTexture, srcNativeBuffer, dstTexture, dstNativeBuffer, width, height, bundle);
    if (m_preProcessCluster) m_preProcessCluster->process(bundle);
    forEachShownEffect([&](VQEEffect* e) { e->handleBeforeRender(&bundle); });
    if (m_effectManager && m_effectManager->isEffectManager() && m_effectManager->enableFeatureRTReuse())
        updateRenderTargetReuse();
    if (LustrinEffectManager* bridge = lustrinBridge())
        bridge->processLustrinUpdate(srcTexture, srcNativeBuffer, dstTexture, dstNativeBuffer, width, height,
                                     bundle.GetDouble(kFrameTimeStampKey), bundle);
    doRender(bundle);
    emptyAssetTrash();
    afterRender();
    return 0;
}

void RenderManager::beforeRender(uint32_t srcTexture, void* srcNativeBuffer, uint32_t dstTexture,
                                 void* dstNativeBuffer, int32_t width, int32_t height, VRC::CBundle& bundle) {
    applyFlushMode();
    if (!m_renderEngine) return;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    VRC::Texture* src = textures->getOrCreate(kSrcTextureName, srcTexture, VRC::TT_2D, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), VRC::PF_RGBA8);
    int32_t dstWidth = width;
    int32_t dstHeight = height;
    if (bundle.GetBool("_DUET_MODE_")) {
        dstWidth = bundle.GetInt("_DST_TEXTURE_WIDTH_");
        dstHeight = bundle.GetInt("_DST_TEXTURE_HEIGHT_");
    }
    VRC::Texture* dst = textures->getOrCreate(kTerminalTag, dstTexture, VRC::TT_2D, static_cast<unsigned>(dstWidth),
                                              static_cast<unsigned>(dstHeight), VRC::PF_RGBA8);
    if (m_effectManager && m_effectManager->getEnableNativeBuffer()) {
        bindNativeBuffer(src, srcNativeBuffer);
        bindNativeBuffer(dst, dstNativeBuffer);
    }
    prepareDevice();
    if (m_renderChain.empty()) return;
    VQEBaseFeature* first = m_renderChain.front();
    VQEBaseFeature* last = m_renderChain.back();
    first->setInputTexture(src, 0);
    if (last->getRenderProtocol()) last->getRenderProtocol()->setOutputTexture(dst);
    VQEProtocol* firstProtocol = first->getRenderProtocol();
    VQEProtocol* lastProtocol = last->getRenderProtocol();
    if (firstProtocol && lastProtocol) {
        firstProtocol->setFeatureAddress(printPointer(first));
        firstProtocol->setFeatureName(first->getType());
        firstProtocol->setProtocolAddress(printPointer(firstProtocol));
        firstProtocol->setInputFeatureTextureAddress(printPointer(src));
        lastProtocol->setFeatureAddress(printPointer(last));
        lastProtocol->setFeatureName(last->getType());
        lastProtocol->setProtocolAddress(printPointer(lastProtocol));
        lastProtocol->setOutputFeatureTextureAddress(printPointer(dst));
    }
}

void RenderManager::doRenderFeatures(VRC::CBundle& bundle, bool capture) {
    const bool features = !m_effectManager || m_effectManager->isStageEnabled(3);
    const bool terminal = !m_effectManager || m_effectManager->isStageEnabled(2);
    if (!features) {
        if (terminal && m_terminalFeature && m_renderEngine) {
            // A plain copy of the input into the output.
            VQEProtocol* protocol = m_terminalFeature->getRenderProtocol();
            if (protocol) protocol->removeAllTargets();
            m_terminalFeature->setInputTexture(m_renderEngine->getTextureManager()->getTexture(kSrcTextureName), 0);
            if (protocol) protocol->setOutputTexture(getCurDstTexture());
            m_terminalFeature->draw(bundle);
        }
        return;
    }
    if (!m_renderChain.empty()) m_renderChain.front()->draw(bundle);
    if (!capture) return;
    for (size_t i = 0; i < m_renderChain.size(); ++i) {
        VQEBaseFeature* feature = m_renderChain[i];
        VQEProtocol* protocol = feature->getRenderProtocol();
        if (!protocol) continue;
        const std::string address = printPointer(feature);
        protocol->setFeatureName(feature->getType());
        protocol->setProtocolName(feature->getType());
        protocol->setFeatureAddress(address);
        if (feature->getType() == m_captureFeatureName && address == m_captureFeatureAddress) {
            protocol->setCaptureFlag(static_cast<int32_t>(i));
            m_captureFeatureName.clear();
            m_captureFeatureAddress.clear();
        } else {
            protocol->setCaptureFlag(-1);
        }
    }
}

void RenderManager::doRender(VRC::CBundle& bundle) { doRenderFeatures(bundle, true); }

void RenderManager::emptyAssetTrash() {
    // Assets whose last reference went during the frame hold GL objects;
    // they are deleted here, on the GL thread.
    if (!m_effectManager) return;
    if (VQEAssetLoaderInterface* assets = m_effectManager->getAssetSystem()) assets->emptyTrash();
}

void RenderManager::afterRender() {
    scriptRenderFinished();
    if (m_imageManager) m_imageManager->doFrameEndCleanUp();
    if (!m_renderEngine) return;
    if (m_rtTextureFlag) m_renderEngine->getTextureManager()->checkoutOccupyCount();
    m_renderEngine->getTextureManager()->flushTextureCache();
}

bool RenderManager::updateRenderTargetReuse() {
    bool changed = false;
    for (VQEBaseFeature* feature : m_renderChain) {
        VQEProtocol* protocol = feature->getRenderProtocol();
        if (!protocol) continue;
        protocol->tikEnableStatus();
        if (protocol->queryEnableStatusChange()) {
            VQE_LOGD("[dorender before ] %s status change ", protocol->getTag().c_str());
            changed = true;
        }
    }
    if (!changed) return false;

    const size_t n = m_renderChain.size();
    int32_t level = 0;
    forEachShownEffect([&](VQEEffect* e) {
        if (!e->getRTReuseSuitable()) level = kForbidAll;
    });
    std::vector<int32_t> forbid(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (VQEProtocol* protocol = m_renderChain[i]->getRenderProtocol()) {
            forbid[i] = protocol->getReuseForbidLevel();
            level = std::max(level, forbid[i]);
        }
    }
    std::vector<bool> reuse(n, true);
    if (level == kForbidAll) {
        for (size_t i = 0; i < n; ++i) {
            VQEProtocol* protocol = m_renderChain[i]->getRenderProtocol();
            if (protocol && protocol->getRTTextureFlag()) protocol->setOutputTexture(nullptr);
            reuse[i] = false;
        }
    }
    std::vector<bool> notDrawing(n, false);
    for (size_t i = 0; i < n; ++i) {
        VQEProtocol* protocol = m_renderChain[i]->getRenderProtocol();
        if (!protocol) continue;
        notDrawing[i] = !protocol->isEnable() || protocol->getExclusive(EXCLUSIVE_ALL_PARAM) || (forbid[i] & 4);
    }
    for (size_t i = 0; i < n; ++i) {
        VQEProtocol* protocol = m_renderChain[i]->getRenderProtocol();
        if ((forbid[i] & 1) || notDrawing[i] || (protocol && protocol->getTag() == kTerminalTag)) reuse[i] = false;
        if (i > 0 && (forbid[i] & 2)) {
            for (size_t j = i; j-- > 0;) {
                if (notDrawing[j]) continue;
                reuse[j] = false;
                break;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        VQEBaseFeature* feature = m_renderChain[i];
        VQEProtocol* protocol = feature->getRenderProtocol();
        if (!protocol) continue;
        VQE_LOGD("Feature = %s, Type = %s, LustrinType = %s, ReusedFlag = %s,  OutputTexture = %p Enable = %d",
                 protocol->getTag().c_str(), feature->getType().c_str(), "", reuse[i] ? "true" : "false",
                 static_cast<void*>(protocol->getOutputTexture()), protocol->isEnable() ? 1 : 0);
        if (protocol->getRTTextureFlag()) protocol->setOutputTexture(nullptr);
        protocol->setRTTextureFlag(reuse[i]);
        protocol->setRTTextureFlagMakeupV2(reuse[i]);
    }
    m_reuseFlags = reuse;
    if (m_renderEngine) {
        m_renderEngine->getTextureManager()->clearTexturePool();
        m_renderEngine->clearDepthStencilTargetPoll();
    }
    return true;
}

bool RenderManager::beforeRenderMIMO(const vqe_texture_param_st* records, uint32_t count) {
    applyFlushMode();
    if (!m_renderEngine) return false;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    VRC::Texture* src = nullptr;
    VRC::Texture* dst = nullptr;
    const bool nativeBuffers = m_effectManager && m_effectManager->getEnableNativeBuffer();
    for (uint32_t i = 0; i < count; ++i) {
        const vqe_texture_param_st& r = records[i];
        const char* name = nullptr;
        if (r.usage == kUsageInput)
            name = kSrcTextureName;
        else if (r.usage == kUsageOutput)
            name = kTerminalTag;
        else
            name = extraOutputName(r.usage);
        if (!name) {
            VQE_LOGW("RenderManager: texture record %u with usage 0x%x has no name, left out", i, r.usage);
            continue;
        }
        VRC::Texture* t = textures->getOrCreate(name, r.texture, VRC::TT_2D, static_cast<unsigned>(r.width),
                                                static_cast<unsigned>(r.height), VRC::PF_RGBA8);
        if (nativeBuffers) bindNativeBuffer(t, r.nativeBuffer);
        if (r.usage == kUsageInput) src = t;
        if (r.usage == kUsageOutput) dst = t;
    }
    if (!src || !dst)
        VQE_LOGE("Unexpected err! srcTexture:%p, dstTexture:%p", static_cast<void*>(src), static_cast<void*>(dst));
    prepareDevice();
    if (!m_renderChain.empty()) {
        m_renderChain.front()->setInputTexture(src, 0);
        if (VQEProtocol* protocol = m_renderChain.back()->getRenderProtocol()) protocol->setOutputTexture(dst);
    }
    return src && dst;
}

int32_t RenderManager::processTextureMIMO(const vqe_texture_param_st* records, uint32_t count, VRC::CBundle& bundle) {
    initRenderEngine();
    bundle.SetHandle("timeline_message_center", m_timeLineMessageCenter.get());
    const vqe_texture_param_st* input = nullptr;
    const vqe_texture_param_st* output = nullptr;
    for (uint32_t i = 0; records && i < count; ++i) {
        if (records[i].usage == kUsageInput) input = &records[i];
        if (records[i].usage == kUsageOutput) output = &records[i];
    }
    if (!input || !output) {
        VQE_LOGE("RenderManager::processTextureMIMO needs one input and one output record");
        return -1;
    }
    bundle.SetInt("display_width", input->width);
    bundle.SetInt("display_height", input->height);
    if (prepareFrame(input->width, input->height, bundle) != 0) return -1;
    beforeRenderMIMO(records, count);
    if (m_preProcessCluster) m_preProcessCluster->process(bundle);
    forEachShownEffect([&](VQEEffect* e) { e->handleBeforeRender(&bundle); });
    if (LustrinEffectManager* bridge = lustrinBridge())
        bridge->processLustrinUpdate(input->texture, input->nativeBuffer, 0, output->nativeBuffer, input->width,
                                     input->height, bundle.GetDouble(kFrameTimeStampKey), bundle);
    doRenderFeatures(bundle, false);
    emptyAssetTrash();
    afterRender();
    return 0;
}

// ------------------------------------------------------------- time, pause

void RenderManager::tick(double dt) {
    forEachShownEffect([&](VQEEffect* e) { e->tick(dt); });
    m_sceneDeltaTime = dt;
}

LustrinEffectManager* RenderManager::lustrinBridge() const {
    // The bridge runs only while the scene engine is in use.
    if (!m_effectManager || !m_effectManager->getUseLustrin()) return nullptr;
    return m_effectManager->getLustrinEffectManager();
}
void RenderManager::stepToTimeStamp(double t) {
    forEachShownEffect([&](VQEEffect* e) { e->stepToTimeStamp(t); });
}
void RenderManager::scriptUpdate(VRC::CBundle& bundle, double t) {
    forEachShownEffect([&](VQEEffect* e) { e->scriptUpdate(&bundle, t); });
}
void RenderManager::scriptEarlyUpdate(double t) {
    forEachShownEffect([&](VQEEffect* e) { e->scriptEarlyUpdate(t); });
}
void RenderManager::scriptRenderFinished() {
    forEachShownEffect([&](VQEEffect* e) { e->scriptRenderFinished(); });
}
void RenderManager::onPause(int32_t flags) {
    std::lock_guard<std::mutex> lock(m_effectLock);
    std::lock_guard<std::mutex> composerLock(m_composerLock);
    forEachShownEffect([&](VQEEffect* e) { e->onPause(flags); });
}
void RenderManager::onResume(int32_t flags) {
    std::lock_guard<std::mutex> lock(m_effectLock);
    std::lock_guard<std::mutex> composerLock(m_composerLock);
    forEachShownEffect([&](VQEEffect* e) { e->onResume(flags); });
}

}  // namespace VQE

// ------------------------------------------------------------- info text
// The render interface's text form has no size: the effect manager uses the
// string form instead, and this one refuses.

namespace VQE {

int32_t RenderManager::getInfoString(char*) { return unavailable("getInfoString"); }

}  // namespace VQE
