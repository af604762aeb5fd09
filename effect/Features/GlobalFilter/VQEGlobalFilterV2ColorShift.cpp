#include "effect/Features/GlobalFilter/VQEGlobalFilterV2ColorShift.h"

#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"

namespace VQE {

VQEGlobalFilterV2ColorShift::VQEGlobalFilterV2ColorShift()
    : VQEGlobalFilterBase("VQEGlobalFilterV2ColorShift",
                          VQEGlobalFilterShaders::COLOR_SHIFT, false, true) {}

}  // namespace VQE
