// Pause and resume, background music, effect audio progress and the music
// beat and audio processing forwards of the effect manager.

#include <chrono>
#include <cstdint>
#include <vector>

#include "effect/Mosa/Cap/AudioProcessCap.h"
#include "effect/Mosa/Cap/MusicBeatCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectAudioFanOut.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/action/DetectActionSystem.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {
namespace {

constexpr int kMsgPauseResume = 0x16;
constexpr int kMsgBackgroundPause = 0x103;
constexpr int kMsgBackgroundResume = 0x104;
constexpr uint32_t kAudioPause = 1;
constexpr uint32_t kBackgroundPause = 2;

long clockMicros() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

template <class Fn>
void forEachPlayer(RenderManager* render, Fn fn) {
    if (render)
        forEachEffectPlayer(render->getActiveEffect(), render->getComposerEnable(), render->getComposerEffects(), fn);
}

template <class Fn>
bool askEffects(RenderManager* render, Fn ask) {
    return render && askEffectsInTurn(render->getActiveEffect(), render->getComposerEnable(),
                                      render->getComposerEffects(), ask);
}

template <class Cap>
Cap* currentCap(const char* name) {
    VQEContext* ctx = VQEContext::instance();
    Cap* cap = ctx ? ctx->getCapAs<Cap>(name) : nullptr;
    if (!cap) VQE_LOGE("EffectManager: no %s in the current context", name);
    return cap;
}
MusicBeatCap* musicBeat() { return currentCap<MusicBeatCap>(kMusicBeatCap); }
AudioProcessCap* audioProcess() { return currentCap<AudioProcessCap>(kAudioProcessCap); }

}  // namespace

bool askEffectsInTurn(VQEEffect* active, bool composerOn, const ComposerEffectMap& composer,
                      const std::function<bool(VQEEffect&)>& ask) {
    bool answer = active ? ask(*active) : false;
    if (answer || !composerOn) return answer;
    for (const auto& entry : composer) {
        if (!entry.second) continue;
        answer = ask(*entry.second);
        if (answer) break;
    }
    return answer;
}

void forEachEffectPlayer(VQEEffect* active, bool composerOn, const ComposerEffectMap& composer,
                         const std::function<void(EffectAudioPlayer&)>& fn) {
    if (active)
        if (EffectAudioPlayer* player = active->getAudioPlayer()) fn(*player);
    if (!composerOn) return;
    for (const auto& entry : composer)
        if (entry.second)
            if (EffectAudioPlayer* player = entry.second->getAudioPlayer()) fn(*player);
}

// ---------------------------------------------------------------- pause

int EffectManager::onPause(int flags) {
    EffectQuorerSetter engine(lustrinHost());
    m_pauseFlag.fetch_or(static_cast<uint32_t>(flags));
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return 0;
    VRC::MessageCenter::sendMessage(kMsgPauseResume, 0, clockMicros(), nullptr);
    const uint32_t bits = static_cast<uint32_t>(flags);
    if ((bits & kBackgroundPause) && !m_backgroundPaused) {
        m_backgroundPaused = true;
        m_hasTimeStamp = false;
    }
    if (bits & kAudioPause) {
        m_audioPaused = true;
        if (m_audioManager) m_audioManager->pause();
    }
    if (m_renderManager) m_renderManager->onPause(flags);
    if (bits & kBackgroundPause) {
        if (m_eventSystem)
            m_eventSystem->ntfEvent(VQS::NtfEvent<VQS::EffectEvent>(VQS::EffectEvent{VQS::VQE_EFFECT_PAUSE, nullptr}));
        VRC::MessageCenter::sendMessage(kMsgBackgroundPause, 0, 0, nullptr);
    }
    VQE_LOG(8, "%s: EffectManager >> onPause, type = %d", "onPause", flags);
    return 0;
}

int EffectManager::onResume(int flags) {
    EffectQuorerSetter engine(lustrinHost());
    m_pauseFlag.fetch_and(~static_cast<uint32_t>(flags));
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return 0;
    VRC::MessageCenter::sendMessage(kMsgPauseResume, 1, clockMicros(), nullptr);
    const uint32_t bits = static_cast<uint32_t>(flags);
    if ((bits & kBackgroundPause) && m_backgroundPaused) {
        // The first frame after coming back starts with delta time 0.
        m_backgroundPaused = false;
        m_hasTimeStamp = false;
    }
    if (bits & kAudioPause) {
        m_audioPaused = false;
        if (m_audioManager) m_audioManager->resume();
    }
    if (m_renderManager) m_renderManager->onResume(flags);
    if (bits & kBackgroundPause) {
        if (m_eventSystem)
            m_eventSystem->ntfEvent(VQS::NtfEvent<VQS::EffectEvent>(VQS::EffectEvent{VQS::VQE_EFFECT_RESUME, nullptr}));
        VRC::MessageCenter::sendMessage(kMsgBackgroundResume, 0, 0, nullptr);
    }
    VQE_LOG(8, "%s: EffectManager >> onResume, type = %d", "onResume", flags);
    return 0;
}

