#include "effect/audio/AudioManager.h"

#include "effect/audio/AudioPlayer.h"
#include "effect/effect_framework/action/DetectActionSystem.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace {

constexpr int kActionNone = 0;
constexpr int kActionEnded = 3;

bool present(int status) { return status != kActionNone && status != kActionEnded; }

// The entry's action bits, sign-extended as the configuration's int reads.
uint64_t actionBits(const vqe_bgm_st& entry) {
    return static_cast<uint64_t>(static_cast<int64_t>(entry.action.triggerType));
}

}  // namespace

std::string effectSoundPath(const std::string& root, const std::string& relative) {
    std::string out;
    if (relative.empty() || !VQEBasic::PackagePath::resolve(root, relative, out)) return std::string();
    return out;
}

AudioManager::AudioManager(AudioPlayerFactory factory) : m_factory(std::move(factory)) {}

AudioManager::~AudioManager() {
    Players players;
    std::unique_ptr<AudioPlayerInterface> single;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        players = takePlayersLocked();
        single = std::move(m_single);
    }
}

AudioManager::Players AudioManager::takePlayersLocked() {
    Players players = std::move(m_players);
    m_players.clear();
    m_startCounts.clear();
    m_paused.clear();
    return players;
}

int AudioManager::init() {
    std::unique_ptr<AudioPlayerInterface> old;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    old = std::move(m_single);
    m_single = m_factory ? m_factory(0) : nullptr;
    if (m_single) m_single->init();
    return 0;
}

int AudioManager::init(DetectActionSystem* system, const std::shared_ptr<vqe_effect_st>& config) {
    Players old;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_system = system;
        m_config = config;
        m_current = 0;
        old = takePlayersLocked();
        if (config) {
            for (size_t i = 0; i < config->bgms.size(); ++i) {
                const vqe_bgm_st& entry = config->bgms[i];
                std::unique_ptr<AudioPlayerInterface> player = m_factory ? m_factory(static_cast<int>(i)) : nullptr;
                if (!player) {
                    // Entries and players stay index for index: the rest go unplayed.
                    VQE_LOGE("AudioManager: no player for entry %d", static_cast<int>(i));
                    break;
                }
                player->setIndex(static_cast<int>(i));
                player->init();
                player->setDataSource(effectSoundPath(config->rootPath, entry.music_path));
                player->setLoop(entry.action.triggerLoop == 0 ? 1 : 0);
                m_players.push_back(std::move(player));
                m_startCounts.push_back(0);
                if (system) system->registerAction(entry.actiontype, 0, actionBits(entry));
            }
        }
        if (m_players.size() >= 2) multiEntryRule(kActionNone, 0);
    }
    return 0;  // `old` goes here, outside the lock
}

int AudioManager::release() {
    Players old;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        old = takePlayersLocked();
        m_current = 0;
    }
    return 0;
}

void AudioManager::setDataSource(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_single) m_single->setDataSource(path);
}

void AudioManager::restartPlay() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& p : m_players) p->restartPlay();
}

void AudioManager::startPlay() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& p : m_players) p->startPlay();
}

void AudioManager::stopPlay() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& p : m_players) p->stopPlay();
}

void AudioManager::pause() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_paused.clear();
    for (size_t i = 0; i < m_players.size(); ++i) {
        if (!m_players[i]->isPlaying()) continue;
        m_players[i]->pause();
        m_paused.push_back(i);
    }
    m_current = 0;
}

void AudioManager::resume() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (size_t i : m_paused)
        if (i < m_players.size()) m_players[i]->resume();
    m_paused.clear();
}

bool AudioManager::isPlaying() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return !m_players.empty() && m_players.front()->isPlaying();
}

void AudioManager::setLoop(int count) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& p : m_players) p->setLoop(count == 0 ? 1 : 0);
}

void AudioManager::setVolume(float volume) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_volume = volume;
    if (m_mute) return;
    for (auto& p : m_players) p->setVolume(volume);
}

void AudioManager::setMute(bool mute) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_mute = mute;
    for (auto& p : m_players) p->setVolume(mute ? 0.0f : m_volume);
}

void AudioManager::setEnable(bool enable) {
    if (enable == m_enabled) return;
    if (!enable) pause();
    m_enabled = enable;
}

