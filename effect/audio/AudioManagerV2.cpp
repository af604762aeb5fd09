#include "effect/audio/AudioManagerV2.h"

#include "effect/audio/AudioManager.h"
#include "effect/audio/AudioPlayer.h"
#include "effect/audio/VQEAudioPlayer.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace {

constexpr int kLogLevel = 8;

std::string nextToken() {
    static std::atomic<int> counter{0};
    return "AudioManagerV2#" + std::to_string(++counter);
}

}  // namespace

AudioManagerV2::AudioManagerV2(AudioPlayerFactory factory) : m_factory(std::move(factory)), m_token(nextToken()) {
    VRC::MessageCenter::attachMsgReceiver(kAudioMessageId, this);
}

AudioManagerV2::~AudioManagerV2() {
    // No end message reaches this manager once detached; a delivery under way
    // finishes first.
    VRC::MessageCenter::detachMsgReceiver(kAudioMessageId, this);
    Players players;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        players = takePlayersLocked();
    }
}

AudioManagerV2::Players AudioManagerV2::takePlayersLocked() {
    for (size_t i = 0; i < m_players.size(); ++i)
        VQE_LOG(kLogLevel, "%s: delete effect audio player.", "clearAudioPlayers");
    Players players = std::move(m_players);
    m_players.clear();
    m_volumes.clear();
    return players;
}

int AudioManagerV2::init(const std::shared_ptr<vqe_effect_st>& config, EffectInterface* host) {
    Players old;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    old = takePlayersLocked();
    m_host = host;
    m_config = config;
    m_folder = config ? config->rootPath : std::string();
    m_mute = host && host->getAudioMuteState();
    if (!config) return 0;
    for (size_t n = 0; n < config->bgms.size(); ++n) {
        const vqe_bgm_st& entry = config->bgms[n];
        const int i = static_cast<int>(n);
        VQE_LOG(kLogLevel, "%s: create effect audio player.", "init");
        std::unique_ptr<AudioPlayerInterface> player = m_factory ? m_factory(i) : nullptr;
        if (!player) {
            // Players stay index for index with the entries: the rest go unplayed.
            VQE_LOGE("AudioManagerV2: no player for entry %d", i);
            break;
        }
        player->setIndex(i);
        player->setOwnerToken(m_token);
        player->init();
        const std::string path = effectSoundPath(m_folder, entry.music_path);
        player->setDataSource(path);
        VQE_LOG(kLogLevel, "%s: audio player %d setDataSource %s", "init", i, path.c_str());
        player->setLoop(entry.action.triggerLoop);
        VQE_LOG(kLogLevel, "%s: audio player %d setLoop %d", "init", i, entry.action.triggerLoop);
        if (m_mute) {
            player->setVolume(0.0f);
            VQE_LOG(kLogLevel, "%s: audio player %d set mute", "init", i);
        }
        m_players.push_back(std::move(player));
        m_volumes.push_back(1.0f);
        if (!entry.pitch_path.empty() && host) {
            const std::string beat = effectSoundPath(m_folder, entry.pitch_path);
            if (!beat.empty()) host->setMusicBeatFilePath(beat.c_str());
        }
    }
    return 0;
}

int AudioManagerV2::release() {
    Players old;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        old = takePlayersLocked();
        m_host = nullptr;
    }
    return 0;
}

AudioPlayerInterface* AudioManagerV2::current() {
    return m_current >= 0 && static_cast<size_t>(m_current) < m_players.size() ? m_players[m_current].get() : nullptr;
}

void AudioManagerV2::setPlayerIndex(int index) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index >= 0 && static_cast<size_t>(index) < m_players.size()) m_current = index;
}

int AudioManagerV2::getPlayerIndex() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_current;
}

int AudioManagerV2::getPlayerCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_players.size());
}

void AudioManagerV2::startLocked(const char* operation, bool restart) {
    AudioPlayerInterface* p = current();
    if (!p) return;
    if (restart)
        p->restartPlay();
    else
        p->startPlay();
    VQE_LOG(kLogLevel, "%s: audio player %d %s", operation, m_current, restart ? "restartPlay" : "startPlay");
    if (m_mute) {
        p->setVolume(0.0f);
        VQE_LOG(kLogLevel, "%s: audio player %d set mute", operation, m_current);
    }
}

void AudioManagerV2::restartPlay() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    startLocked("restartPlay", true);
}

void AudioManagerV2::startPlay() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    startLocked("startPlay", false);
}

void AudioManagerV2::resume() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The player's start continues from where a pause left it.
    startLocked("resume", false);
}

void AudioManagerV2::pause() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (AudioPlayerInterface* p = current()) {
        p->pause();
        VQE_LOG(kLogLevel, "%s: audio player %d pause", "pause", m_current);
    }
}

void AudioManagerV2::stopPlay() {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (AudioPlayerInterface* p = current()) {
        p->pause();  // the position stays, so a resume continues
        VQE_LOG(kLogLevel, "%s: audio player %d pause", "stopPlay", m_current);
    }
}

