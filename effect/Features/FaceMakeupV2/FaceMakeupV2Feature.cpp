#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"

#include <memory>
#include <mutex>

#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2FilterInterface.h"
#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Parser.h"
#include "effect/base/BaseParser.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

const char* const kBuiltInKeys[] = {"MaskIntensity49999", "LipKeypointIntensity50000",
                                    "removeNasolabialFoldsIntensity50001", "removePouchIntensity50001",
                                    "eyeDetailIntensity50001"};

bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }

// [0, 1]; a value that is not a number counts as 0.
float clamp01(float v) {
    if (!(v > 0.f)) return 0.f;
    return v < 1.f ? v : 1.f;
}

std::mutex& creatorMutex() {
    static std::mutex m;
    return m;
}
FaceMakeupV2Feature::LustrinCreator& lustrinCreator() {
    static FaceMakeupV2Feature::LustrinCreator creator;
    return creator;
}

}  // namespace

void FaceMakeupV2Feature::setLustrinCreator(LustrinCreator creator) {
    std::lock_guard<std::mutex> lock(creatorMutex());
    lustrinCreator() = std::move(creator);
}

FaceMakeupV2Feature::FaceMakeupV2Feature(bool useLustrin) : m_useLustrin(useLustrin) {
    m_type = FEATURE_TYPE;
    for (const char* key : kBuiltInKeys) {
        m_builtInIntensities[key] = 0.f;
        m_builtInIntensitySet[key] = false;
    }
}

FaceMakeupV2Feature::~FaceMakeupV2Feature() = default;

void FaceMakeupV2Feature::registerFeature() {
    FaceMakeupV2Parser::registerParser();
    VQEFilterFactory::registerFilter(FaceMakeupV2Filter::TYPE_NAME, []() -> VQEFilter* { return new FaceMakeupV2Filter(); });
    // Scripts reach the feature through castFaceMakeupV2Feature with the
    // feature-base methods.
    static std::once_flag once;
    std::call_once(once, [] {
        script::ClassBuilder<FaceMakeupV2Feature>("VQE::FaceMakeupV2Feature", "FaceMakeupV2Feature")
            .base<VQEBaseFeature>()
            .done();
    });
}

FaceMakeupV2FilterInterface* FaceMakeupV2Feature::makeupInterface() const {
    return dynamic_cast<FaceMakeupV2FilterInterface*>(m_protocol.get());
}

// ---------------------------------------------------------------- loading

int FaceMakeupV2Feature::initWithFile(const std::string& path) {
    if (path.empty()) {
        setFeatureEnable(0);
        resetProtocol();
        return 0;
    }
    if (m_useLustrin && m_effectInterface && m_effectInterface->getUseLustrin()) {
        bool available = false;
        {
            std::lock_guard<std::mutex> lock(creatorMutex());
            available = static_cast<bool>(lustrinCreator());
        }
        if (available) return initWithLustrin(path);
        VQE_LOGI("FaceMakeupV2Feature: no scene-engine makeup in this build, %s draws in the chain", path.c_str());
    }
    const int result = VQEBaseFeature::initWithFile(path);
    if (result == 0) forceInitProtocol();
    return result;
}

int FaceMakeupV2Feature::initWithLustrin(const std::string& path) {
    resetProtocol();
    std::string folder = path;
    if (folder.back() != '/') {
        VQE_LOGD("Note!!! the dirPath %s does not end with / , just append / ....", folder.c_str());
        folder += "/";
    }
    BaseParser parser;
    parser.setResourceDir(folder);
    const std::string file = folder + "content.json";
    std::unique_ptr<vqe_protocol_param_st> record = parser.parse(file);
    if (!record) {
        VQE_LOGD("LustrinFeature: parse Config file %s fail!!!!!!", file.c_str());
        return -1;
    }
    LustrinCreator creator;
    {
        std::lock_guard<std::mutex> lock(creatorMutex());
        creator = lustrinCreator();
    }
    VQEProtocol* protocol = creator ? creator(folder, record.release(), this, m_effectInterface) : nullptr;
    if (!protocol) return -1;
    attachProtocol(protocol);
    m_rootDir = folder;
    return 0;
}

int32_t FaceMakeupV2Feature::checkResExistOrLoaded() {
    // Held throughout: the app's thread may set intensities (which reach the
    // protocol) while the protocol is replaced here.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_isBuiltIn) return VQEBaseFeature::checkResExistOrLoaded();
    if (m_resourceChanged) {
        m_rootDir = m_makeupResource;
        m_resourceChanged = false;
        const int result = initWithFile(m_makeupResource);
        if (result == 0 && m_protocol) {
            setFeatureEnable(1);
            m_protocol->attachContext(m_context);
        }
        if (FaceMakeupV2FilterInterface* makeup = makeupInterface()) {
            for (const auto& entry : m_builtInIntensitySet) {
                if (entry.second) makeup->setIntensity(entry.first, clamp01(m_builtInIntensities[entry.first]));
            }
            return VQEBaseFeature::checkResExistOrLoaded() | RES_CHANGED;
        }
        if (m_protocol) return VQEBaseFeature::checkResExistOrLoaded() | RES_CHANGED;
        if (m_featureEnable != 0) setFeatureEnable(0);
        return RES_READY | RES_CHANGED;
    }
    if (m_statusChanged) {
        m_statusChanged = false;
        return RES_READY | RES_CHANGED;
    }
    return RES_READY;
}

