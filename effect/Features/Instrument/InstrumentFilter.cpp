#include "effect/Features/Instrument/InstrumentFilter.h"

#include <chrono>

#include "effect/Features/Instrument/InstrumentParser.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

using vision::InstrumentApi;
using vision::callModule;
using vision::kVisionNoModule;

float monotonicSeconds() {
    using namespace std::chrono;
    return duration<float>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

InstrumentFilter::~InstrumentFilter() {
    m_stop.store(true);
    if (m_worker.joinable()) m_worker.join();
    if (m_handle) callModule(&InstrumentApi::Instrument_Release, kVisionNoModule, m_handle);
    m_handle = nullptr;
}

const vqe_filter_instrument_st* InstrumentFilter::record() const {
    return dynamic_cast<const vqe_filter_instrument_st*>(getParam());
}

int InstrumentFilter::initialize() {
    void* handle = nullptr;
    const int code = callModule(&InstrumentApi::Instrument_CreateHandle, kVisionNoModule, &handle);
    if (code != 0 || !handle) {
        VQE_LOGE("InstrumentFilter: Instrument_CreateHandle failed (%d)", code);
        return code != 0 ? code : kVisionNoModule;
    }
    m_handle = handle;
    m_startTime = monotonicSeconds();
    callModule(&InstrumentApi::Instrument_SetParam, kVisionNoModule, m_handle, vision::kInstrumentStartTime,
               m_startTime);
    if (const vqe_filter_instrument_st* r = record()) {
        m_belowRatio = r->belowBeatline;
        m_aboveRatio = r->aboveBeatline;
        m_leftRatio = r->leftSplit;
        m_rightRatio = r->rightSplit;
        m_middleRatio = r->middleSplit;
        m_dampingRatio = r->dampling;
        m_sleepTime.store(r->sleepTime);
    }
    m_paramsPending = true;
    setInstrumentParam();
    setInstrumentAudioConfig();
    startPlayAudioLoop();
    m_initialized = true;
    return 0;
}

void InstrumentFilter::setInstrumentParam() {
    const float w = static_cast<float>(m_viewport.m_width), h = static_cast<float>(m_viewport.m_height);
    const struct {
        int32_t id;
        float value;
    } params[] = {{vision::kInstrumentBelowBeatline, m_belowRatio * h}, {vision::kInstrumentAboveBeatline, m_aboveRatio * h},
                  {vision::kInstrumentLeftSplit, m_leftRatio * w},      {vision::kInstrumentRightSplit, m_rightRatio * w},
                  {vision::kInstrumentMiddleSplit, m_middleRatio * w},  {vision::kInstrumentDamping, m_dampingRatio * h}};
    // The module answers -107 for the damping after storing it: answers are not errors here.
    for (const auto& p : params)
        callModule(&InstrumentApi::Instrument_SetParam, kVisionNoModule, m_handle, p.id, p.value);
}

void InstrumentFilter::setInstrumentAudioConfig() {
    std::vector<vision::InstrumentActionAudio> entries;
    if (const vqe_filter_instrument_st* r = record()) {
        for (const vqe_instrument_action_audio_st& pair : r->actionAudio) {
            if (static_cast<int>(entries.size()) == kMaxActionAudio) break;
            entries.push_back({pair.actionId, pair.audioId, 0});
        }
    }
    const vision::InstrumentConfig config{entries.data(), static_cast<int32_t>(entries.size())};
    callModule(&InstrumentApi::Instrument_SetConfig, kVisionNoModule, m_handle, &config);
}

void InstrumentFilter::startPlayAudioLoop() {
    if (m_worker.joinable()) return;
    m_stop.store(false);
    m_worker = std::thread([this] { playAudio(); });
}

void InstrumentFilter::playAudio() {
    while (!m_stop.load()) {
        const std::vector<std::string> paths = getAudioOutput();
        if (!paths.empty() && m_effectInterface && m_effectInterface->isEffectManager())
            static_cast<EffectManager*>(m_effectInterface)->playInstrumentAudio(paths);
        if (m_stop.load()) break;
        const int ms = m_sleepTime.load();
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

std::vector<std::string> InstrumentFilter::getAudioOutput() {
    std::vector<std::string> paths;
    const vqe_filter_instrument_st* r = record();
    std::lock_guard<std::mutex> lock(m_audioMutex);
    const int code = callModule(&InstrumentApi::Instrument_GetPlayInstruct, kVisionNoModule, m_handle, &m_audioResult);
    if (code != 0 || m_audioResult.count <= 0 || !m_audioResult.audio_ids || !r) return paths;
    for (int32_t i = 0; i < m_audioResult.count; ++i) {
        const int32_t id = m_audioResult.audio_ids[i];
        // An id the package has no file for is skipped, never used as an index.
        if (id < 0 || static_cast<size_t>(id) >= r->audio.size() || r->audio[static_cast<size_t>(id)].empty()) {
            VQE_LOGW("InstrumentFilter: no audio file for id %d", id);
            continue;
        }
        paths.push_back(r->resourceDir + r->audio[static_cast<size_t>(id)]);
    }
    return paths;
}

void InstrumentFilter::copyKeyPoints(VRC::CBundle& bundle, bool& hasResult) {
    const auto* skeleton = static_cast<const algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"));
    hasResult = skeleton != nullptr;
    for (ZVKeyPoint& p : m_keyPoints) p = ZVKeyPoint{0.f, 0.f, false};
    if (!skeleton || skeleton->body_count <= 0) return;
    const SkeletonBody& body = skeleton->bodies[0];
    for (int i = 0; i < vision::kInstrumentKeyPoints && i < SkeletonBody::kKeyPoints; ++i)
        m_keyPoints[i] = ZVKeyPoint{body.key_points[i].x, body.key_points[i].y, body.key_points[i].is_detect};
}

bool InstrumentFilter::draw(VRC::CBundle& bundle) {
    if (!m_initialized) {
        initialize();
        return false;
    }
    if (m_paramsPending) {
        setInstrumentParam();
        m_paramsPending = false;
    }
    bool hasResult = false;
    copyKeyPoints(bundle, hasResult);
    if (!hasResult) return false;
    if (!m_positionReady) {
        m_positionReady = true;
        const int code =
            callModule(&InstrumentApi::Instrument_CheckPosition, kVisionNoModule, m_handle, m_keyPoints, &m_positionReady);
        if (code != 0) m_positionReady = false;
        if (code != 0 || !m_positionReady) return false;
    }
    callModule(&InstrumentApi::Instrument_UpdateInstruct, kVisionNoModule, m_handle, m_keyPoints, &m_actionResult);
    return false;
}

void InstrumentFilter::processNewFrame(VRC::CBundle& bundle, int32_t) {
    if (isSwitchedOn()) draw(bundle);
    notifyAllTargetPure(bundle, getInputTextureFromMap(0));
}

int InstrumentFilter::getInstrumentActionLen() const { return m_actionResult.count; }

int InstrumentFilter::getInstrumentActionIdByIndex(int index) const {
    if (!m_actionResult.action_ids || index < 0 || index >= m_actionResult.count) return -1;
    return static_cast<int>(m_actionResult.action_ids[index]);
}

}  // namespace VQE
