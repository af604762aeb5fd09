#pragma once
// C functions of the hand module that the shared-handle records need.  The
// hand node and detection task add the rest as they come.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

struct HandApi {
    int32_t (*HS_CreateHandler)(void** handle);
    int32_t (*HS_ReleaseHandle)(void* handle);
};

}  // namespace vision