// ---------------------------------------------------------------- background music

int EffectManager::setBgmEnable(bool enable) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return 0;
    m_bgmEnable = enable;
    if (m_audioManager) m_audioManager->setEnable(enable);
    forEachPlayer(m_renderManager.get(), [enable](EffectAudioPlayer& p) { p.setEnable(enable); });
    VQE_LOG(8, "%s: EffectManager >> set bgm enable, bEnable = %d", "setBgmEnable", enable ? 1 : 0);
    return 0;
}

int EffectManager::setBgmDataSource(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return 0;
    const std::string source = path ? path : "";
    if (m_audioManager) m_audioManager->setDataSource(source);
    forEachPlayer(m_renderManager.get(), [&source](EffectAudioPlayer& p) { p.setDataSource(source); });
    return 0;
}

int EffectManager::setAudioMute(bool mute) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    m_audioMute = mute;
    if (m_audioManager) m_audioManager->setMute(mute);
    forEachPlayer(m_renderManager.get(), [mute](EffectAudioPlayer& p) { p.setMute(mute); });
    VQE_LOG(8, "%s: EffectManager >> set bgm mute, isMute = %d", "setAudioMute", mute ? 1 : 0);
    return 0;
}

bool EffectManager::setAudioPlayProgress(const vqe_audio_progress_st* progress, int count) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return true;
    return askEffects(m_renderManager.get(),
                      [&](VQEEffect& e) { return e.setAudioPlayProgress(progress, count); });
}

bool EffectManager::getAudioPlayProgress(vqe_audio_progress_st* progress, int* count, int capacity) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return true;
    int written = 0;
    const bool answer = askEffects(m_renderManager.get(),
                                   [&](VQEEffect& e) { return e.getAudioPlayProgress(progress, written, capacity); });
    if (count) *count = written;
    return answer;
}

int EffectManager::setPlayAudioFunc(PlayAudioFunc func, void* userData) {
    m_playAudioFunc = func;
    m_playAudioUserData = userData;
    return 0;
}

int EffectManager::playInstrumentAudio(const std::vector<std::string>& names) {
    if (!m_playAudioFunc) return -1;
    // Pointers into the names, valid for the duration of the call only.
    std::vector<const char*> pointers;
    pointers.reserve(names.size());
    for (const std::string& n : names) pointers.push_back(n.c_str());
    return m_playAudioFunc(m_playAudioUserData, pointers.data(), static_cast<int>(pointers.size()));
}

void EffectManager::setAudioManagerFactory(AudioManagerFactory factory) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    m_audioManagerFactory = std::move(factory);
}

void EffectManager::processAudioMusic(int32_t kind) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (m_renderManager && (kind == 0 || kind == 256)) {
        std::shared_ptr<vqe_effect_st> current = m_renderManager->getCurEffect();
        checkBgmAndStart(current);
        if (AudioProcessCap* audio = getContext()->getCapAs<AudioProcessCap>(kAudioProcessCap)) {
            VQEContextSetter context(getContext());
            audio->checkAudioAlgWithComposer(false);
        }
        m_currentEffect = current;
    }
    if ((!m_renderManager || !m_renderManager->getActiveEffect()) && m_audioManager) {
        m_audioManager->stop();
        m_audioManager->setDataSource("");
    }
}

void EffectManager::checkBgmAndStart(const std::shared_ptr<vqe_effect_st>& config) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (config && config == m_currentEffect) return;
    // The actions the previous effect's music registered go with it, whatever
    // comes next (once: from here on the new effect is the current one).
    if (m_currentEffect && m_detectActionSystem && m_audioManager && !m_currentEffect->bgms.empty() &&
        m_currentEffect->bgms.front().version != "bgmv2")
        for (const vqe_bgm_st& bgm : m_currentEffect->bgms)
            m_detectActionSystem->unRegisterAction(bgm.actiontype, 0,
                                                   static_cast<uint64_t>(static_cast<int64_t>(bgm.action.triggerType)));
    m_currentEffect = config;
    if (config && !config->bgms.empty() && config->bgms.front().version != "bgmv2") {
        if (!m_audioManager && m_audioManagerFactory) m_audioManager = m_audioManagerFactory();
        if (!m_audioManager) {
            VQE_LOGE("EffectManager: no background-music manager for %s", config->rootPath.c_str());
            return;
        }
        m_audioManager->init(m_detectActionSystem.get(), config);
        m_audioManager->setMute(m_audioMute);
        m_audioManager->setEnable(m_bgmEnable);
        return;
    }
    if (m_audioManager) {
        m_audioManager->stop();
        m_audioManager->setDataSource("");
        m_audioManager->release();
    }
}

