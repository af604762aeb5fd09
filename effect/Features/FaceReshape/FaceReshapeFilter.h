#pragma once
// The fixed reshape of the built-in "FaceReshape_V1" type: one full-frame
// pass that enlarges the eyes and slims face sides, chin and jaw of up to two
// faces from twelve landmarks each.  The warp strength scales both faces.

#include "effect/Features/FaceDistortion/FaceQuadWarpFilter.h"

namespace VQE {

class FaceReshapeFilter : public FaceQuadWarpFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceReshape";
    static constexpr int kSlotsPerFace = 12;
    // The 106-point landmarks of one face's slots.
    static const int kLandmarks[kSlotsPerFace];

    FaceReshapeFilter();

    const char* getClassName() const override { return "FaceReshapeFilter"; }

private:
    void setLocations(const algorithm_result_face_st& faces, int W, int H) override;
};

}  // namespace VQE
