#include "effect/audio/VQEAudioPlayer.h"

#include <cmath>

#include "foundation/log/VQELog.h"
#include "platform/audio/AudioPlayback.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

using platform::audio::AudioItem;
using platform::audio::ItemPlayer;
using platform::audio::ItemStatus;

VQEAudioPlayer::VQEAudioPlayer(platform::audio::PlayerOptions options) : m_options(std::move(options)) {}

VQEAudioPlayer::~VQEAudioPlayer() {
    VQE_LOGI("--- %s --- dealloc", "VQEAudioPlayer");
    std::unique_ptr<ItemPlayer> player;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_player) m_player->clearHandlers();
        player = std::move(m_player);
    }
    // Joins the platform thread: no handler runs after this.
    player.reset();
}

void VQEAudioPlayer::setupPlayerWith(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_isCanPlay = false;
    m_needBuffer = false;
    m_isSeeking = false;
    m_loopCount = 0;
    m_curLoopCount = 0;
    creatPlayer(path);
    if (m_player) m_player->play();
}

void VQEAudioPlayer::creatPlayer(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_player) return;
    m_currentItem = getPlayerItem(path);
    m_player = std::make_unique<ItemPlayer>(m_options);
    addObservers();
    m_player->replaceCurrentItem(m_currentItem);
    setupAudioSession();
}

std::shared_ptr<AudioItem> VQEAudioPlayer::getPlayerItem(const std::string& path) {
    return std::make_shared<AudioItem>(path);
}

void VQEAudioPlayer::replacePalyerItem(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_player) return;
    m_isCanPlay = false;
    pause();
    m_player->clearHandlers();
    m_currentItem = getPlayerItem(path);
    // Items are always replaced at once on this system.
    addObservers();
    m_player->replaceCurrentItem(m_currentItem);
    m_playTaskEnable = true;
}

// The platform's audio category needs no set-up here.
void VQEAudioPlayer::setupAudioSession() {}

void VQEAudioPlayer::addObservers() {
    platform::audio::PlayerHandlers handlers;
    handlers.status = [this](ItemStatus status) { onStatus(status); };
    handlers.loadedTimeRanges = [this](double start, double duration) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_loadRange = start + duration;
    };
    handlers.bufferEmpty = [this] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_isCanPlay) return;
        VQE_LOGI("no data after jump");
        m_needBuffer = true;
    };
    handlers.likelyToKeepUp = [this] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_isCanPlay || !m_needBuffer) return;
        VQE_LOGI("find data after jump");
        m_needBuffer = false;
    };
    handlers.playedToEnd = [this] { onPlayedToEnd(); };
    handlers.stalled = [] { VQE_LOGW("video interrupted abnormally"); };
    handlers.interruption = [this](int type, unsigned options) { onInterruption(type, options); };
    handlers.periodic = [this](double) { onPeriodic(); };
    m_player->setHandlers(std::move(handlers));
}

void VQEAudioPlayer::onStatus(ItemStatus status) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    switch (status) {
        case ItemStatus::Unknown: VQE_LOGI("AVPlayerItemStatusUnknown"); break;
        case ItemStatus::ReadyToPlay:
            VQE_LOGI("AVPlayerItemStatusReadyToPlay");
            m_isCanPlay = true;
            if (m_player) m_totalTime = m_player->duration();
            break;
        case ItemStatus::Failed: VQE_LOGI("AVPlayerItemStatusFailed"); break;
    }
}

void VQEAudioPlayer::onPlayedToEnd() {
    bool finished = false;
    long index = 0;
    std::string token;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_player) return;
        m_player->seek(0.0);
        if (m_loopCount != 0) {
            const int64_t remembered = m_curLoopCount;
            m_curLoopCount = remembered - 1;
            finished = remembered < 2;
        }
        if (!finished) finished = !m_isExpectedPlaying;
        if (!finished) {
            play();
            return;
        }
        index = static_cast<long>(m_index);
        token = m_token;
    }
    // Outside the lock: the receivers may call this player back.
    VRC::MessageCenter::sendMessage(kAudioMessageId, kAudioMessagePlayEnded, index,
                                    token.empty() ? nullptr : token.c_str());
}

