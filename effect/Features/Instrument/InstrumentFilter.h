#pragma once
// The filter of "Instrument" (the air drum): every frame it hands the first
// body's 18 skeleton key points to the vision library's instrument module,
// which recognises beats and schedules sounds; a worker thread polls the
// sounds that are due and asks the app, through the effect manager, to play
// the package's audio files.  It draws nothing and hands the frame on.
//
// Threads: the frame thread runs draw, the setters, the script getters and
// destruction; the worker only polls the module (under m_audioMutex, which
// nothing else takes), reads the package's audio list (fixed after parsing),
// the sleep time and the stop flag (both atomic), and calls the effect
// manager's playback entry.  The destructor stops and joins the worker before
// it releases the module.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/effect_framework/protocol/VQEFilter.h"
#include "vision/api/InstrumentApi.h"
#include "vision/core/VisionTypes.h"

namespace VQE {

struct vqe_filter_instrument_st;

class InstrumentFilter : public VQEFilter {
public:
    static constexpr const char* TYPE_NAME = "Instrument";
    static constexpr int kMaxActionAudio = 8;

    InstrumentFilter() { m_className = "InstrumentFilter"; }
    ~InstrumentFilter() override;
    const char* getClassName() const override { return "InstrumentFilter"; }

    // 0, or the module's code when no handle could be made (tried again next draw).
    int initialize();
    // Always false (nothing drawn): the first call initialises only; later
    // ones hand the frame's key points to the module.
    bool draw(VRC::CBundle& bundle) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }

    // The lines and borders in pixels of the output (its viewport), and the start time.
    void setInstrumentParam();
    void setInstrumentAudioConfig();
    void startPlayAudioLoop();
    // Sets the stop flag only; the destructor joins the worker.
    void stopPlayAudioLoop() { m_stop.store(true); }
    // The worker's loop.
    void playAudio();
    // The package paths of the audio that is due; empty when none.
    std::vector<std::string> getAudioOutput();

    void setBelowBeatlineRatio(float v) { setRatio(m_belowRatio, v); }
    void setAboveBeatlineRatio(float v) { setRatio(m_aboveRatio, v); }
    void setLeftSplitRatio(float v) { setRatio(m_leftRatio, v); }
    void setMiddleSplitRatio(float v) { setRatio(m_middleRatio, v); }
    void setRightSplitRatio(float v) { setRatio(m_rightRatio, v); }
    void setDamplingRatio(float v) { setRatio(m_dampingRatio, v); }
    void setSleepTime(int ms) { m_sleepTime.store(ms); }
    int getSleepTime() const { return m_sleepTime.load(); }

    int getInstrumentActionLen() const;
    // Action id `index` of the last frame, or -1 outside 0..count - 1.
    int getInstrumentActionIdByIndex(int index) const;
    bool checkInstrumentPositionReady() const { return m_positionReady; }
    bool isInitialized() const { return m_initialized; }

private:
    void setRatio(float& ratio, float value) {
        ratio = value;
        m_paramsPending = true;
    }
    const vqe_filter_instrument_st* record() const;
    void copyKeyPoints(VRC::CBundle& bundle, bool& hasResult);

    void* m_handle = nullptr;
    float m_belowRatio = 0.65f;
    float m_aboveRatio = 0.35f;
    float m_leftRatio = 0.25f;
    float m_rightRatio = 0.75f;
    float m_middleRatio = 0.5f;
    float m_dampingRatio = 0.01f;
    bool m_paramsPending = false;
    std::atomic<int> m_sleepTime{10};
    bool m_positionReady = false;
    vision::ActionResult m_actionResult{nullptr, 0};
    vision::AudioResult m_audioResult{nullptr, 0};
    ZVKeyPoint m_keyPoints[vision::kInstrumentKeyPoints] = {};
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::mutex m_audioMutex;
    float m_startTime = 0.f;
};

}  // namespace VQE
