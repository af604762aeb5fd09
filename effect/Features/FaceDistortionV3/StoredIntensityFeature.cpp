#include "effect/Features/FaceDistortionV3/StoredIntensityFeature.h"

#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"

namespace VQE {

int StoredIntensityFeature::setIntensity(const std::string& key, float value) {
    m_parameters[key] = value;
    if (getExclusive(key)) {
        logExcluded(key, value);
        return 0;
    }
    return _setIntensity(key, value);
}

void StoredIntensityFeature::logExcluded(const std::string& key, float value) {
    VQE_LOGD("Composer: feature is excluded, paramName %s, paramValue %f", key.c_str(), static_cast<double>(value));
}

void StoredIntensityFeature::setExclusive(const std::string& key, bool value) {
    VQEBaseFeature::setExclusive(key, value);
    if (value) {
        _setIntensity(key, 0.f);
        return;
    }
    const auto it = m_parameters.find(key);
    if (it != m_parameters.end()) _setIntensity(key, it->second);
}

void StoredIntensityFeature::clearExclusive() {
    if (m_protocol) {
        const std::map<std::string, bool> exclusive = m_protocol->getExclusiveMap();
        for (const auto& entry : exclusive) {
            if (!entry.second) continue;
            const auto it = m_parameters.find(entry.first);
            if (it != m_parameters.end()) _setIntensity(entry.first, it->second);
        }
    }
    VQEBaseFeature::clearExclusive();
}

void StoredIntensityFeature::replayStoredParameters() {
    // A copy: the setter records into the same map.
    const std::map<std::string, float> stored = m_parameters;
    for (const auto& entry : stored) setIntensity(entry.first, entry.second);
}

}  // namespace VQE
