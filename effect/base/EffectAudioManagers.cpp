#include "effect/base/EffectAudioManagers.h"

#include <algorithm>
#include <vector>

#include "effect/audio/AudioManager.h"
#include "effect/audio/AudioManagerV2.h"

namespace VQE {

std::unique_ptr<AudioManagerInterface> makeActionAudioManager() {
    return std::make_unique<ActionAudioManager>(std::make_unique<AudioManager>());
}

// ---------------------------------------------------------------- first version

ActionAudioManager::ActionAudioManager(std::unique_ptr<AudioManager> manager) : m_manager(std::move(manager)) {}
ActionAudioManager::~ActionAudioManager() = default;

void ActionAudioManager::init(DetectActionSystem* actions, const std::shared_ptr<vqe_effect_st>& config) {
    m_manager->init(actions, config);
}
void ActionAudioManager::setMute(bool mute) { m_manager->setMute(mute); }
void ActionAudioManager::setEnable(bool enable) { m_manager->setEnable(enable); }
void ActionAudioManager::setDataSource(const std::string& path) { m_manager->setDataSource(path); }
void ActionAudioManager::stop() { m_manager->stopPlay(); }
void ActionAudioManager::release() { m_manager->release(); }
void ActionAudioManager::pause() { m_manager->pause(); }
void ActionAudioManager::resume() { m_manager->resume(); }
void ActionAudioManager::restartPlay(long, long, const char*) { m_manager->restartPlay(); }
void ActionAudioManager::updateAction(const VRC::CBundle& bundle) { m_manager->updateAction(bundle); }

// ---------------------------------------------------------------- second version

IndexedAudioPlayer::IndexedAudioPlayer(std::unique_ptr<AudioManagerV2> manager) : m_manager(std::move(manager)) {}
IndexedAudioPlayer::~IndexedAudioPlayer() = default;

int32_t IndexedAudioPlayer::getPlayerCount() { return m_manager->getPlayerCount(); }
void IndexedAudioPlayer::setPlayerIndex(int32_t index) { m_manager->setPlayerIndex(index); }
void IndexedAudioPlayer::startPlay() { m_manager->startPlay(); }
void IndexedAudioPlayer::restartPlay() { m_manager->restartPlay(); }
void IndexedAudioPlayer::stopPlay() { m_manager->stopPlay(); }
void IndexedAudioPlayer::setLoop(int32_t loopCount) { m_manager->setLoop(loopCount); }
void IndexedAudioPlayer::setVolume(float volume) { m_manager->setVolume(volume); }
void IndexedAudioPlayer::setLoopIndex(int32_t loopIndex) { m_manager->setCurLoopCnt(loopIndex); }
void IndexedAudioPlayer::setTime(float seconds) { m_manager->seek(seconds); }

void IndexedAudioPlayer::endPlay(int32_t index) {
    m_manager->setPlayerIndex(index);
    m_manager->stopPlay();
}

bool IndexedAudioPlayer::isPlaying(int32_t index) {
    std::vector<int> playing;
    m_manager->getPlayingPlayerIndices(playing);
    return std::find(playing.begin(), playing.end(), index) != playing.end();
}

void IndexedAudioPlayer::pausePlayer(int32_t index) {
    m_manager->setPlayerIndex(index);
    m_manager->pause();
}

void IndexedAudioPlayer::resumePlayer(int32_t index) {
    m_manager->setPlayerIndex(index);
    m_manager->resume();
}

int32_t IndexedAudioPlayer::getLoopIndex(int32_t index) {
    m_manager->setPlayerIndex(index);
    int loop = 0;
    float time = 0.0f;
    return m_manager->getPlayProgress(&loop, &time) ? loop : 0;
}

float IndexedAudioPlayer::getTime(int32_t index) {
    m_manager->setPlayerIndex(index);
    return m_manager->getCurrentPlayTime();
}

void IndexedAudioPlayer::release() { m_manager->release(); }
void IndexedAudioPlayer::setEnable(bool enable) { m_manager->setEnable(enable); }
void IndexedAudioPlayer::setDataSource(const std::string& path) { m_manager->setDataSource(path); }
void IndexedAudioPlayer::setMute(bool mute) { m_manager->setMute(mute); }

}  // namespace VQE
