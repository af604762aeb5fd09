// What the app steers of the instance's detection: extra and run-time
// parameters, named parameters of one algorithm, the force switch, the
// requirement pairs of effects and features, the force-close set, and the
// resolution of which model files serve which algorithm.  Settings reach
// the algorithm graph first and the detection tasks after it.

#include <mutex>
#include <string>
#include <vector>

#include "effect/base/AlgorithmSteering.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {
// The graph algorithm type of teeth segmentation and its requirement bit.
constexpr int32_t kGraphTeethType = 74;
constexpr int kTeethBit = 59;
constexpr int kObjectTrackingBit = 56;
}  // namespace

// ---------------------------------------------------------------- parameters

int EffectManager::setAlgorithmExtParam(VqeAlgorithmArrayExtParam* param) {
    // Wrappers re-read the system's copy once they see the mark, also after a later init.
    markAlgorithmExtParamChanged();
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return kEffectNotInitialised;
    if (param && mergeAlgorithmExtParam(m_steering->extParam, *param))
        VQE_LOG(4, "Tracking: open object tracking.");
    // The graph's frame requests carry them too, so its adapters see the app's values.
    m_algorithmSystem->setGraphExtParam(m_steering->extParam);
    m_algorithmSystem->setAlgorithmExtParam(&m_steering->extParam);
    return 0;
}

int EffectManager::setAlgorithmRuntimeParam(int64_t key, float value) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return kEffectNotInitialised;
    m_algorithmSystem->graphSetRuntimeParam(key, value);
    m_algorithmSystem->setAlgorithmRuntimeParam(key, value);
    return 0;
}

int EffectManager::setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& values) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return kEffectNotInitialised;
    m_algorithmSystem->graphSetRuntimeParam(key, values);
    m_algorithmSystem->setAlgorithmRuntimeParam(key, values);
    return 0;
}

int EffectManager::setAlgorithmForce(bool force) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    // Kept also before init: the pass reads it from the first frame on.
    m_steering->force = force;
    if (!m_algorithmSystem) return kEffectNotInitialised;
    m_algorithmSystem->graphSetForce(force);
    m_algorithmSystem->setAlgorithmForce(force);
    return 0;
}

namespace {
// The shared steps of the named parameters: 1 for a missing or empty key or
// a missing name, and nothing set; 0 when the key names a bit beyond 127.
template <class Graph, class Write>
int setNamedParam(std::recursive_mutex& mutex, AlgorithmSystemInterface* system, const char* key, const char* name,
                  Graph graph, Write write) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!key || !name || !*key) return 1;
    std::bitset<128> bits;
    if (!parseAlgorithmKey(key, bits)) {
        VQE_LOG(5, "EffectManager: algorithm key %s names no algorithm bit", key);
        return 0;
    }
    if (!system) return 0;
    graph(*system, bits);
    VRC::CBundle* config = system->getAlgorithmConfig(bits);
    if (!config) return 0;
    write(*config);
    return 1;
}
}  // namespace

int EffectManager::setAlgorithmParamInt(const char* key, const char* name, int value) {
    return setNamedParam(
        m_processMutex, m_algorithmSystem.get(), key, name,
        [&](AlgorithmSystemInterface& s, const std::bitset<128>& b) { s.graphSetNodeIntParam(b, name, value); },
        [&](VRC::CBundle& c) { c.SetInt(name, value); });
}

int EffectManager::setAlgorithmParamFloat(const char* key, const char* name, float value) {
    return setNamedParam(
        m_processMutex, m_algorithmSystem.get(), key, name,
        [&](AlgorithmSystemInterface& s, const std::bitset<128>& b) { s.graphSetNodeFloatParam(b, name, value); },
        [&](VRC::CBundle& c) { c.SetFloat(name, value); });
}

int EffectManager::setAlgorithmParamStr(const char* key, const char* name, const char* value) {
    const std::string text = value ? value : "";
    return setNamedParam(
        m_processMutex, m_algorithmSystem.get(), key, name,
        [&](AlgorithmSystemInterface& s, const std::bitset<128>& b) { s.graphSetNodeStringParam(b, name, text); },
        [&](VRC::CBundle& c) { c.SetString(name, text); });
}

int EffectManager::setTeethParam(float value) {
    if (!m_algorithmSystem || !m_algorithmSystem->graphRunsType(kGraphTeethType)) return 0;
    std::bitset<128> teeth;
    teeth.set(kTeethBit);
    m_algorithmSystem->graphSetNodeFloatParam(teeth, "teeth_teeth_param", value);
    return 0;
}

int EffectManager::setAlgorithmChangeMsg(int kind, bool value) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (m_algorithmSystem) m_algorithmSystem->setAlgorithmChangeMsg(kind, value);
    return 0;
}

int EffectManager::getAlgorithmChangeMsg(int kind) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_algorithmSystem && m_algorithmSystem->getAlgorithmChangeMsg(kind) ? 1 : 0;
}

int64_t EffectManager::algorithmExecuteTime(const std::bitset<128>& bits) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!m_algorithmSystem) return kEffectNotInitialised;
    return m_algorithmSystem->getExecuteTime(bits);
}