int AudioManager::getCurrentIndex() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_current;
}

int AudioManager::getStartCount(int index) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return index >= 0 && static_cast<size_t>(index) < m_startCounts.size() ? m_startCounts[index] : 0;
}

size_t AudioManager::getPlayerCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_players.size();
}

// ---------------------------------------------------------------- actions

int AudioManager::entryStatus(const vqe_bgm_st& entry) {
    return m_system ? m_system->getActionStatus(entry.actiontype, 0, actionBits(entry)) : kActionNone;
}

void AudioManager::updateAction(const VRC::CBundle& bundle) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_system || !m_config || m_current < 0 || static_cast<size_t>(m_current) >= m_players.size()) return;
    m_system->processAction(bundle);
    const int status = entryStatus(m_config->bgms[static_cast<size_t>(m_current)]);
    if (m_players.size() == 1)
        singleEntryRule(status);
    else
        multiEntryRule(status, 0);
}

void AudioManager::playerTranslateStage(int stage) {
    if (stage != 1) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    translateLocked(0);
}

void AudioManager::translateLocked(int depth) {
    if (m_players.empty() || !m_config) return;
    m_current = (m_current + 1) % static_cast<int>(m_players.size());
    multiEntryRule(entryStatus(m_config->bgms[static_cast<size_t>(m_current)]), depth + 1);
}

void AudioManager::startEntry(size_t index) {
    VQE_LOG(3, "AudioManager: entry %d starts", static_cast<int>(index));
    ++m_startCounts[index];
    m_players[index]->restartPlay();
}

void AudioManager::stopEntry(size_t index) {
    VQE_LOG(3, "AudioManager: entry %d stops", static_cast<int>(index));
    m_players[index]->pause();
    m_startCounts[index] = 0;
}

bool AudioManager::entryPlaying(size_t index) { return m_players[index]->isPlaying(); }

void AudioManager::singleEntryRule(int status) {
    if (!m_enabled || !m_config || m_current < 0 || static_cast<size_t>(m_current) >= m_players.size()) return;
    const size_t i = static_cast<size_t>(m_current);
    const vqe_bgm_st& entry = m_config->bgms[i];
    const bool on = present(status);
    const bool stopWhenPlaying = entry.action.triggerStop && entryPlaying(i);
    if (entry.actiontype == 0) {
        if (!entryPlaying(i)) startEntry(i);
    } else if (entry.action.triggerDisappear) {
        if (!on) {
            if (!entryPlaying(i)) startEntry(i);
        } else if (stopWhenPlaying) {
            stopEntry(i);
        }
    } else if (!on) {
        if (stopWhenPlaying) stopEntry(i);
    } else if (entry.action.triggerLoop != 0 || m_startCounts[i] == 0) {
        if (!entryPlaying(i)) startEntry(i);
    } else if (!entryPlaying(i)) {
        // One play per start: a finished play is stopped here and started
        // again by the next frame that still sees the action.
        stopEntry(i);
    }
}

void AudioManager::multiEntryRule(int status, int depth) {
    if (!m_enabled || !m_config || m_current < 0 || static_cast<size_t>(m_current) >= m_players.size()) return;
    // Every step stops the entry it leaves, so a round over all of them ends.
    if (depth > static_cast<int>(m_players.size())) return;
    const size_t i = static_cast<size_t>(m_current);
    const vqe_bgm_st& entry = m_config->bgms[i];
    const bool on = present(status);
    if (entry.action.triggerDisappear) {
        if (!on) {
            if (!entryPlaying(i)) startEntry(i);
        } else if (entryPlaying(i)) {
            stopEntry(i);
            translateLocked(depth);
        }
        return;
    }
    if (!on) {
        if (!entryPlaying(i)) return;
        stopEntry(i);
        if (m_current == 1)
            m_current = 0;
        else
            translateLocked(depth);
        return;
    }
    if (entry.action.triggerLoop != 0 || m_startCounts[i] == 0) {
        if (!entryPlaying(i)) startEntry(i);
    } else if (!entryPlaying(i)) {
        stopEntry(i);
        translateLocked(depth);
    }
}

}  // namespace VQE
