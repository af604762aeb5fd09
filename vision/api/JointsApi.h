#pragma once
// C functions of the joints module, in its all-joints and its slotted mode.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

// A joint in pixels; `type` is its kind (0 ... 7 in the slotted mode).
struct ZVJoint {
    int32_t x;
    int32_t y;
    int32_t r;
    int32_t type;
};

struct JointsApi {
    int32_t (*ZVJointsCreate)(void** handle);
    int32_t (*ZVJointsCreateFestival)(void** handle);
    int32_t (*ZVJointsInitFromBuf)(void* handle, const char* data, int64_t size);
    // The joint array is the module's, valid until its next prediction.
    int32_t (*ZVJointsDelayedPredict)(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                      int32_t stride, int32_t rotation, int32_t delay, const ZVJoint** joints,
                                      int32_t* count);
    int32_t (*ZVJointsFree)(void* handle);
};

// Publishes the joints module's own table (idempotent).
void registerJointsModule();

}  // namespace vision
