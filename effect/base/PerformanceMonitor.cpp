#include "effect/base/PerformanceMonitor.h"

#include <algorithm>
#include <cstdio>

#include "foundation/log/VQELog.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

std::atomic<LogMonitorFileFunc> g_logMonitorFileFunc{nullptr};

namespace {
constexpr int kMonitorDoneMessage = 25;

bool isSceneEngine3DFeature(const std::string& type) {
    static const char* const kTypes[] = {"3DStickerV3", "3DSticker", "ARV3", "Skybox", "Particle", "ParticleJoint"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return type == t; });
}
}  // namespace

void PerformanceMonitor::startMonitor() {
    int expected = kIdle;
    if (m_state.compare_exchange_strong(expected, kStarted)) initChainCost();
}

void PerformanceMonitor::stopMonitor() { m_state.store(kStopRequested); }

std::string PerformanceMonitor::getMonitorContent() {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    int expected = kFinished;
    if (m_state.compare_exchange_strong(expected, kIdle)) {
        serialiseLocked();
        VQE_LOGI("monitor string %s", m_text.c_str());
    }
    return m_text;
}

void PerformanceMonitor::serialiseLocked() {
    m_text.clear();
    m_bundle.SerializeToString(m_text);
}

float PerformanceMonitor::getFramePerSecond() const {
    const int count = m_frameCount.load();
    const int64_t elapsed = m_frameElapsed.load();
    if (count > 0 && elapsed > 0) return static_cast<float>(count) / static_cast<float>(elapsed) * 1000.0f;
    const int64_t last = m_lastWindowElapsed.load();
    if (count == 0 && last > 0) return static_cast<float>(kWindowFrames) / static_cast<float>(last) * 1000.0f;
    return 0.0f;
}

void PerformanceMonitor::beginFrame(int64_t nowMs) {
    if (m_frameWindowStart < 0) m_frameWindowStart = nowMs;
}

void PerformanceMonitor::endFrame(int64_t nowMs) {
    if (m_frameWindowStart < 0) return;
    const int64_t elapsed = nowMs - m_frameWindowStart;
    m_frameElapsed.store(elapsed);
    const int before = m_frameCount.load();
    if (before == kWindowFrames - 1) {
        m_lastWindowElapsed.store(elapsed);
        m_frameCount.store(0);
        m_frameWindowStart = nowMs;
        m_readPixelCost = 0;
    } else {
        m_frameCount.store(before + 1);
    }
}

void PerformanceMonitor::onAlgorithmPassStart() {
    int expected = kStarted;
    if (m_state.compare_exchange_strong(expected, kRecording)) {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_bundle.Clear();
    }
}

void PerformanceMonitor::onAlgorithmPassEnd(int64_t costMs) {
    if (m_state.load() != kRecording) return;
    if (m_algorithmFrameCount == kWindowFrames) {
        m_algorithmFrameCount = 1;
        m_algorithmCost = costMs;
    } else {
        ++m_algorithmFrameCount;
        m_algorithmCost += costMs;
    }
}

void PerformanceMonitor::addReadPixelCost(int64_t costMs) { m_readPixelCost += costMs; }

void PerformanceMonitor::initChainCost() { std::fill(std::begin(m_chainCosts), std::end(m_chainCosts), 0); }

void PerformanceMonitor::addChainCost(int index, int64_t costMs) {
    if (index < 0 || index >= kChainCostCount) return;
    m_chainCosts[index] += costMs;
}

int64_t PerformanceMonitor::chainCost(int index) const {
    return index >= 0 && index < kChainCostCount ? m_chainCosts[index] : 0;
}

void PerformanceMonitor::resetMonitor() {
    // The timing window restarts with the next frame, so the frame rate keeps
    // being measured after a recording.
    m_frameWindowStart = -1;
    m_frameCount.store(0);
    m_algorithmFrameCount = 0;
    m_effectLoadStart = 0;
    m_algorithmCost = 0;
    m_frameElapsed.store(0);
    m_featureTypes.clear();
    m_stickerId = -1;
    initChainCost();
}

