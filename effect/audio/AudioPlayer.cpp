#include "effect/audio/AudioPlayer.h"

#include "effect/audio/VQEAudioPlayer.h"

namespace VQE {

AudioPlayer::AudioPlayer(platform::audio::PlayerOptions options) : m_options(std::move(options)) {}

AudioPlayer::~AudioPlayer() {
    if (m_player) m_player->pause();
    m_player.reset();
}

int AudioPlayer::init() {
    if (!m_player) {
        m_player = std::make_shared<VQEAudioPlayer>(m_options);
        m_player->setIndex(m_index);
        if (!m_token.empty()) m_player->setOwnerToken(m_token);
        m_player->setupPlayerWith("");
    }
    return 0;
}

void AudioPlayer::setDataSource(const std::string& path) {
    if (m_player) m_player->replacePalyerItem(path);
}

void AudioPlayer::startPlay() {
    m_playRequested = true;
    if (m_player) m_player->play();
}

void AudioPlayer::restartPlay() {
    m_playRequested = true;
    if (m_player) m_player->restart();
}

void AudioPlayer::stopPlay() {
    m_playRequested = false;
    if (m_player) m_player->stop();
}

void AudioPlayer::pause() {
    m_playRequested = false;
    if (m_player) m_player->pause();
}

void AudioPlayer::resume() {
    m_playRequested = true;
    if (m_player) m_player->resume();
}

bool AudioPlayer::isPlaying() {
    m_lastPlaying = m_player && m_player->isPlaying();
    return m_lastPlaying;
}

bool AudioPlayer::seek(float seconds) {
    if (!m_player) return false;
    m_player->seekPlayerTimeTo(seconds);
    return true;
}

void AudioPlayer::setLoop(int count) {
    if (m_player) m_player->setLoop(count);
}

void AudioPlayer::setLoop(bool endless) {
    if (m_player) m_player->setLoop(endless ? 0 : 1);
}

void AudioPlayer::setVolume(float volume) {
    if (m_player) m_player->setVolume(volume);
}

float AudioPlayer::getTotalPlayTime() { return m_player ? m_player->getTotalPlayTime() : 0.0f; }

float AudioPlayer::getCurrentPlayTime() { return m_player ? m_player->getCurrentPlayTime() : 0.0f; }

void AudioPlayer::setOwnerToken(const std::string& token) {
    m_token = token;
    if (m_player) m_player->setOwnerToken(token);
}

}  // namespace VQE
