#pragma once
// The Pomel face distortion feature ("FaceDistortionPomel"): 21 organ
// controls, an overall intensity and a face selector, handed to its filter.
// Every value set is kept by key (so a rebuilt filter gets it back); when the
// filter would deform nothing the feature switches itself off (status 4).
// A key the app has excluded is kept but not applied.  Frame thread, or the
// app under the effect's lock.

#include <string>

#include "effect/Features/FaceDistortionV3/StoredIntensityFeature.h"

namespace VQE {

class FaceDistortionPomelFilter;

class FaceDistortionPomelFeature : public StoredIntensityFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceDistortionPomel";
    static constexpr const char* ALL_KEY = "DISTORTION_POMEL_ALL";
    static constexpr const char* FACE_ID_KEY = "DISTORTION_POMEL_FACE_ID";

    FaceDistortionPomelFeature();
    ~FaceDistortionPomelFeature() override;

    const char* getClassName() const override { return "FaceDistortionPomelFeature"; }

    // Registers the parser and the filter creator under "FaceDistortionPomel".
    static void registerFeature();

    using StoredIntensityFeature::setIntensity;
    int setIntensity(const float& value) override;
    int getIntensity(const std::string& key, float& value) override;

    // The organ index of a key, -1 for any other key.
    static int organIndex(const std::string& key);

private:
    FaceDistortionPomelFilter* filter();
    int _setIntensity(const std::string& key, float value) override;
};

}  // namespace VQE
