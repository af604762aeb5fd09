#pragma once
// One loaded effect package at run time: the features its "Link" list names,
// the parsed configuration, the package root, its background-music player, its
// event-to-action table ("effect.event") and the package's own script
// ("event.lua", through the script-host base).
//
// The render manager builds one per selected package, asks it for features,
// requirements and resource state, ticks it every frame and deletes it when the
// effect is switched away or evicted.  Features are owned by the effect; a
// removal marks them and the next clearDestroyedFeatures deletes them, and
// additions asked for meanwhile wait in the pending list.
//
// Everything runs on the frame thread except pause and resume of the audio,
// which may come from the app's lifecycle calls (atomic flag, audio mutex).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/base/EffectEventParser.h"
#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "render_core/core/Viewport.h"

struct vqe_effect_st;
struct vqe_exclusive_item_st;
struct vqe_link_item_st;
struct device_orientation_st;
struct device_oriented_changed_st;
struct algorithm_result_face_similar_one_st;
struct algorithm_result_face_similar_two_st;
struct algorithm_result_hand_st;
struct algorithm_result_arscan_st;
struct algorithm_result_audio_volume_st;
struct algorithm_result_audio_onset_st;
struct algorithm_result_audio_tone_st;
struct algorithm_result_audio_spectrum_st;

namespace VQE {

class AudioManagerV2;
class EffectAudioPlayer;
class EffectContext;
class EffectInterface;
class VQEBaseFeature;
struct vqe_audio_progress_st;

enum EFFECT_RES_STATE : uint32_t {
    EFFECT_RES_STATE_LOADING = 0x10,
    EFFECT_RES_STATE_SUC = 0x100,
    EFFECT_RES_STATE_FAIL = 0x1000,
    EFFECT_RES_STATE_PROTOCOL_CHANGED = 0x10000,
};

struct AddedFeaturePath {
    std::string relativePath;
    bool enable = false;
};

// The hand data the hand-follow callback reads: per hand, key point 9 and the
// hand rectangle in pixels.
struct HandFollowInfo {
    struct Hand {
        float keyPoint9X = 0.f;
        float keyPoint9Y = 0.f;
        int32_t left = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        int32_t top = 0;
    };
    int32_t handCount = 0;
    Hand hands[2];
};

class VQEEffect : public LuaEventBase {
public:
    VQEEffect();
    ~VQEEffect() override;
    VQEEffect(const VQEEffect&) = delete;
    VQEEffect& operator=(const VQEEffect&) = delete;

    const char* getClassName() const override { return "VQEEffect"; }

    // A new effect with its features, or null without configuration.
    static VQEEffect* buildEffect(EffectInterface* effect, const std::shared_ptr<vqe_effect_st>& config,
                                  EffectContext* context, const VRC::Viewport& viewport);
    // The same with the switch settings given apart (a copy taken where the
    // record may be rewritten by another thread).
    static VQEEffect* buildEffect(EffectInterface* effect, const std::shared_ptr<vqe_effect_st>& config,
                                  EffectContext* context, const VRC::Viewport& viewport, uint32_t stickerId,
                                  const std::map<std::string, bool>& stickerEngineSwitches);
    // The type created for a linked type, with or without the scene engine.
    static std::string transFeatureType(EffectInterface* effect, const std::string& type, bool useLustrin);

    void setConfig(const std::shared_ptr<vqe_effect_st>& config, EffectInterface* effect);
    const std::shared_ptr<vqe_effect_st>& getConfig() const { return m_config; }
    void setResRoot(const std::string& root) { m_resRoot = root; }
    const std::string& getResRoot() const { return m_resRoot; }
    void setEffectId(uint32_t id) { m_effectId = id; }
    uint32_t getEffectId() const { return m_effectId; }
    std::string getName() const { return m_name; }
    EffectInterface* getEffectInterface() const { return m_effectInterface; }
    void setEffectInterface(EffectInterface* effect) { m_effectInterface = effect; }
    void setFeatureContext(EffectContext* context) { m_context = context; }
    void setViewport(const VRC::Viewport& viewport) { m_viewport = viewport; }

    VQEBaseFeature* addFeature(const std::string& relativePath, bool enable,
                               const std::map<std::string, bool>& engineFlags);
    VQEBaseFeature* addFeature(VQEBaseFeature* feature, bool enable);
    VQEBaseFeature* addBaseFeature(const std::string& tag, bool hook, bool enable);
    bool removeFeature(VQEBaseFeature* feature);
    bool removeFeature(const std::string& pathOrTag);
    bool clearDestroyedFeatures();
    VQEBaseFeature* getFeature(const std::string& pathOrTag);
    VQEBaseFeature* getFeatureByType(const std::string& type);
    const std::vector<VQEBaseFeature*>& getFeatures() const { return m_features; }
    const std::vector<AddedFeaturePath>& getPendingAdditions() const { return m_pendingAdditions; }