int EffectManager::getAlgorithmExecuteTime(const std::bitset<128>& bits) {
    return static_cast<int>(algorithmExecuteTime(bits));
}

void EffectManager::setStickerUseSlamCoexist(bool coexist) {
    if (!m_algorithmSystem) return;
    m_algorithmSystem->setStickerUseSlamCoexist(coexist);
    m_algorithmSystem->graphSetStickerUseSlamCoexist(coexist);
}

int EffectManager::paldowSkySegEnbale(bool) { return -3; }

VqeAlgorithmArrayExtParam EffectManager::getAlgorithmExtParam() const {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_steering->extParam;
}

bool EffectManager::getAlgorithmForce() const {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_steering->force;
}

// ---------------------------------------------------------------- requirement pairs

AlgorithmPairs EffectManager::getEffectAlgorithmPairs() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_effectAlgorithmPairs;
}

AlgorithmPairs EffectManager::getFeatureAlgorithmPairs() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_featureAlgorithmPairs;
}

uint64_t EffectManager::algorithmPairsVersion() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_algorithmPairsVersion;
}

void EffectManager::setEffectAlgorithmPairs(const AlgorithmPairs& pairs) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (pairs == m_effectAlgorithmPairs) return;
    m_effectAlgorithmPairs = pairs;
    ++m_algorithmPairsVersion;
    m_steering->modelsDirty = true;
}

void EffectManager::setFeatureAlgorithmPairs(const AlgorithmPairs& pairs) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (pairs == m_featureAlgorithmPairs) return;
    m_featureAlgorithmPairs = pairs;
    ++m_algorithmPairsVersion;
    m_steering->modelsDirty = true;
}

namespace {
VqeRequirement pairOf(const AlgorithmPairs& pairs, const std::string& name) {
    auto it = pairs.find(name);
    return it == pairs.end() ? VqeRequirement() : it->second;
}
bool storePair(AlgorithmPairs& pairs, const std::string& name, const VqeRequirement& requirement) {
    auto it = pairs.find(name);
    if (it != pairs.end() && it->second == requirement) return false;
    pairs[name] = requirement;
    return true;
}
}  // namespace

VqeRequirement EffectManager::getEffectAlgorithmPairs(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return pairOf(m_effectAlgorithmPairs, name);
}

VqeRequirement EffectManager::getFeatureAlgorithmPairs(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return pairOf(m_featureAlgorithmPairs, name);
}

void EffectManager::setEffectAlgorithmPairs(const std::string& name, const VqeRequirement& requirement) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!storePair(m_effectAlgorithmPairs, name, requirement)) return;
    ++m_algorithmPairsVersion;
    m_steering->modelsDirty = true;
}

void EffectManager::setFeatureAlgorithmPairs(const std::string& name, const VqeRequirement& requirement) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (!storePair(m_featureAlgorithmPairs, name, requirement)) return;
    ++m_algorithmPairsVersion;
    m_steering->modelsDirty = true;
}

void EffectManager::removeEffectAlgorithmPairs(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (m_effectAlgorithmPairs.erase(name)) ++m_algorithmPairsVersion;
}

void EffectManager::removeFeatureAlgorithmPairs(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    if (m_featureAlgorithmPairs.erase(name)) ++m_algorithmPairsVersion;
}

void EffectManager::disableRequirement(const std::string& feature, uint64_t mask) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    const std::bitset<128> bits(mask);
    if ((m_requirement.algorithmReq & bits).none()) return;
    VqeRequirement reduced;
    reduced.algorithmReq = m_requirement.algorithmReq & ~bits;
    reduced.algorithmParam = m_requirement.algorithmParam;
    setFeatureAlgorithmPairs(feature, reduced);
}

void EffectManager::setForceCloseAlgorithm(int32_t kind, int32_t index) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    const bool algorithmBit = index >= 0 && index < 128;
    const bool flagBit = index >= 0 && index < 64;
    // Bits outside their range change nothing and leave the pass alone.
    if ((kind == 1 || kind == 2) && !algorithmBit) return;
    if ((kind == 3 || kind == 4) && !flagBit) return;
    VqeRequirement forbidden = forbiddenSet();
    switch (kind) {
        case 0: forbidden = VqeRequirement(); break;
        case 1: forbidden.algorithmReq.set(static_cast<size_t>(index)); break;
        case 2: forbidden.algorithmReq.reset(static_cast<size_t>(index)); break;
        case 3: forbidden.algorithmParam |= uint64_t{1} << index; break;
        case 4: forbidden.algorithmParam &= ~(uint64_t{1} << index); break;
        default: break;
    }
    setForbiddenSet(forbidden);
    // The next pass applies the external set again, which drops newly forbidden bits.
    m_pendingExternalFlag = true;
}

std::string EffectManager::getAlgorithmRequirement() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return requirementText(m_requirement);
}

// ---------------------------------------------------------------- model assignment

int EffectManager::setExternalModelnames(const std::vector<std::string>& names,
                                         const std::vector<std::vector<std::string>>& models) {
    return setExternalModelnamesWithPriority(names, models, std::vector<int>(names.size(), 1));
}

