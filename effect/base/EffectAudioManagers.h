#pragma once
// The effect audio managers of effect/audio as the effect manager and the
// effect containers reach them: the action-driven manager behind
// AudioManagerInterface (made by makeActionAudioManager) and the indexed
// manager behind an effect's EffectAudioPlayer seam.

#include <memory>

#include "effect/base/AudioManagerInterface.h"
#include "effect/base/EffectAudioPlayer.h"

namespace VQE {

class AudioManager;
class AudioManagerV2;

class ActionAudioManager : public AudioManagerInterface {
public:
    explicit ActionAudioManager(std::unique_ptr<AudioManager> manager);
    ~ActionAudioManager() override;
    void init(DetectActionSystem* actions, const std::shared_ptr<vqe_effect_st>& config) override;
    void setMute(bool mute) override;
    void setEnable(bool enable) override;
    void setDataSource(const std::string& path) override;
    void stop() override;
    void release() override;
    void pause() override;
    void resume() override;
    void restartPlay(long kind, long value, const char* text) override;
    void updateAction(const VRC::CBundle& bundle) override;
    AudioManager& manager() { return *m_manager; }

private:
    std::unique_ptr<AudioManager> m_manager;
};

// Selects a player by index, then acts on it, as the effect's actions and
// play-progress calls expect of the indexed manager.
class IndexedAudioPlayer : public EffectAudioPlayer {
public:
    explicit IndexedAudioPlayer(std::unique_ptr<AudioManagerV2> manager);
    ~IndexedAudioPlayer() override;
    int32_t getPlayerCount() override;
    void setPlayerIndex(int32_t index) override;
    void startPlay() override;
    void restartPlay() override;
    void stopPlay() override;
    void setLoop(int32_t loopCount) override;
    void setVolume(float volume) override;
    void setLoopIndex(int32_t loopIndex) override;
    void setTime(float seconds) override;
    void endPlay(int32_t index) override;
    bool isPlaying(int32_t index) override;
    void pausePlayer(int32_t index) override;
    void resumePlayer(int32_t index) override;
    int32_t getLoopIndex(int32_t index) override;
    float getTime(int32_t index) override;
    void release() override;
    void setEnable(bool enable) override;
    void setDataSource(const std::string& path) override;
    void setMute(bool mute) override;
    AudioManagerV2& manager() { return *m_manager; }

private:
    std::unique_ptr<AudioManagerV2> m_manager;
};

}  // namespace VQE
