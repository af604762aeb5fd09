#pragma once
// The fixed reshape of the built-in "FaceReshape_V1" type: one full-frame
// pass that enlarges the eyes and slims face sides, chin and jaw of up to two
// faces from twelve landmarks each.  The warp strength scales both faces.

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VQE {

class FaceReshapeFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceReshape";
    static constexpr int kSlotsPerFace = 12;
    // The 106-point landmarks of one face's slots.
    static const int kLandmarks[kSlotsPerFace];

    FaceReshapeFilter();

    const char* getClassName() const override { return "FaceReshapeFilter"; }

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    float setIntensity(float value) {
        m_intensity = value;
        return m_intensity;
    }
    float getIntensity() const { return m_intensity; }
    int32_t checkResExistOrLoaded() override { return 256; }

    bool lastDrew() const { return m_lastDrew; }

private:
    void passThrough();

    float m_intensity = 1.0f;
    bool m_lastDrew = false;
};

}  // namespace VQE
