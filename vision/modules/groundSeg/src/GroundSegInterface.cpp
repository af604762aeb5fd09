#include "vision/modules/groundSeg/src/GroundSegInterface.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/GroundSegApi.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/groundSeg/src/GroundParser.h"

using vorpa::module::groundSeg::GroundParser;

namespace {

GroundParser* Parser(void* handle) { return static_cast<GroundParser*>(handle); }

int32_t TableCreate(void** handle) { return GS_CreateHandler(handle); }
int32_t TableLoad(void* handle, const char* data, int64_t size, const char* output) {
    if (size < 0 || size > INT32_MAX) return vorpa::VORPA_ERR_INVALID_ARG;
    return GS_InitModelFromBuf(handle, data, static_cast<int>(size), output);
}
int32_t TableSet(void* handle, int32_t id, float value) { return GS_SetParamF(handle, id, value); }
int32_t TableInit(void* handle) { return GS_InitParam(handle); }
int32_t TableShape(void* handle, int32_t* width, int32_t* height) {
    int channels = 0;
    return GS_GetOutputShape(handle, width, height, &channels);
}
int32_t TableHomography(void* handle, int32_t status, const float* H, const float* second, const float* third) {
    return GS_SetHomography(handle, status, H, second, third);
}
int32_t TableDo(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
                int32_t rotation, uint8_t* output, bool flag) {
    return GS_DoGroundSegmentation(handle, static_cast<const unsigned char*>(pixels), format, width, height, stride,
                                   rotation, output, flag);
}
int32_t TableRelease(void* handle) { return GS_ReleaseHandle(handle); }

const vision::GroundSegApi kTable = {TableCreate,     TableLoad, TableSet,    TableInit,
                                     TableShape,      TableHomography, TableDo, TableRelease};

}  // namespace

VORPA_EXPORT int GS_CreateHandler(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = new (std::nothrow) GroundParser();
        return *handle ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

VORPA_EXPORT int GS_InitModelFromBuf(void* handle, const char* buffer, int length, const char* output) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!buffer) return vorpa::VORPA_ERR_MODEL_MISSING;
        if (!output) return vorpa::VORPA_ERR_INVALID_ARG;
        return Parser(handle)->InitModelFromBuff(buffer, length, output);
    });
}

VORPA_EXPORT int GS_InitModel(void* handle, const char* path, const char* output) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!path) return vorpa::VORPA_ERR_MODEL_MISSING;
        unsigned char* data = nullptr;
        int len = 0;
        if (vorpa::ReadFileToBuf(path, &data, len) != 0) {
            vorpa::VorpaLog("Fails read model_path: %s\n", path);
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        const int rc = GS_InitModelFromBuf(handle, reinterpret_cast<const char*>(data), len, output);
        std::free(data);
        return rc;
    });
}

VORPA_EXPORT int GS_SetParamF(void* handle, GS_ParamType kind, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Parser(handle)->SetParam(kind, value);
    });
}

VORPA_EXPORT int GS_InitParam(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        const int rc = Parser(handle)->InitParam();
        if (rc != 0) vorpa::VorpaLog("GS_InitParam: %s\n", rc == vorpa::VORPA_ERR_MODEL_MISSING ? "no model" : "bad size");
        return rc;
    });
}

VORPA_EXPORT int GS_GetOutputShape(void* handle, int* width, int* height, int* channels) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        Parser(handle)->GetOutputShape(width, height);
        if (channels) *channels = 1;
        return vorpa::VORPA_OK;
    });
}

VORPA_EXPORT int GS_DoGroundSegmentation(void* handle, const unsigned char* pixels, int format, int width, int height,
                                         int stride, int orientation, unsigned char* mask, bool invert) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        const auto pf = static_cast<PixelFormatType>(format);
        if (!mask ||
            !vorpa::checkModuleBaseArgsValid(pixels, pf, width, height, stride, static_cast<ScreenOrient>(orientation))) {
            vorpa::VorpaLog("GS_DoGroundSegmentation: invalid arguments\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        GroundParser* parser = Parser(handle);
        if (!parser->loaded() || !parser->sized()) {
            vorpa::VorpaLog("GS_DoGroundSegmentation: not initialised\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        int w = 0, h = 0;
        parser->GetOutputShape(&w, &h);
        cv::Mat bgr;
        if (vorpa::CvtAndResize(pixels, pf, width, height, stride, bgr, kPixelFormat_BGR888, w, h, cv::INTER_LINEAR) !=
            0) {
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        return parser->Process(bgr, static_cast<ScreenOrient>(orientation), mask, invert);
    });
}

VORPA_EXPORT int GS_SetHomography(void* handle, int status, const float* H, const float* second, const float* third) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!H || !second || !third) return vorpa::VORPA_ERR_INVALID_ARG;
        return Parser(handle)->map().SetHomography(status, cv::Matx33f(H), cv::Matx33f(second), cv::Matx33f(third));
    });
}

VORPA_EXPORT int GS_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        delete Parser(handle);
        return vorpa::VORPA_OK;
    });
}

namespace vorpa {
namespace module {
namespace groundSeg {
void RegisterGroundSegModule() { vision::ModuleRegistry<vision::GroundSegApi>::set(&kTable); }
}  // namespace groundSeg
}  // namespace module
}  // namespace vorpa
