#include "vision/modules/hdrnet/src/HdrnetInterface.h"

#include <cmath>
#include <cstdint>
#include <new>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/hdrnet/src/Hdrnet.h"

using vorpa::hdrnet::Hdrnet;

namespace {

constexpr int kNullPixels = -15;
constexpr int kNullHandle = -16;
constexpr int kNullModel = -17;
constexpr int kBadSize = -111;

Hdrnet* Net(void* handle) { return static_cast<Hdrnet*>(handle); }

// Formats outside 0 to 3 are read as BGRA, wrapped and converted alike.
int Normalised(int format) { return format >= 0 && format <= 2 ? format : vorpa::hdrnet::kHdrnetBGRA; }
int Channels(int format) { return format == vorpa::hdrnet::kHdrnetRGBA || format == vorpa::hdrnet::kHdrnetBGRA ? 4 : 3; }

// -111 unless both sides are 40 to 10000 and a row fits the stride.
int CheckFrame(int height, int width, int stride, int channels) {
    if (height < 40 || height > 10000 || width < 40 || width > 10000) {
        vorpa::VorpaLog("HDRNET: image size %d * %d is outside 40 to 10000\n", height, width);
        return kBadSize;
    }
    if (int64_t{stride} < int64_t{width} * channels) {
        vorpa::VorpaLog("HDRNET: stride %d is below one row of %d pixels\n", stride, width);
        return kBadSize;
    }
    return 0;
}

int32_t TableCreate(void** handle) { return Hdrnet_CreateHandler(handle); }
int32_t TableLoad(void* handle, int32_t kind, const char* data, int64_t size) {
    return Hdrnet_InitModelFromBuf(handle, kind, data, static_cast<long>(size));
}
int32_t TableParam(void* handle, const vision::HdrnetModelParam** param) { return Hdrnet_GetModelParam(handle, param); }
int32_t TableSet(void* handle, int32_t id, float value) { return Hdrnet_SetParam(handle, id, value); }
int32_t TableRun(void* handle, const uint8_t* pixels, int32_t height, int32_t width, int32_t stride, int32_t format,
                 const float** grid) {
    return Hdrnet_RunGridNet(handle, pixels, height, width, stride, format, grid);
}
int32_t TableRelease(void* handle) { return Hdrnet_ReleaseHandle(handle); }

const vision::HdrNetApi kTable = {TableCreate, TableLoad, TableParam, TableSet, TableRun, TableRelease};

}  // namespace

VORPA_EXPORT int Hdrnet_CreateHandler(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        *handle = new (std::nothrow) Hdrnet();
        return *handle ? 0 : vorpa::VORPA_ERR_ALLOC;
    });
}

VORPA_EXPORT int Hdrnet_SetParam(void* handle, int /*kind*/, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        // Rounded as value + 0.5 truncated; values past the int range or NaN
        // are no interval.
        const double v = double(value) + 0.5;
        if (!(v >= 1.0 && v < 2147483647.0)) return -1;
        return Net(handle)->SetInterval(static_cast<int>(v));
    });
}

VORPA_EXPORT int Hdrnet_InitModel(void* handle, int model, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        if (!path) return kNullModel;
        return Net(handle)->InitModel(model, path);
    });
}

VORPA_EXPORT int Hdrnet_InitModelFromBuf(void* handle, int model, const char* buffer, long length) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        if (!buffer || length == 0) return kNullModel;
        return Net(handle)->InitModelFromBuf(model, buffer, length);
    });
}

VORPA_EXPORT int Hdrnet_GetModelParam(void* handle, const vision::HdrnetModelParam** param) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        const vision::HdrnetModelParam* p = Net(handle)->getModelParam();
        if (!p) return -10;
        if (param) *param = p;
        return 0;
    });
}

VORPA_EXPORT int Hdrnet_RunGridNet(void* handle, const unsigned char* pixels, int height, int width, int stride,
                                   int format, const float** grid) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        if (!pixels) return kNullPixels;
        const int f = Normalised(format);
        const int channels = Channels(f);
        if (const int rc = CheckFrame(height, width, stride, channels)) return rc;
        const cv::Mat image(height, width, CV_8UC(channels), const_cast<unsigned char*>(pixels), size_t(stride));
        return Net(handle)->RunGridNet(image, f, grid);
    });
}

VORPA_EXPORT int Hdrnet_PredictDiff(void* handle, const float** diff) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        return Net(handle)->PredictDiff(diff);
    });
}

VORPA_EXPORT int Hdrnet_ProcessAllInCPU(void* handle, unsigned char* pixels, int height, int width, int stride,
                                        int format) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        if (!pixels) return kNullPixels;
        const int f = Normalised(format);
        const int channels = Channels(f);
        if (const int rc = CheckFrame(height, width, stride, channels)) return rc;
        cv::Mat image(height, width, CV_8UC(channels), pixels, size_t(stride));
        if (f == vorpa::hdrnet::kHdrnetRGB) return Net(handle)->ProcessAllInCPU(image, f, image);
        cv::Mat rgb;
        const int rc = Net(handle)->ProcessAllInCPU(image, f, rgb);
        if (rc != 0) return rc;
        switch (f) {
            case vorpa::hdrnet::kHdrnetRGBA: cv::cvtColor(rgb, image, cv::COLOR_RGB2RGBA); break;
            case vorpa::hdrnet::kHdrnetBGR: cv::cvtColor(rgb, image, cv::COLOR_RGB2BGR); break;
            default: cv::cvtColor(rgb, image, cv::COLOR_RGB2BGRA); break;
        }
        return 0;
    });
}

VORPA_EXPORT int Hdrnet_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        delete Net(handle);
        return 0;
    });
}

namespace vorpa {
namespace hdrnet {
void RegisterHdrnetModule() { vision::ModuleRegistry<vision::HdrNetApi>::set(&kTable); }
}  // namespace hdrnet
}  // namespace vorpa