// ---------------------------------------------------------------- music beat forwards

int32_t EffectManager::setMusicBeatFilePath(const char* path) {
    MusicBeatCap* cap = musicBeat();
    if (!cap) return -1;
    EffectQuorerSetter engine(lustrinHost());
    return cap->setMusicBeatFilePath(path ? path : "");
}
std::string EffectManager::getMusicBeatFilePath() {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->getMusicBeatFilePath() : std::string();
}
int32_t EffectManager::processMusicBeatData() {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->processMusicBeatData() : -1;
}
int32_t EffectManager::setMusicTimeFunc(float (*func)(void*), void* userData) {
    MusicBeatCap* cap = musicBeat();
    if (!cap) return -1;
    cap->setMusicTimeFunc(func, userData);
    return 0;
}
float EffectManager::getMusicCurrentTime() {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->getMusicCurrentTime() : 0.0f;
}
float EffectManager::getMusicBeatIntensity(float time, float radius) {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->getMusicBeatIntensity(time, radius) : 0.0f;
}
float EffectManager::getMusicBeatDuration(float time, float radius) {
    MusicBeatCap* cap = musicBeat();
    if (!cap) return 0.0f;
    EffectQuorerSetter engine(lustrinHost());
    return cap->getMusicBeatDuration(time, radius);
}
float EffectManager::getMusicBeatCurPitch(float time) {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->getMusicBeatCurPitch(time) : 0.0f;
}
bool EffectManager::checkMusicBeatEmpty() {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->checkMusicBeatEmpty() : true;
}
void EffectManager::setMusicBeatType(int32_t type) {
    if (MusicBeatCap* cap = musicBeat()) cap->setMusicBeatType(type);
}
void EffectManager::setMusicBeatStep(int32_t step) {
    if (MusicBeatCap* cap = musicBeat()) cap->setMusicBeatStep(step);
}
void EffectManager::setMusicBeatRadius(float radius) {
    if (MusicBeatCap* cap = musicBeat()) cap->setMusicBeatRadius(radius);
}
void EffectManager::setMusicBeatOffset(float offset) {
    if (MusicBeatCap* cap = musicBeat()) cap->setMusicBeatOffset(offset);
}
float EffectManager::getMusicBeatMaxPitch() {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->getMusicBeatMaxPitch() : 0.0f;
}
float EffectManager::getMusicBeatMinPitch() {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->getMusicBeatMinPitch() : 0.0f;
}
std::vector<float> EffectManager::getMusicMetadata(const std::string& key) {
    MusicBeatCap* cap = musicBeat();
    return cap ? cap->getMusicMetadata(key) : std::vector<float>();
}

// ---------------------------------------------------------------- audio processing forwards

int EffectManager::enableAudioEffect(bool enable) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->enableAudioEffect(enable) : -1;
}
int EffectManager::setAudioEffectIndex(int index) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->setAudioEffectIndex(index) : -1;
}
int EffectManager::enableAudioProcessByType(int64_t type, bool enable) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->enableAudioProcessByType(type, enable) : -1;
}
int EffectManager::setAudioSpectrumLength(int length) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->setAudioSpectrumLength(length) : -1;
}
int EffectManager::setAudioProcessParamBool(int type, const char* key, bool value) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->setAudioProcessParamBool(type, key, value) : -1;
}
int EffectManager::setAudioProcessParamInt(int type, const char* key, int value) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->setAudioProcessParamInt(type, key, value) : -1;
}
int EffectManager::setAudioProcessParamFloat(int type, const char* key, float value) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->setAudioProcessParamFloat(type, key, value) : -1;
}
int EffectManager::setAudioProcessParamString(int type, const char* key, const char* value) {
    AudioProcessCap* cap = audioProcess();
    return cap ? cap->setAudioProcessParamString(type, key, value) : -1;
}
int EffectManager::useNewAudioSdkApi(bool on) {
    AudioProcessCap* cap = audioProcess();
    if (!cap) return -1;
    cap->useNewAudioSdkApi(on);
    return 0;
}
bool EffectManager::getUseNewAudioSdkApi() {
    AudioProcessCap* cap = audioProcess();
    return cap && cap->getUseNewAudioSdkApi();
}

}  // namespace VQE
