#pragma once
// The fixed morph of the first detected face ("FaceDistortionHonest"): a
// single full-frame pass that narrows the eyes' surroundings, enlarges nose,
// mouth and cheeks and pulls the face outline, from 18 landmarks.  Its
// strength scales the displacement (1.0 the designed look, 0 the input).

#include "effect/Features/FaceDistortion/FaceQuadWarpFilter.h"

namespace VQE {

class FaceMorphFilter : public FaceQuadWarpFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceDistortionHonest";
    static constexpr int kLocations = 18;
    // The 106-point landmarks behind "location0" .. "location17".
    static const int kLandmarks[kLocations];

    FaceMorphFilter();

    const char* getClassName() const override { return "FaceMorphFilter"; }

private:
    void setLocations(const algorithm_result_face_st& faces, int W, int H) override;
};

}  // namespace VQE
