#pragma once
// A feature that keeps every intensity set by key and hands it to its filter
// unless the app has excluded the key.  Kept values come back when a key is
// let in again, when every exclusion is cleared and when a rebuilt filter
// asks for them (replayStoredParameters).  Frame thread, or the app under
// the effect's lock.

#include <map>
#include <string>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class StoredIntensityFeature : public VQEBaseFeature {
public:
    using VQEBaseFeature::setIntensity;
    // Keeps the value; hands it on unless the key is excluded (then 0).
    int setIntensity(const std::string& key, float value) override;
    // An excluded key is handed 0, a key let in again its kept value.
    void setExclusive(const std::string& key, bool value) override;
    void clearExclusive() override;

    const std::map<std::string, float>& getStoredParameters() const { return m_parameters; }
    // Sets every kept value again, as the app last set it.
    void replayStoredParameters();

protected:
    // Hands one value to the filter; -1 when there is no filter.
    virtual int _setIntensity(const std::string& key, float value) = 0;
    // The log line of a value kept for an excluded key.
    virtual void logExcluded(const std::string& key, float value);

    std::map<std::string, float> m_parameters;
};

}  // namespace VQE
