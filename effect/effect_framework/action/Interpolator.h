#pragma once
// Reshapes an action's progress (0..1) before the action applies it.

#include "render_core/core/Referenced.h"

namespace VQE {

class Interpolator : public VRC::Referenced {
public:
    virtual float interpolate(float progress) = 0;
};

}  // namespace VQE
