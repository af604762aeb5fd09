#pragma once
// The V6 face distortion feature ("FaceDistortionV6"): gains by key handed
// to its filter, whose package actions they scale.  Every value set is kept
// by key; a key the app has excluded is kept but not applied.  Frame thread,
// or the app under the effect's lock.

#include <string>

#include "effect/Features/FaceDistortionV3/StoredIntensityFeature.h"

namespace VQE {

class FaceDistortionV6FilterInterface;

class FaceDistortionV6Feature : public StoredIntensityFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceDistortionV6";

    FaceDistortionV6Feature();
    ~FaceDistortionV6Feature() override;

    // Registers the parser and the filter creator under "FaceDistortionV6".
    static void registerFeature();

    using StoredIntensityFeature::setIntensity;
    int setIntensity(const float& value) override;
    int getIntensity(const std::string& key, float& value) override;

private:
    FaceDistortionV6FilterInterface* filterInterface();
    int _setIntensity(const std::string& key, float value) override;
};

}  // namespace VQE
