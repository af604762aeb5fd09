#pragma once
// "Snow": snowflakes fall over the camera frame and pile up on the edges of
// what the camera sees (see SnowFilter).

#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class SnowFeature : public VQEBaseFeature {
public:
    static constexpr const char* FEATURE_TYPE = "Snow";

    SnowFeature() { m_type = FEATURE_TYPE; }
    const char* getClassName() const override { return "SnowFeature"; }

    // Registers the parser and the filter creator.
    static bool registerFeature();
};

}  // namespace VQE
