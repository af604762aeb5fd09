#pragma once
// The "FaceDistortionV2" package feature: parametric distortions of up to six
// human, dog or cat faces through its own filter group.  The app steers the
// strength with intensity type 16 (per face id after "FACE_DISTORTION_V2_FACE_ID")
// and single item words with setValue.  Frame thread, or the app under the
// effect's lock.

#include <string>

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FaceDistortionV2FilterGroup;

class FaceDistortionV2Feature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceDistortionV2";
    static constexpr int kRatioIntensityType = 16;

    FaceDistortionV2Feature();
    ~FaceDistortionV2Feature() override;

    const char* getClassName() const override { return "FaceDistortionV2Feature"; }

    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    int32_t checkResExistOrLoaded() override;
    int setIntensity(const float& value) override;
    int setIntensity(int type, float value);
    int setIntensity(const std::string& name, float value) override;
    bool setValue(int index, int kind, float value);

    FaceDistortionV2FilterGroup* filterGroup();

private:
    bool m_built = false;
};

}  // namespace VQE
