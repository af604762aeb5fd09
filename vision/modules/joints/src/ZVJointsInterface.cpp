// The joints module's C functions.
#include <exception>
#include <new>

#include "vision/api/JointsApi.h"
#include "vision/api/ModuleRegistry.h"
#include "vision/core/VorpaExport.h"
#include "vision/modules/joints/src/ZVJoints.h"

using vorpa::joints::ZVJoints;

namespace {

ZVJoints* jointsOf(void* h) { return static_cast<ZVJoints*>(h); }

int32_t create(void** handle, int mode) {
    if (!handle) return -3;
    try {
        auto* j = new (std::nothrow) ZVJoints(mode, mode);
        *handle = j;
        return j ? 0 : -103;
    } catch (const std::exception&) {
        *handle = nullptr;
        return -103;
    }
}

}  // namespace

VORPA_EXPORT int32_t ZVJointsCreate(void** handle) { return create(handle, 0); }
VORPA_EXPORT int32_t ZVJointsCreateFestival(void** handle) { return create(handle, 1); }

VORPA_EXPORT int32_t ZVJointsFree(void* handle) {
    delete jointsOf(handle);
    return 0;
}

VORPA_EXPORT int32_t ZVJointsInit(void* handle, const char* path) {
    if (!handle) return -3;
    return jointsOf(handle)->Init(path);
}

VORPA_EXPORT int32_t ZVJointsInitFromBuf(void* handle, const char* data, int64_t size) {
    if (!handle) return -3;
    if (size < 0 || size > INT32_MAX) return -5;
    return jointsOf(handle)->InitFromBuf(reinterpret_cast<const unsigned char*>(data), unsigned(size));
}

VORPA_EXPORT int32_t ZVJointsPredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                     int32_t stride, int32_t rotation, const vision::ZVJoint** out, int32_t* count) {
    if (!handle || !pixels || !out || !count) return -3;
    if (width < 1 || height < 1 || stride < 1) return -104;
    try {
        vision::ZVJoint* joints = nullptr;
        int n = 0;
        const int r = jointsOf(handle)->Predict(static_cast<const unsigned char*>(pixels), PixelFormatType(format),
                                                width, height, stride, ScreenOrient(rotation), &joints, n);
        if (r == 0) {
            *out = joints;
            *count = n;
        }
        return r;
    } catch (const std::exception&) {
        return -103;
    }
}

VORPA_EXPORT int32_t ZVJointsDelayedPredict(void* handle, const void* pixels, int32_t format, int32_t width,
                                            int32_t height, int32_t stride, int32_t rotation, int32_t delay,
                                            const vision::ZVJoint** out, int32_t* count) {
    if (!handle || !pixels || !out || !count) return -3;
    if (width < 1 || height < 1 || stride < 1) return -104;
    try {
        vision::ZVJoint* joints = nullptr;
        int n = 0;
        const int r = jointsOf(handle)->DelayedPredict(static_cast<const unsigned char*>(pixels),
                                                       PixelFormatType(format), width, height, stride,
                                                       ScreenOrient(rotation), delay, &joints, n);
        if (r == 0) {
            *out = joints;
            *count = n;
        }
        return r;
    } catch (const std::exception&) {
        return -103;
    }
}

namespace vision {

void registerJointsModule() {
    static const JointsApi table = {&ZVJointsCreate, &ZVJointsCreateFestival, &ZVJointsInitFromBuf,
                                    &ZVJointsDelayedPredict, &ZVJointsFree};
    ModuleRegistry<JointsApi>::set(&table);
}

}  // namespace vision