int FaceMakeupV2Feature::setMakeupResource(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (folder == m_makeupResource) return 0;
    m_makeupResource = folder;
    m_isBuiltIn = true;
    m_resourceChanged = true;
    return 0;
}

void FaceMakeupV2Feature::setFeatureEnable(int value) { m_featureEnable = value; }

int FaceMakeupV2Feature::getFeatureEnable() { return m_featureEnable; }

// ---------------------------------------------------------------- intensities

int FaceMakeupV2Feature::setIntensity(const float& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto* filter = dynamic_cast<FaceMakeupV2Filter*>(m_protocol.get())) {
        filter->setIntensity(value);
        return 0;
    }
    return -1;
}

int FaceMakeupV2Feature::setIntensity(const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_builtInIntensities.find(key);
    if (it != m_builtInIntensities.end()) {
        it->second = value;
        m_builtInIntensitySet[key] = true;
    }
    if (m_isBuiltIn) {
        bool allZero = true;
        for (const auto& entry : m_builtInIntensities) allZero = allZero && isZero(entry.second);
        if (setFeatureStatus(VQE_FEATURE_STATUS_ENABLED, !allZero)) {
            setFeatureEnable(allZero ? 0 : 1);
            m_statusChanged = true;
        }
    }
    FaceMakeupV2FilterInterface* makeup = makeupInterface();
    if (!makeup) return -1;
    if (m_isBuiltIn) {
        makeup->setIntensity(key, clamp01(value));
    } else {
        makeup->setActiveIntensity(key, clamp01(value), false);
    }
    return 0;
}

int FaceMakeupV2Feature::getIntensity(const std::string& key, float& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_builtInIntensities.find(key);
    if (it != m_builtInIntensities.end()) {
        out = it->second;
        return 0;
    }
    FaceMakeupV2FilterInterface* makeup = makeupInterface();
    if (!makeup) return -1;
    return m_isBuiltIn ? makeup->getIntensity(key, out) : makeup->getActiveIntensity(key, out);
}

int FaceMakeupV2Feature::setOpacity(const std::string& key, const std::vector<float>& perFace) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_isBuiltIn) return -1;
    FaceMakeupV2FilterInterface* makeup = makeupInterface();
    if (makeup && !perFace.empty()) makeup->setIntensityOpacity(key, perFace);
    return 0;
}

bool FaceMakeupV2Feature::isBuiltIn() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_isBuiltIn;
}

std::string FaceMakeupV2Feature::getMakeupResource() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_makeupResource;
}

bool FaceMakeupV2Feature::builtInIntensity(const std::string& key, float& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_builtInIntensities.find(key);
    if (it == m_builtInIntensities.end()) return false;
    out = it->second;
    return true;
}

// ---------------------------------------------------------------- forwards

bool FaceMakeupV2Feature::setHideWhenPlayEnd(const char* part, bool hide) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->setHideWhenPlayEnd(part, hide);
}
bool FaceMakeupV2Feature::play(const char* part) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->play(part);
}
bool FaceMakeupV2Feature::playClip(const char* part, float loops) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->playClip(part, loops);
}
bool FaceMakeupV2Feature::playClipFromTo(const char* part, int from, int to, float loops, bool reverse) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->playClipFromTo(part, from, to, loops, reverse);
}
bool FaceMakeupV2Feature::pause(const char* part) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->pause(part);
}
bool FaceMakeupV2Feature::seek(const char* part, unsigned frame, int resourceType) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->seek(part, frame, resourceType);
}
bool FaceMakeupV2Feature::show(const char* part) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->show(part);
}
bool FaceMakeupV2Feature::hide(const char* part) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->hide(part);
}
bool FaceMakeupV2Feature::isInit(const char* part) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->isInit(part);
}
bool FaceMakeupV2Feature::setUniform(const char* part, const char* uniform, float value) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->setUniform(part, uniform, value);
}
float FaceMakeupV2Feature::getUniform(const char* part, const char* uniform) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m ? m->getUniform(part, uniform) : 0.f;
}
bool FaceMakeupV2Feature::setOptimize(bool optimize) {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m && m->setOptimize(optimize);
}
LustrinEngine::Scene* FaceMakeupV2Feature::getLTGScene() {
    FaceMakeupV2FilterInterface* m = makeupInterface();
    return m ? m->getLTGScene() : nullptr;
}

}  // namespace VQE
