#include "vision/modules/nail/src/NailC.h"

#include <cstdlib>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/nail/src/NailHandler.h"

using vorpa::module::nail::NailHandler;

namespace {
NailHandler* asHandler(void* h) { return static_cast<NailHandler*>(h); }
}  // namespace

int Nail_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = nullptr;
        NailHandler* h = new (std::nothrow) NailHandler();
        if (!h) return vorpa::VORPA_ERR_ALLOC;
        *handle = h;
        return vorpa::VORPA_OK;
    });
}

int Nail_LoadModel(void* handle, NailModelType type, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!path) return vorpa::VORPA_ERR_EMPTY;
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        unsigned char* bytes = nullptr;
        int length = 0;
        if (vorpa::ReadFileToBuf(path, &bytes, length) != 0) {
            vorpa::VorpaLog("Fails read model_path: %s\n", path);
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        const int rc = asHandler(handle)->LoadModelFromBuff(type, bytes, length);
        std::free(bytes);
        return rc;
    });
}

int Nail_LoadModelFromBuff(void* handle, NailModelType type, const unsigned char* data, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!data) return vorpa::VORPA_ERR_EMPTY;
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return asHandler(handle)->LoadModelFromBuff(type, data, length);
    });
}

int Nail_SetParam(void* handle, int kind, int value) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    switch (kind) {
        case kNailParam_PredictKpts:
            asHandler(handle)->PredictKpts(value != 0);
            return vorpa::VORPA_OK;
        case kNailParam_MaxLength:
            asHandler(handle)->SetMaxLength(value);
            return vorpa::VORPA_OK;
        default:
            return 1;
    }
}

int Nail_PredictKpts(void* handle, int on) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    asHandler(handle)->PredictKpts(on != 0);
    return vorpa::VORPA_OK;
}

int Nail_SetInputShape(void* handle, int width, int height) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    asHandler(handle)->SetInputShape(width, height);
    return vorpa::VORPA_OK;
}

int Nail_SetMaxLength(void* handle, int length) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    asHandler(handle)->SetMaxLength(length);
    return vorpa::VORPA_OK;
}

int Nail_DoPredict(void* handle, const unsigned char* pixels, PixelFormatType format, int width, int height,
                   int stride, ScreenOrient orientation, NailInfo* result) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!pixels) return vorpa::VORPA_ERR_EMPTY;
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return asHandler(handle)->DoPredict(pixels, format, width, height, stride, orientation, result);
    });
}

NailInfo* Nail_MallocResultMemory(void) { return NailHandler::MallocResultMemory(); }

int Nail_FreeResultMemory(NailInfo* info) {
    if (info) {
        std::free(info->mask);
        std::free(info);
    }
    return vorpa::VORPA_OK;
}

int Nail_ReleaseHandle(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    delete asHandler(handle);
    return vorpa::VORPA_OK;
}