    virtual int32_t checkResExistOrLoaded();
    uint32_t getResourceState() const { return m_resState; }
    virtual VqeRequirement getRequirement();
    virtual VqeRequirement getAllRequirement();
    virtual void active(bool value);
    std::string getFeatureGroupType();
    std::string getLustrinFeatureType();

    // Per-frame time and script steps.
    virtual void tick(double t);
    virtual void stepToTimeStamp(double t);
    virtual void syncTimeRange(double, double) {}
    void scriptUpdate(VRC::CBundle* bundle, double t) override;
    void scriptEarlyUpdate(double t);
    void scriptRenderFinished() override;
    void scriptOnStart();

    // Effect-level exclusivity (scene keys containing "*").
    bool findExclusiveSceneItem(const std::string& sceneKey, vqe_exclusive_item_st& out);
    bool setExclusive(const std::string& sceneKey, bool value);
    bool getExclusive(const std::string& sceneKey);
    bool clearExclusive(const std::string& sceneKey);
    bool getExclusivePriority(const std::string& sceneKey, int& priority);

    // Background music.
    void setAudioPlayer(std::unique_ptr<EffectAudioPlayer> player);
    EffectAudioPlayer* getAudioPlayer() const { return m_audioPlayer.get(); }
    // The indexed background-music manager of a "bgmv2" effect, or null.
    AudioManagerV2* getAudioManager() const;
    virtual void onPause(int kind);
    virtual void onResume(int kind);
    bool getAudioPlayProgress(vqe_audio_progress_st* out, int& count, int capacity);
    bool setAudioPlayProgress(const vqe_audio_progress_st* records, int count);

    void release();

    // ---- Events (the package script, the event-to-action table, the music).
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    std::vector<EventToAction>& getEventActions() { return m_eventActions; }
    bool isPlaneTrackingCoexist() const { return m_slamCoexist; }
    bool hasOwnAlgorithmGraph() const { return m_ownAlgorithmGraph; }
    bool isNotStarted() const { return m_notStarted; }

    bool handleUpdate(VRC::CBundle* bundle) override;
    virtual bool handleBeforeRender(VRC::CBundle* bundle);

    bool handleFaceActionEvent(const VQS::NtfEvent<VQS::FaceActionEvent>* e) override;
    bool handleHandGestureEvent(const VQS::NtfEvent<VQS::HandGestureEvent>* e) override;
    bool handleHandDistanceEvent(const VQS::NtfEvent<VQS::HandDistanceEvent>* e) override;
    bool handleAnimationEvent(const VQS::NtfEvent<VQS::AnimationEvent>* e) override;
    bool handleTouchEvent(const VQS::NtfEvent<VQS::TouchEvent>* e) override;
    bool handleTimerEvent(const VQS::NtfEvent<VQS::TimerEvent>* e) override;
    bool handleFeatureEvent(const VQS::NtfEvent<VQS::FeatureEvent>* e) override;
    bool handleEffectEvent(const VQS::NtfEvent<VQS::EffectEvent>* e) override;
    bool handleActionDetectStaticEvent(const VQS::NtfEvent<VQS::ActionDetectStaticEvent>* e) override;
    bool handleActionDetectSequenceEvent(const VQS::NtfEvent<VQS::ActionDetectSequenceEvent>* e) override;
    bool handleRecodeVedioEvent(const VQS::NtfEvent<VQS::RecodeVedioEvent>* e) override;
    bool handleCaptureEvent(const VQS::NtfEvent<VQS::CaptureEvent>* e) override;
    bool handleFacePetActionDetectEvent(const VQS::NtfEvent<VQS::FacePetActionDetectEvent>* e) override;
    bool handleComposerUpdateNodeEvent(const VQS::NtfEvent<VQS::ComposerNodeEvent>* e) override;
    bool handleLicensePlateDetectEvent(const VQS::NtfEvent<VQS::LicensePlateDetectEvent>* e) override;
    bool handleSnapshotDetectEvent(const VQS::NtfEvent<VQS::SnapshotDetectEvent>* e) override;
    bool handleCarDetectEvent(const VQS::NtfEvent<VQS::CarDetectEvent>* e) override;

