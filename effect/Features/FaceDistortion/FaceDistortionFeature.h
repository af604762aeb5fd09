#pragma once
// The "FaceDistortion" package feature: keypoint distortions of human faces
// (or cat faces, or a fixed morph, by the package's filter type).  Named
// intensities steer the human filter's face parts; every value set by name is
// remembered, so lifting an exclusion brings it back.  Frame thread, or the
// app under the effect's lock.

#include <map>
#include <string>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FaceDistortionFilter;

class FaceDistortionFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceDistortion";

    FaceDistortionFeature();
    ~FaceDistortionFeature() override;

    const char* getClassName() const override { return "FaceDistortionFeature"; }

    // The parser and the three filter creators.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int setIntensity(const std::string& name, float value) override;
    int getIntensity(const std::string& name, float& value) override;
    void setExclusive(const std::string& name, bool excluded) override;
    void clearExclusive() override;

    const std::map<std::string, float>& getStoredIntensities() const { return m_intensities; }

private:
    FaceDistortionFilter* distortionFilter();
    int applyIntensity(const std::string& name, float value);

    std::map<std::string, float> m_intensities;
};

}  // namespace VQE
