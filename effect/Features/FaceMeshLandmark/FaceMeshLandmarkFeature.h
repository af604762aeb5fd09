#pragma once
// "FaceMeshLandmark": draws the dense face mesh of chosen faces with the
// package's shaders, pulled onto the face landmarks (see
// FaceMeshLandmarkFilter).  The feature itself holds no state.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class FaceMeshLandmarkFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "FaceMeshLandmark";

    FaceMeshLandmarkFeature() { m_type = FEATURE_TYPE; }
    const char* getClassName() const override { return "FaceMeshLandmarkFeature"; }

    // Registers the filter creator, then the parser.
    static bool registerFeature();
};

}  // namespace VQE
