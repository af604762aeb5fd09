#include "algorithm_graph/Base/ZaskAlgorithm.h"

#include <cstring>
#include <mutex>

#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/Time/FTimerBase.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

// A string once, not per frame: the key is too long for the short-string buffer.
const std::string& skipFramesKey() {
    static const std::string key = "base_skip_frames";
    return key;
}

template <class T>
void takeFirst(const std::vector<T>& values, T& out) {
    if (!values.empty()) out = values.front();
}

// Several services dispatch messages under different mutexes, so the
// record has a lock of its own; readers get a copy.
std::mutex& deviceInfoLock() {
    static std::mutex lock;
    return lock;
}

ZaskDeviceInfo& deviceInfo() {
    static ZaskDeviceInfo info;
    return info;
}

}  // namespace

ZaskAlgorithm::ZaskAlgorithm(ZaskApplication* application)
    : m_application(application), m_profiler(LustrinEngine::makeShare<ZaskAlgorithmProfiler>()) {}

ZaskAlgorithm::~ZaskAlgorithm() = default;

void ZaskAlgorithm::preConfig(const ZaskAlgorithmConfig& config) {
    m_type = config.type;
    updateIntParam(config.intParams);
    updateFloatParam(config.floatParams);
    updateStringParam(config.stringParams);
    updateStructParam(config.structParam);
    m_profiler->setPreConfigStatus(_doPreConfig(config));
}

namespace {

// One entry of an update: equal values are skipped; otherwise the hook sees
// the old store, then the value is stored and marked dirty.
template <class Map, class Value, class Hook>
void updateOne(Map& store, std::unordered_map<std::string, bool>& dirty, const std::string& key, const Value& value,
               Hook&& hook) {
    auto found = store.find(key);
    if (found != store.end() && found->second == value) return;
    hook(key, value);
    store[key] = value;
    dirty[key] = true;
}

}  // namespace

void ZaskAlgorithm::updateIntParam(const IntParams& params) {
    for (const auto& entry : params) {
        updateOne(m_intParams, m_dirty, entry.first, entry.second,
                  [this](const std::string& k, int64_t v) { onIntParamChange(k, v); });
    }
}

void ZaskAlgorithm::updateFloatParam(const FloatParams& params) {
    for (const auto& entry : params) {
        updateOne(m_floatParams, m_dirty, entry.first, entry.second,
                  [this](const std::string& k, float v) { onFloatParamChange(k, v); });
    }
}

void ZaskAlgorithm::updateStringParam(const StringParams& params) {
    for (const auto& entry : params) {
        updateOne(m_stringParams, m_dirty, entry.first, entry.second,
                  [this](const std::string& k, const std::string& v) { onStringParamChange(k, v); });
    }
}

void ZaskAlgorithm::updateStructParam(const std::shared_ptr<BaseStructParam>& param) {
    if (!param) return;
    onStructParamChange(param);
    m_structParam = param;
}

void ZaskAlgorithm::setParamIfNoOverride(const ZaskAlgorithmParamOverrides* overrides, const std::string& key,
                                         int64_t value) {
    if (overrides && overrides->intParams && overrides->intParams->count(key)) return;
    updateOne(m_intParams, m_dirty, key, value, [this](const std::string& k, int64_t v) { onIntParamChange(k, v); });
}

void ZaskAlgorithm::setParamIfNoOverride(const ZaskAlgorithmParamOverrides* overrides, const std::string& key,
                                         float value) {
    if (overrides && overrides->floatParams && overrides->floatParams->count(key)) return;
    updateOne(m_floatParams, m_dirty, key, value, [this](const std::string& k, float v) { onFloatParamChange(k, v); });
}

void ZaskAlgorithm::setParamIfNoOverride(const ZaskAlgorithmParamOverrides* overrides, const std::string& key,
                                         const std::string& value) {
    if (overrides && overrides->stringParams && overrides->stringParams->count(key)) return;
    updateOne(m_stringParams, m_dirty, key, value,
              [this](const std::string& k, const std::string& v) { onStringParamChange(k, v); });
}

bool ZaskAlgorithm::isParamDirty(const std::string& key) {
    auto found = m_dirty.find(key);
    if (found != m_dirty.end()) return found->second;
    m_dirty.emplace(key, true);
    return true;
}

void ZaskAlgorithm::markDirty() {
    for (auto& entry : m_dirty) entry.second = true;
}

void ZaskAlgorithm::clearDirty() {
    for (auto& entry : m_dirty) entry.second = false;
}

void ZaskAlgorithm::applyParams(const std::unordered_map<int32_t, std::string>& idToKey) {
    for (const auto& entry : idToKey) {
        if (!isParamDirty(entry.second)) continue;
        auto asFloat = m_floatParams.find(entry.second);
        if (asFloat != m_floatParams.end()) {
            _doApplyParam(entry.first, asFloat->second);
        } else {
            auto asInt = m_intParams.find(entry.second);
            if (asInt != m_intParams.end()) _doApplyParam(entry.first, static_cast<float>(asInt->second));
        }
        m_dirty[entry.second] = false;
    }
}

void ZaskAlgorithm::init() {
    if (m_initialised) return;
    m_skipCountdown = 0;
    const uint32_t status = _doInit();
    m_profiler->setInitStatus(status);
    if (isStatusSuccess(status)) {
        m_initialised = true;
        m_destroyed = false;
    }
}

void ZaskAlgorithm::destroy() {
    if (!m_initialised) return;
    m_profiler->setDestroyStatus(_doDestroy());
    m_initialised = false;
    m_destroyed = true;
}

void ZaskAlgorithm::preApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(skipFramesKey())) m_skipFrames = static_cast<int32_t>(m_intParams[skipFramesKey()]);
}

