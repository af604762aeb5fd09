#include "vision/modules/skyseg/src/SkySegInterface.h"

#include <new>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/SkySegApi.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/skyseg/src/SkySeg.h"

using vorpa::skyseg::SkySeg;

namespace {

SkySeg* Handle(void* handle) { return static_cast<SkySeg*>(handle); }

int32_t TableCreate(void** handle) { return SS_CreateHandler(handle); }
int32_t TableInitFromBuf(void* handle, const char* data, int64_t size) {
    if (size < 0 || size > INT32_MAX) return vorpa::VORPA_ERR_INVALID_ARG;
    return SS_InitModelFromBuf(handle, data, static_cast<int>(size));
}
int32_t TableSetParam(void* handle, int32_t width, int32_t height) { return SS_SetParam(handle, width, height); }
int32_t TableOutputShape(void* handle, int32_t* width, int32_t* height, int32_t* channels) {
    return SS_GetOutputShape(handle, width, height, channels);
}
// The graph passes the two switches packed in one word (low byte: invert,
// next byte: check for sky) and a bool for the answer.
int32_t TableSegment(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
                     int32_t rotation, uint8_t* mask, int32_t flags, bool* containsSky) {
    int contains = 0;
    const bool check = ((flags >> 8) & 0xff) != 0;
    const int rc = SS_DoSkySegment(handle, static_cast<const unsigned char*>(pixels), format, width, height, stride,
                                   rotation, mask, (flags & 0xff) != 0, check && containsSky, &contains);
    if (rc == 0 && check && containsSky) *containsSky = contains != 0;
    return rc;
}
int32_t TableRelease(void* handle) { return SS_ReleaseHandle(handle); }

const vision::SkySegApi kTable = {TableCreate,  TableInitFromBuf, TableSetParam,
                                  TableOutputShape, TableSegment, TableRelease};

}  // namespace

VORPA_EXPORT int SS_CreateHandler(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = new (std::nothrow) SkySeg();
        return *handle ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

VORPA_EXPORT int SS_InitModel(void* handle, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handle(handle)->InitModel("", path);
    });
}

VORPA_EXPORT int SS_InitModelFromBuf(void* handle, const char* buf, int len) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handle(handle)->InitModelFromBuf("", buf, len);
    });
}

VORPA_EXPORT int SS_SetParam(void* handle, int width, int height) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        const int rc = Handle(handle)->InitParam(width, height);
        if (rc != 0) vorpa::VorpaLog("SS_SetParam: size %d x %d not usable\n", width, height);
        return rc;
    });
}

VORPA_EXPORT int SS_GetOutputShape(void* handle, int* width, int* height, int* channels) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        SkySeg* seg = Handle(handle);
        if (!seg->ready()) {
            vorpa::VorpaLog("handle has not been inited\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        seg->GetOutputShape(width, height);
        if (channels) *channels = 1;
        return vorpa::VORPA_OK;
    });
}

VORPA_EXPORT int SS_DoSkySegment(void* handle, const unsigned char* image, int pixel_format, int width, int height,
                                 int stride, int orientation, unsigned char* mask, bool invert, bool check_sky,
                                 int* contains_sky) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        const auto format = static_cast<PixelFormatType>(pixel_format);
        if (!handle || !mask ||
            !vorpa::checkModuleBaseArgsValid(image, format, width, height, stride,
                                             static_cast<ScreenOrient>(orientation))) {
            vorpa::VorpaLog("SS_DoSkySegment: invalid arguments\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        SkySeg* seg = Handle(handle);
        if (!seg->ready() || !seg->paramsSet()) {
            vorpa::VorpaLog("handle has not been inited\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        int inW = 0, inH = 0;
        seg->GetInputShape(&inW, &inH);
        cv::Mat bgr;
        if (vorpa::CvtAndResize(image, format, width, height, stride, bgr, kPixelFormat_BGR888, inW, inH,
                                cv::INTER_LINEAR) != 0) {
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        const int rc = seg->Process(bgr, orientation, mask, invert);
        if (rc != 0) return rc;
        if (check_sky && contains_sky) {
            int outW = 0, outH = 0;
            seg->GetOutputShape(&outW, &outH);
            *contains_sky = SkySeg::ContainsSky(mask, outW, outH);
        }
        return vorpa::VORPA_OK;
    });
}

VORPA_EXPORT int SS_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        delete Handle(handle);
        return vorpa::VORPA_OK;
    });
}

namespace vorpa {
namespace skyseg {
void RegisterSkySegModule() { vision::ModuleRegistry<vision::SkySegApi>::set(&kTable); }
}  // namespace skyseg
}  // namespace vorpa