    virtual bool handleDeviceOrientationEvent(const VQS::NtfEvent<device_orientation_st>* e);
    virtual bool handleDeviceOrientedChangedEvent(const VQS::NtfEvent<device_oriented_changed_st>* e);
    virtual bool handleAudioControlEvent(const VQS::NtfEvent<VQS::AudioControlEvent>* e);
    virtual bool handleAudioVolumeControlEvent(const VQS::NtfEvent<VQS::AudioVolumeControlEvent>* e);
    virtual bool handleAudio3DParamControlEvent(const VQS::NtfEvent<VQS::Audio3DParamControlEvent>* e);
    virtual bool handleHistogramEvent(const VQS::NtfEvent<VQS::HistogramEvent>* e);
    virtual bool handleReadyEvent(const VQS::NtfEvent<VQS::EffectReadyEvent>* e);
    // The face-part beauty summaries, handed on by their values.
    bool handleOneFaceSimilarNtf(const VQS::NtfEvent<algorithm_result_face_similar_one_st>* e);
    bool handleTwoFaceSimilarNtf(const VQS::NtfEvent<algorithm_result_face_similar_two_st>* e);
    // The hand record of every frame and the AR-scan and audio analysis
    // records, handed on to the script callbacks below.
    bool handleHandFollowNtf(const VQS::NtfEvent<algorithm_result_hand_st>* e);
    bool handleARScanNtf(const VQS::NtfEvent<algorithm_result_arscan_st>* e);
    bool handleAudioVolumeNtf(const VQS::NtfEvent<algorithm_result_audio_volume_st>* e);
    bool handleAudioOnsetNtf(const VQS::NtfEvent<algorithm_result_audio_onset_st>* e);
    bool handleAudioToneNtf(const VQS::NtfEvent<algorithm_result_audio_tone_st>* e);
    bool handleAudioSpectrumNtf(const VQS::NtfEvent<algorithm_result_audio_spectrum_st>* e);

    // Script callbacks of the detection and audio results, by the values
    // their records carry (the record kinds subscribe through these).
    virtual bool handleHandFollowEvent(const HandFollowInfo& hands);
    virtual bool handleOneFaceSimilarEvent(int32_t first, int32_t second);
    virtual bool handleTwoFaceSimilarEvent(int32_t first, int32_t second, int32_t third);
    virtual bool handleAudioRecognizeEvent(int32_t value);
    virtual bool handleAudioRecognizeWordEvent(const std::string& word);
    virtual bool handleAudioRudoAedEvent(const float* scores, int32_t count);
    virtual bool handleAudioVolumeEvent(float a, float b, float c);
    virtual bool handleAudioOnsetEvent(float a, float b);
    virtual bool handleAudioToneEvent(float a, float b);
    virtual bool handleAudioBeatsEvent(float a, float b);
    // The script receives a LuaAudioSpectrumInfo / LuaARScanInfo copy of the record.
    virtual bool handleAudioSpectrumEvent(const algorithm_result_audio_spectrum_st& spectrum);
    virtual bool handleARScanEvent(const algorithm_result_arscan_st& scan);

private:
    template <class T>
    bool markAndForward(const VQS::NtfEvent<T>* e, bool (LuaEventBase::*base)(const VQS::NtfEvent<T>*));
    template <class Op>
    void forEachConsumer(Op op);
    void removeConsumers();
    void runActions(const EventToAction& rule);
    bool useSceneEngine(const vqe_link_item_st& link, const std::map<std::string, bool>& flags);
    bool isLiveFeature(const VQEBaseFeature* feature) const;

    std::vector<AddedFeaturePath> m_pendingAdditions;
    std::string m_resRoot;
    uint32_t m_effectId = 0;
    std::string m_name;
    std::vector<VQEBaseFeature*> m_features;
    std::shared_ptr<vqe_effect_st> m_config;
    EffectContext* m_context = nullptr;
    VRC::Viewport m_viewport;
    std::unique_ptr<EffectAudioPlayer> m_audioPlayer;
    uint32_t m_resState = 0;
    bool m_notStarted = true;
    std::atomic<bool> m_audioPaused{false};
    std::mutex m_audioMutex;
    std::vector<EventToAction> m_eventActions;
    std::vector<int32_t> m_pausedPlayers;
    bool m_slamCoexist = false;
    bool m_ownAlgorithmGraph = false;
    EffectInterface* m_effectInterface = nullptr;
    bool m_consumersAdded = false;
};

}  // namespace VQE