bool ZaskAlgorithm::checkSkip() {
    if (m_skipFrames == -1) return true;
    if (m_skipFrames == 0) return false;
    if (m_skipCountdown > 0) {
        --m_skipCountdown;
        return true;
    }
    m_skipCountdown = m_skipFrames;
    return false;
}

void ZaskAlgorithm::execute(ZaskAlgorithmNodeContext& context) {
    if (!m_initialised) init();
    // Without a module there is nothing to apply, run or draw; a later frame
    // tries the init again.
    if (!m_initialised) return;
    LustrinEngine::FTimerBase timer;
    preApply(context);
    m_profiler->setApplyStatus(_doApply(context));
    if (!checkSkip()) {
        m_profiler->setExecuteStatus(_doExecute(context));
        m_profiler->setExecuteStatus(_doDraw(context));
    }
    clearDirty();
    m_profiler->setRunTimeStamp(timer.elapsedSeconds());
}

AlgorithmResultType ZaskAlgorithm::getResultType(uint32_t output) const {
    auto found = m_outputTypes.find(output);
    return found == m_outputTypes.end() ? RESULT_INVALID : found->second;
}

bool ZaskAlgorithm::checkInputSupport(uint32_t input, AlgorithmResultType type) const {
    auto found = m_inputTypes.find(input);
    return found != m_inputTypes.end() && found->second == type;
}

int32_t ZaskAlgorithm::loadAlgorithmModel(ZaskAlgorithmModel& model, bool) {
    ZaskResourceFinder* finder = m_application ? m_application->getResourceFinder() : nullptr;
    LE_ASSERT_RETURN(finder, -998);
    int32_t result = -1000;
    if (finder->findResource(model) && model.data && model.size > 0) result = _doLoadModel(model);
    if (result != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "Algorithm type: %d load model %s failed: %d, path is %s\n", static_cast<int>(m_type),
                model.name.c_str(), result, model.path.c_str());
    }
    ZaskAlgorithmModelEvent event;
    event.model = model;
    event.model.data = nullptr;  // the bytes are about to go
    event.algorithmType = m_type;
    event.algorithmId = getID().value;
    event.result = result;
    finder->reportEvent(event);
    delete[] model.data;
    model.data = nullptr;
    model.size = 0;
    return result;
}

bool ZaskAlgorithm::getOrCreateDeviceInfo(const AlgorithmMessage* message, ZaskDeviceInfo* out) {
    std::lock_guard<std::mutex> lock(deviceInfoLock());
    ZaskDeviceInfo& info = deviceInfo();
    if (message) {
        switch (message->type) {
            case 6:
                if (message->data) {
                    info.hasDeviceMotion = true;
                    std::memcpy(info.deviceMotion, message->data, sizeof(info.deviceMotion));
                }
                break;
            case 7:
                if (message->data) {
                    info.hasCameraInfo = true;
                    std::memcpy(info.cameraInfo, message->data, sizeof(info.cameraInfo));
                }
                break;
            case 8:
                if (message->data) std::memcpy(info.deviceValues, message->data, sizeof(info.deviceValues));
                break;
            default:
                return false;
        }
    }
    if (out) *out = info;
    return true;
}

void ZaskAlgorithm::mergeIntParam(const std::string&, const std::vector<int64_t>& values, int64_t& out) const {
    takeFirst(values, out);
}
void ZaskAlgorithm::mergeFloatParam(const std::string&, const std::vector<float>& values, float& out) const {
    takeFirst(values, out);
}
void ZaskAlgorithm::mergeStringParam(const std::string&, const std::vector<std::string>& values,
                                     std::string& out) const {
    takeFirst(values, out);
}
void ZaskAlgorithm::mergeStructParam(const std::vector<std::shared_ptr<BaseStructParam>>& values,
                                     std::shared_ptr<BaseStructParam>& out) const {
    takeFirst(values, out);
}

uint32_t ZaskAlgorithm::doFixParams(const ZaskAlgorithmParamOverrides*) { return ZASK_STATUS_SUCCESS; }
void ZaskAlgorithm::dealMessage(const AlgorithmMessage&) {}
int32_t ZaskAlgorithm::_doLoadModel(ZaskAlgorithmModel&) { return 0; }
uint32_t ZaskAlgorithm::_doPreConfig(const ZaskAlgorithmConfig&) { return ZASK_STATUS_SUCCESS; }
uint32_t ZaskAlgorithm::_doDestroy() { return ZASK_STATUS_SUCCESS; }
uint32_t ZaskAlgorithm::_doApply(ZaskAlgorithmNodeContext&) { return ZASK_STATUS_SUCCESS; }
uint32_t ZaskAlgorithm::_doDraw(ZaskAlgorithmNodeContext&) { return ZASK_STATUS_SUCCESS; }
void ZaskAlgorithm::_doApplyParam(int32_t, float) {}
void ZaskAlgorithm::onIntParamChange(const std::string&, int64_t) {}
void ZaskAlgorithm::onFloatParamChange(const std::string&, float) {}
void ZaskAlgorithm::onStringParamChange(const std::string&, const std::string&) {}
void ZaskAlgorithm::onStructParamChange(const std::shared_ptr<BaseStructParam>&) {}

uint32_t ZaskEmptyAlgorithm::_doInit() {
    if (!m_warned) {
        m_warned = true;
        ZASK_ASSERT_LINE("false");
    }
    return ZASK_STATUS_NOT_READY;
}

uint32_t ZaskEmptyAlgorithm::_doExecute(ZaskAlgorithmNodeContext&) {
    ZASK_ASSERT_LINE("false");
    return ZASK_STATUS_NOT_READY;
}

}  // namespace Zask
