#pragma once
// The performance monitor of one engine instance: running frame, algorithm,
// read-back and chain timings, the monitor's state machine, and the monitor
// record (a key/value bundle) made when a recording stops.
//
// Design rules:
// - Times are milliseconds on one clock that the caller passes in; the
//   monitor never reads a clock itself.
// - The frame thread calls beginFrame/endFrame/excuteMonitor and the
//   algorithm-pass hooks; app threads call startMonitor, stopMonitor,
//   getMonitorContent, getFramePerSecond and addLoadRecord.  The state is
//   atomic and the record is guarded by a mutex, so those calls may race.
// - Facts about the instance (its effect, features, requirements, memory and
//   scene-engine use) come from a MonitorSource that the effect manager
//   implements; the monitor itself knows nothing above this layer.
// - The finished record goes to the process-wide log-monitor callback as
//   "te_effect_perf" and to the message centre as message 25 (1, 0, text).
//
// Call sites in a frame: excuteMonitor first; beginFrame when the render
// sequence starts; addChainCost(0, render time) after the render call;
// endFrame at its end.  In the algorithm pass: onAlgorithmPassStart before
// detection and onAlgorithmPassEnd with the pass's time after it.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "render_core/core/CBundle.h"

namespace VQE {

// The app's monitor callback: (record name, text).
using LogMonitorFileFunc = void (*)(const char* name, const char* text);
extern std::atomic<LogMonitorFileFunc> g_logMonitorFileFunc;

// What the instance tells the monitor when a record is made.
struct MonitorFacts {
    bool hasRenderManager = false;
    bool hasEffect = false;
    std::string effectName;
    // Group type of the active effect, then those of the composer effects.
    std::vector<std::string> featureGroupTypes;
    // Feature types of the active effect and its scene-engine feature type text.
    std::vector<std::string> effectFeatureTypes;
    std::string sceneEngineFeatureType;
    // (algorithm name, cost) for every requirement bit whose algorithm runs.
    std::vector<std::pair<std::string, float>> algorithmCosts;
    uint64_t requirementBits = 0;          // low 64 bits of the merged requirement
    uint64_t externalRequirementBits = 0;  // low 64 bits of the external requirement
    std::string builtinFeatureStates;
    int memoryReportMode = 0;
    bool generalRtReuse = false;
    bool featureRtReuse = false;
    bool featurePool = false;
    float gpuTexturePeak = 0.0f;
    bool usesSceneEngine = false;
    bool algorithmManagerActivated = false;
};

class MonitorSource {
public:
    virtual ~MonitorSource() = default;
    virtual void collectMonitorFacts(MonitorFacts& facts) = 0;
    // Entries of the scene-engine bridge and the algorithm manager.
    virtual void recordExtraMonitor(VRC::CBundle& record) { (void)record; }
};

class PerformanceMonitor {
public:
    enum State : int { kIdle = 0, kStarted = 1, kRecording = 2, kStopRequested = 3, kFinished = 4 };
    static constexpr int kChainCostCount = 10;
    static constexpr int kWindowFrames = 60;

    explicit PerformanceMonitor(MonitorSource* source = nullptr) : m_source(source) {}
    PerformanceMonitor(const PerformanceMonitor&) = delete;
    PerformanceMonitor& operator=(const PerformanceMonitor&) = delete;

    // App side.
    void startMonitor();  // only when idle
    void stopMonitor();   // from any state
    // In the finished state serialises the record and returns to idle; in
    // every state returns the last record text (empty before the first).
    std::string getMonitorContent();
    // Frames per second of the timing window; 0 when no time has elapsed.
    float getFramePerSecond() const;
    int state() const { return m_state.load(); }

    // Frame thread.
    void beginFrame(int64_t nowMs);  // starts the timing window
    void endFrame(int64_t nowMs);    // advances it
    void excuteMonitor();            // at the start of every frame
    void onAlgorithmPassStart();     // a requested start begins recording
    void onAlgorithmPassEnd(int64_t costMs);
    void addReadPixelCost(int64_t costMs);
    void initChainCost();
    void addChainCost(int index, int64_t costMs);  // indices outside 0..9 are ignored
    void resetMonitor();
    void recordMonitor();

    // Milliseconds of std::chrono::steady_clock (0: no load in progress).
    void setEffectLoadStart(int64_t nowMs) { m_effectLoadStart = nowMs; }
    int64_t effectLoadStart() const { return m_effectLoadStart; }
    void setEffectLoadEnd(int64_t nowMs) { m_effectLoadTime = nowMs - m_effectLoadStart; }
    int64_t effectLoadTime() const { return m_effectLoadTime; }
    void setStickerId(int id) { m_stickerId = id; }
    int stickerId() const { return m_stickerId; }

    // A load record ("te_effect_load_model", ...) for the callback at the next frame.
    void addLoadRecord(const std::string& key, const std::string& value);

    // Read access for the instance and tests.
    int64_t chainCost(int index) const;
    int frameCount() const { return m_frameCount.load(); }
    int64_t frameElapsed() const { return m_frameElapsed.load(); }
    int64_t frameWindowStart() const { return m_frameWindowStart; }
    int algorithmFrameCount() const { return m_algorithmFrameCount; }
    int64_t algorithmCost() const { return m_algorithmCost; }
    VRC::CBundle record() const;

private:
    void serialiseLocked();

    MonitorSource* m_source;
    std::atomic<int> m_state{kIdle};
    mutable std::mutex m_recordMutex;  // m_bundle, m_text
    VRC::CBundle m_bundle;
    std::string m_text;

    int64_t m_algorithmCost = 0;
    std::atomic<int64_t> m_frameElapsed{0};
    int64_t m_chainCosts[kChainCostCount] = {};
    int64_t m_frameWindowStart = -1;  // -1: starts with the next frame
    int64_t m_readPixelCost = 0;
    int64_t m_effectLoadStart = 0;
    int64_t m_effectLoadTime = 0;
    int m_stickerId = -1;
    std::atomic<int> m_frameCount{0};
    int m_algorithmFrameCount = 0;
    // The last full window, so the rate stays known right after a window turns over.
    std::atomic<int64_t> m_lastWindowElapsed{0};
    std::string m_featureTypes;

    std::mutex m_loadRecordMutex;
    std::multimap<std::string, std::string> m_loadRecords;
};

}  // namespace VQE