void AudioManagerV2::setLoop(int count) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (AudioPlayerInterface* p = current()) {
        p->setLoop(count);
        VQE_LOG(kLogLevel, "%s: audio player %d set loop %d", "setLoop", m_current, count);
    }
}

void AudioManagerV2::setVolume(float volume) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    AudioPlayerInterface* p = current();
    if (!p) return;
    m_volumes[static_cast<size_t>(m_current)] = volume;
    if (m_mute) return;
    p->setVolume(volume);
    VQE_LOG(kLogLevel, "%s: audio player %d set volume %f", "setVolume", m_current, static_cast<double>(volume));
}

void AudioManagerV2::setMute(bool mute) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_mute = mute;
    for (size_t i = 0; i < m_players.size(); ++i) m_players[i]->setVolume(mute ? 0.0f : m_volumes[i]);
}

void AudioManagerV2::setDataSource(const std::string& path) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (AudioPlayerInterface* p = current()) {
        p->setDataSource(path);
        VQE_LOG(kLogLevel, "%s: audio player %d setDataSource %s", "setDataSource", m_current, path.c_str());
    }
}

void AudioManagerV2::setDataSourceInsideEffect(const std::string& path) {
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        folder = m_folder;
    }
    std::string resolved;
    if (!path.empty() && path.front() == '/') {
        if (!folder.empty() && VQEBasic::PackagePath::staysInside(folder, path)) resolved = path;
    } else if (!folder.empty()) {
        resolved = effectSoundPath(folder, path);
    }
    if (resolved.empty()) {
        VQE_LOG(6, "AudioManagerV2: %s is not a sound of the effect folder; refused", path.c_str());
        return;
    }
    setDataSource(resolved);
}

bool AudioManagerV2::seek(float seconds) {
    if (!m_enabled) return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (AudioPlayerInterface* p = current()) p->seek(seconds);
    return m_enabled;
}

bool AudioManagerV2::isPlaying() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    AudioPlayerInterface* p = current();
    return p && p->isPlaying();
}

float AudioManagerV2::getCurrentPlayTime() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    AudioPlayerInterface* p = current();
    return p ? p->getCurrentPlayTime() : 0.0f;
}

float AudioManagerV2::getTotalPlayTime() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    AudioPlayerInterface* p = current();
    return p ? p->getTotalPlayTime() : 0.0f;
}

int AudioManagerV2::getCurLoopCnt() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    AudioPlayerInterface* p = current();
    return p ? p->getCurLoop() : 0;
}

void AudioManagerV2::setCurLoopCnt(int loop) {
    if (!m_enabled) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (AudioPlayerInterface* p = current()) p->setCurLoopCount(loop);
}

bool AudioManagerV2::getPlayProgress(int* loop, float* time) {
    if (!loop || !time) return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *loop = getCurLoopCnt();
    *time = getCurrentPlayTime();
    VQE_LOG(4, "AudioManagerV2::getPlayProgress:%f, %d", static_cast<double>(*time), *loop);
    return true;
}

bool AudioManagerV2::setPlayProgress(int loop, float time) {
    if (!m_enabled) return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    seek(time);
    setCurLoopCnt(loop);
    return m_enabled;
}

void AudioManagerV2::getPlayingPlayerIndices(std::vector<int>& out) {
    out.clear();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (size_t i = 0; i < m_players.size(); ++i)
        if (m_players[i]->isPlaying()) out.push_back(static_cast<int>(i));
}

int AudioManagerV2::getDefaultPlayIdx() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_config) return -1;
    for (size_t i = 0; i < m_config->bgms.size(); ++i)
        if (m_config->bgms[i].defaultEnable) return static_cast<int>(i);
    return -1;
}

float AudioManagerV2::getFrameTimeStamp() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_host ? static_cast<float>(m_host->getTimeStamp()) : 0.0f;
}

void AudioManagerV2::setEnable(bool enable) {
    if (!enable && m_enabled) {
        // Off means silent: what plays now stops where it is.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& p : m_players)
            if (p->isPlaying()) p->pause();
    }
    m_enabled = enable;
}

bool AudioManagerV2::Update(unsigned int msgId, long first, long second, const char* text) {
    if (msgId != static_cast<unsigned int>(kAudioMessageId)) return false;
    // Another manager's player: let the message go on to its owner.
    if (!text || m_token != text) return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (first == kAudioMessagePlayEnded) {
        VQE_LOG(4, "AudioPlayer play index:[%d] end", static_cast<int>(second));
        if (m_host)
            if (VQS::VqeEventSystem* bus = m_host->getEventSystem())
                bus->outsideNtfEvent(VQS::NtfEvent<VQS::AudioEvent>(
                    VQS::AudioEvent{VQS::VQE_AUDIO_END, static_cast<int32_t>(second)},
                    VQS::kEventLayer<VQS::AudioEvent>));
    }
    return true;
}

}  // namespace VQE
