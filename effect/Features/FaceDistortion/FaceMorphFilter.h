#pragma once
// The fixed morph of the first detected face ("FaceDistortionHonest"): a
// single full-frame pass that narrows the eyes' surroundings, enlarges nose,
// mouth and cheeks and pulls the face outline, from 18 landmarks.  Its
// strength scales the displacement (1.0 the designed look, 0 the input).

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VQE {

class FaceMorphFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceDistortionHonest";
    static constexpr int kLocations = 18;
    // The 106-point landmarks behind "location0" .. "location17".
    static const int kLandmarks[kLocations];

    FaceMorphFilter();

    const char* getClassName() const override { return "FaceMorphFilter"; }

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    float setIntensity(float value) {
        m_intensity = value;
        return m_intensity;
    }
    int32_t checkResExistOrLoaded() override { return 256; }

    bool lastDrew() const { return m_lastDrew; }

private:
    void passThrough();

    float m_intensity = 1.0f;
    bool m_lastDrew = false;
};

}  // namespace VQE
