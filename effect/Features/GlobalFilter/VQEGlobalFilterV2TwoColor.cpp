#include "effect/Features/GlobalFilter/VQEGlobalFilterV2TwoColor.h"

#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"

namespace VQE {

VQEGlobalFilterV2TwoColor::VQEGlobalFilterV2TwoColor()
    : VQEGlobalFilterBase("VQEGlobalFilterV2TwoColor",
                          VQEGlobalFilterShaders::TWO_COLOR, true, true) {}

}  // namespace VQE