void PerformanceMonitor::recordMonitor() {
    MonitorFacts f;
    if (m_source) m_source->collectMonitorFacts(f);
    if (!f.hasRenderManager) return;

    std::lock_guard<std::mutex> lock(m_recordMutex);
    VRC::CBundle& b = m_bundle;
    if (f.hasEffect) {
        b.SetString("vqe_cur_effect_name", f.effectName);
        b.SetFloat("vqe_effect_load_time", static_cast<float>(m_effectLoadTime));
    }
    const int frames = m_frameCount.load();
    if (frames > 0 && m_algorithmFrameCount > 0) {
        b.SetFloat("vqe_frame_cost", static_cast<float>(m_frameElapsed.load() / frames));
        b.SetFloat("vqe_algorithm_cost", static_cast<float>(m_algorithmCost / m_algorithmFrameCount));
        b.SetFloat("vqe_readpixel_cost", static_cast<float>(m_readPixelCost / frames));
        for (int i = 0; i < kChainCostCount; ++i)
            b.SetFloat("vqe_chain_cost_" + std::to_string(i), static_cast<float>(m_chainCosts[i] / frames));
        for (const auto& cost : f.algorithmCosts) b.SetFloat("vqe_algorithm_cost_" + cost.first, cost.second);
    }

    m_featureTypes.clear();
    for (const std::string& t : f.featureGroupTypes) m_featureTypes += t;
    if (!m_featureTypes.empty()) b.SetString("vqe_feature_type", m_featureTypes);

    if (m_stickerId != -1) b.SetString("vqe_sticker_id", std::to_string(m_stickerId));
    b.SetString("vqe_algorithm_type", std::to_string(f.requirementBits));
    b.SetString("vqe_extern_algorithm_type", std::to_string(f.externalRequirementBits));
    b.SetString("vqe_buildin_feature_state", f.builtinFeatureStates);

    if (f.memoryReportMode > 0) {
        const int group = (f.generalRtReuse ? 2 : 0) + (f.featureRtReuse ? 4 : 0) +
                          (f.featurePool && f.featureRtReuse ? 1 : 0);
        char key[64];
        std::snprintf(key, sizeof key, "%s_%d", "vqe_mem_reuse_grp", group);
        b.SetFloat(key, f.gpuTexturePeak);
        b.SetFloat("vqe_mem_rt_size", f.gpuTexturePeak);
    }

    b.SetBool("lustrin_using_status", f.usesSceneEngine);
    if (f.hasEffect) {
        b.SetString("lustrin_feature_type", f.sceneEngineFeatureType);
        const bool has3D = std::any_of(f.effectFeatureTypes.begin(), f.effectFeatureTypes.end(), isSceneEngine3DFeature);
        const bool textMatch = f.sceneEngineFeatureType.find("Lustrin3DV3Filter") != std::string::npos;
        if (has3D || textMatch) b.SetBool("quor_3d_using_status", has3D);
    }
    b.SetBool("lustrin_algorithm_using_status", f.algorithmManagerActivated);
    if (m_source) m_source->recordExtraMonitor(b);
}

void PerformanceMonitor::excuteMonitor() {
    const LogMonitorFileFunc callback = g_logMonitorFileFunc.load();
    if (m_state.load() == kStopRequested) {
        recordMonitor();
        resetMonitor();
        std::string text;
        {
            std::lock_guard<std::mutex> lock(m_recordMutex);
            serialiseLocked();  // the record travels with the message even without a callback
            text = m_text;
            m_state.store(kFinished);
        }
        if (callback) {
            text = getMonitorContent();
            callback("te_effect_perf", text.c_str());
        }
        VRC::MessageCenter::postMessage(kMonitorDoneMessage, 1, 0, text.c_str());
    }

    std::multimap<std::string, std::string> records;
    {
        std::lock_guard<std::mutex> lock(m_loadRecordMutex);
        records.swap(m_loadRecords);
    }
    if (callback)
        for (const auto& r : records) callback(r.first.c_str(), r.second.c_str());
}

void PerformanceMonitor::addLoadRecord(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_loadRecordMutex);
    m_loadRecords.emplace(key, value);
}

VRC::CBundle PerformanceMonitor::record() const {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_bundle;
}

}  // namespace VQE
