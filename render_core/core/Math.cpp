#include "render_core/core/Math.h"

#include <cstdlib>

namespace VRC {

float Math::veRandomUnitization() {
    // drand48 is in [0, 1); the float conversion may round up to 1, which the
    // callers' interval does not allow.
    float u = static_cast<float>(drand48());
    return u < 1.0f ? u : 0.99999994f;
}

}  // namespace VRC
