#pragma once
// The face-distortion V3 feature ("FaceDistortionV3"): reshapes every face
// through its filter's deformed mesh.  Intensities are remembered by key (so
// a rebuilt filter gets them back) and forwarded to the filter; when every
// organ control ends up zero the feature switches itself off (status 4), so
// the frame is not drawn at all.  A key the app has excluded is remembered
// but not forwarded.  Frame thread, or the app under the effect's lock.

#include <map>
#include <string>

#include "effect/Features/FaceDistortionV3/StoredIntensityFeature.h"

namespace VQE {

class FaceDistortionV3FilterInterface;

class FaceDistortionV3Feature : public StoredIntensityFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceDistortionV3";

    FaceDistortionV3Feature();
    ~FaceDistortionV3Feature() override;

    const char* getClassName() const override { return "FaceDistortionV3Feature"; }

    // Registers the parser and the filter creator under "FaceDistortionV3".
    static void registerFeature();

    using StoredIntensityFeature::setIntensity;
    int setIntensity(const float& value) override;
    int getIntensity(const std::string& key, float& value) override;

    const std::map<std::string, float>& getRememberedIntensities() const { return m_parameters; }

private:
    FaceDistortionV3FilterInterface* filterInterface();
    int _setIntensity(const std::string& key, float value) override;
    void logExcluded(const std::string& key, float value) override;
};

}  // namespace VQE