void VQEAudioPlayer::onInterruption(int type, unsigned options) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (type == platform::audio::AudioSession::kInterruptionEnded &&
        options == platform::audio::AudioSession::kOptionShouldResume && m_isExpectedPlaying)
        play();
}

void VQEAudioPlayer::onPeriodic() {
    Delegate* delegate = nullptr;
    double duration = 0, current = 0, range = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_isSeeking || !m_delegate || !m_player) return;
        delegate = m_delegate;
        duration = m_player->duration();
        current = m_player->currentTime();
        range = m_loadRange;
    }
    delegate->refreshData(duration, current, range);
}

void VQEAudioPlayer::play() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_player || !m_player->currentItem() || m_player->rate() != 0.0f) return;
    m_isExpectedPlaying = true;
    m_player->play();
}

void VQEAudioPlayer::restart() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_curLoopCount = m_loopCount;
    if (!m_player || !m_player->currentItem()) return;
    m_player->seek(0.0);
    m_isExpectedPlaying = true;
    m_player->play();
}

void VQEAudioPlayer::stop() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_curLoopCount = m_loopCount;
    m_isExpectedPlaying = false;
    if (!m_player) return;
    m_player->pause();
    m_player->seek(0.0);
    m_player->setRate(0.0f);
    m_playTaskEnable = false;
    m_pauseTime = m_player->currentTime();
}

void VQEAudioPlayer::pause() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_isExpectedPlaying = false;
    if (!m_player) return;
    m_player->pause();
    m_player->setRate(0.0f);
    m_playTaskEnable = false;
    m_pauseTime = m_player->currentTime();
}

void VQEAudioPlayer::resume() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    setupAudioSession();
    if (!m_player || !m_player->currentItem()) return;
    m_player->seek(m_pauseTime, [this](bool) { play(); });
}

bool VQEAudioPlayer::isPlaying() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_player && m_player->rate() != 0.0f;
}

void VQEAudioPlayer::setLoop(int64_t count) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_curLoopCount = count;
    m_loopCount = count;
}

int64_t VQEAudioPlayer::getLoop() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_loopCount;
}

float VQEAudioPlayer::getTotalPlayTime() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_player && m_player->currentItem() ? static_cast<float>(m_player->duration()) : 0.0f;
}

float VQEAudioPlayer::getCurrentPlayTime() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_player && m_player->currentItem() ? static_cast<float>(m_player->currentTime()) : 0.0f;
}

void VQEAudioPlayer::setVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_player) m_player->setVolume(volume);
}

void VQEAudioPlayer::seekPlayerTimeTo(float seconds) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    pause();
    m_isSeeking = true;
    if (!m_player || m_player->status() != ItemStatus::ReadyToPlay) {
        VQE_LOGE("Player is not ready!");
        return;
    }
    // Whole seconds: the time is t units at a timescale of 1.
    const double target = std::isfinite(seconds) ? std::trunc(static_cast<double>(seconds)) : 0.0;
    m_player->seek(target, [this](bool) {
        {
            std::lock_guard<std::recursive_mutex> inner(m_mutex);
            m_isSeeking = false;
        }
        play();
    });
}

void VQEAudioPlayer::setIndex(int64_t index) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_index = index;
}

int64_t VQEAudioPlayer::index() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_index;
}

void VQEAudioPlayer::setOwnerToken(const std::string& token) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_token = token;
}

void VQEAudioPlayer::setDelegate(Delegate* delegate) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_delegate = delegate;
}

bool VQEAudioPlayer::isExpectedPlaying() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_isExpectedPlaying;
}

bool VQEAudioPlayer::isCanPlay() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_isCanPlay;
}

int64_t VQEAudioPlayer::curLoopCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_curLoopCount;
}

}  // namespace VQE
