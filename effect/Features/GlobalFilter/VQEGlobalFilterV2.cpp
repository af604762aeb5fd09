#include "effect/Features/GlobalFilter/VQEGlobalFilterV2.h"

#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"

namespace VQE {

VQEGlobalFilterV2::VQEGlobalFilterV2()
    : VQEGlobalFilterBase("VQEGlobalFilterV2",
                          VQEGlobalFilterShaders::LOOKUP_TABLE, false, true) {}

}  // namespace VQE
