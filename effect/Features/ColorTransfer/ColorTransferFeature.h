#pragma once
// "ColorTransfer": recolours the frame towards the package's reference
// colours (see ColorTransferFilter).  The feature itself holds no state.

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class ColorTransferFeatureEffect : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "ColorTransfer";

    ColorTransferFeatureEffect() { m_type = FEATURE_TYPE; }
    const char* getClassName() const override { return "ColorTransferFeatureEffect"; }

    // Registers the parser, then the filter creator.
    static bool registerFeature();
};

}  // namespace VQE
