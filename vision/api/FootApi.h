#pragma once
// C functions of the foot module. The records are the module's own C records
// (`FootArgs`, `FootInfo`, `FootRet`, `ZVKeyPoint3D`), so a caller and the
// module can never disagree on a layout.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"
#include "vision/modules/foot/src/FootC.h"

namespace vision {

constexpr int32_t kFootKeyPoints = FOOT_KEY_POINTS;
constexpr int32_t kFootSegmentBytes = 160 * 160;

struct FootApi {
    int32_t (*Foot_CreateHandle)(void** handle);
    int32_t (*Foot_LoadModelFromBuff)(void* handle, int32_t kind, const char* data, int64_t size);
    ::FootRet* (*Foot_MallocResultMemory)(void* handle);
    void (*Foot_FreeResultMemory)(::FootRet* result);
    int32_t (*Foot_SetParamF)(void* handle, int32_t key, float value);
    int32_t (*Foot_SetRenderResolution)(void* handle, int32_t width, int32_t height);
    int32_t (*Foot_DO)(void* handle, const ::FootArgs* args, ::FootRet* result);
    // Draws foot `index`'s leg-and-foot mask into width x height bytes.
    int32_t (*Foot_GetMask)(void* handle, const ::FootRet* result, int32_t index, const ::ZVKeyPoint3D* points,
                            int32_t count, int32_t width, int32_t height, uint8_t* mask);
    int32_t (*Foot_ReleaseHandle)(void* handle);
};

}  // namespace vision