int EffectManager::setExternalModelnamesWithPriority(const std::vector<std::string>& names,
                                                     const std::vector<std::vector<std::string>>& models,
                                                     const std::vector<int>& priorities) {
    AssignedModels items;
    for (size_t i = 0; i < names.size(); ++i) {
        vqe_assigned_model_item_st item;
        item.name = names[i];
        item.requirement = requirementOfName(names[i]);
        if (i < models.size()) item.modelNames = models[i];
        item.priority = i < priorities.size() ? priorities[i] : 1;
        item.used = false;
        items.push_back(std::move(item));
    }
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    m_steering->requestedModels = std::move(items);
    m_steering->modelsDirty = true;
    return 0;
}

void EffectManager::setAssignedModels(const std::map<std::string, std::vector<vqe_assigned_model_item_st>>& table) {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    m_steering->effectRequestedModels = table;
    m_steering->modelsDirty = true;
}

std::vector<vqe_assigned_model_item_st> EffectManager::getFinalAssignedModels() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    refreshFinalAssignedModelLocked();
    return m_steering->finalModels;
}

bool EffectManager::assignedModelsDirty() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    return m_steering->modelsDirty;
}

void EffectManager::refreshFinalAssignedModel() {
    std::lock_guard<std::recursive_mutex> lock(m_processMutex);
    refreshFinalAssignedModelLocked();
}

namespace {
// A candidate for one algorithm bit: the default model unless the list
// assigns one to an algorithm that shares the bit (the first such item is
// taken and marked used).
vqe_assigned_model_item_st candidateOf(int bit, AssignedModels* requested) {
    vqe_assigned_model_item_st candidate;
    candidate.name = "default";
    candidate.priority = 0;
    candidate.requirement.setAlgorithm(bit);
    if (!requested) return candidate;
    for (auto& item : *requested) {
        if ((item.requirement.algorithmReq & candidate.requirement.algorithmReq).none()) continue;
        item.used = true;
        candidate.name = item.name;
        candidate.priority = item.priority;
        candidate.modelNames = item.modelNames;
        break;
    }
    return candidate;
}

AssignedModels* listOf(std::map<std::string, AssignedModels>& table, const std::string& name) {
    auto it = table.find(name);
    // Pairs are named by the effect's folder with a final "/", the package's
    // assignments by the folder as the effect keeps it.
    if (it == table.end() && !name.empty() && name.back() == '/') it = table.find(name.substr(0, name.size() - 1));
    return it == table.end() ? nullptr : &it->second;
}
}  // namespace

void EffectManager::refreshFinalAssignedModelLocked() {
    AlgorithmSteering& s = *m_steering;
    if (!s.modelsDirty) return;
    AssignedModels& finals = s.finalModels;
    finals.clear();
    // Each resolution starts afresh: a mark left from an earlier one would
    // keep an assignment out whose algorithm no longer has a candidate.
    for (auto& item : s.requestedModels) item.used = false;
    for (auto& entry : s.effectRequestedModels)
        for (auto& item : entry.second) item.used = false;
    for (const auto& effect : m_effectAlgorithmPairs) {
        if (effect.first == "/") continue;
        VqeRequirement wanted = effect.second;
        // A feature belongs to the effect when its path lies inside the effect's folder.
        for (const auto& feature : m_featureAlgorithmPairs)
            if (feature.first.compare(0, effect.first.size(), effect.first) == 0) wanted |= feature.second;
        AssignedModels* requested = listOf(s.effectRequestedModels, effect.first);
        for (int bit = 0; bit < 128; ++bit)
            if (wanted.hasAlgorithm(bit)) offerAssignedModel(finals, candidateOf(bit, requested));
    }
    for (int bit = 0; bit < 128; ++bit)
        if (m_pendingExternal.hasAlgorithm(bit)) offerAssignedModel(finals, candidateOf(bit, &s.requestedModels));
    if (s.externalRefreshMark) {
        offerAssignedModel(finals, candidateOf(0, nullptr));
        s.externalRefreshMark = false;
    }
    if (s.externalExtraMark) {
        vqe_assigned_model_item_st extra = candidateOf(50, nullptr);
        extra.requirement.setAlgorithm(51);
        offerAssignedModel(finals, extra);
        s.externalExtraMark = false;
    }
    for (const auto& item : s.requestedModels)
        if (!item.used) offerAssignedModel(finals, item);
    for (const auto& entry : s.effectRequestedModels)
        for (const auto& item : entry.second)
            if (!item.used) offerAssignedModel(finals, item);
    std::string summary;
    for (const auto& item : finals) {
        if (item.priority == 0) continue;
        summary += item.name + " use : [";
        for (const auto& model : item.modelNames) summary += model + ", ";
        summary += "], ";
    }
    VQE_LOG(8, "EffectManager::refreshFinalAssignedModel(),  (priority != 0) contains : %s",
            summary.empty() ? "nothing" : summary.c_str());
    s.modelsDirty = false;
}

}  // namespace VQE
