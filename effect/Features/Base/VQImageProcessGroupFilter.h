#pragma once
// A group of image filters that sets itself up on its first frame: that
// frame only initialises, later frames run the inner chain.

#include "effect/effect_framework/protocol/VQEGroup.h"

namespace VQE {

class VQImageProcessGroupFilter : public VQEGroup {
public:
    virtual void initialize() = 0;
    // Whether the group was initialised before the call.
    bool draw(VRC::CBundle& bundle) override;

protected:
    bool m_initialized = false;
};

}  // namespace VQE
