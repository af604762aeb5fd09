#include "vision/modules/foot/src/FootC.h"

#include <cstdlib>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/foot/src/FootGlobalResMgr.h"
#include "vision/modules/foot/src/ModuleHandler.h"

using vorpa::guardedCall;
using vorpa::module::foot::FootGlobalResMgr;
using vorpa::module::foot::ModuleHandler;

namespace {

constexpr int kNullResult = -16;
const int kLoadOrder[] = {1, 3, 5, 6};

ModuleHandler* Handler(void* handle) { return static_cast<ModuleHandler*>(handle); }

}  // namespace

int Foot_CreateHandle(void** handle) {
    return guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        ModuleHandler* h = new (std::nothrow) ModuleHandler();
        if (!h || !FootGlobalResMgr::GetInstance()) {
            delete h;
            return vorpa::VORPA_ERR_ALLOC;
        }
        *handle = h;
        return vorpa::VORPA_OK;
    });
}

int Foot_LoadModelFromBuff(void* handle, int, const unsigned char* data, int length) {
    return guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        for (int kind : kLoadOrder) {
            const int rc = Handler(handle)->LoadModelFromBuff(kind, data, length);
            if (rc != 0) return rc;
        }
        return Handler(handle)->LoadShankModelFromBuff(data, length);
    });
}

int Foot_LoadModel(void* handle, int, const char* path) {
    return guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        for (int kind : kLoadOrder) {
            const int rc = Handler(handle)->LoadModel(kind, path);
            if (rc != 0) return rc;
        }
        return Handler(handle)->LoadShankModel(path);
    });
}

int Foot_SetRenderResolution(void* handle, int width, int height) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    Handler(handle)->SetRenderResolution(width, height);
    return vorpa::VORPA_OK;
}

int Foot_SetParamF(void* handle, int kind, int value) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    return Handler(handle)->SetParam(kind, value);
}

int Foot_DO(void* handle, const FootArgs* args, FootRet* result) {
    return guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!result) return kNullResult;
        if (!args || !args->image) return vorpa::VORPA_ERR_NULL_BUFFER;
        if (!vorpa::checkModuleBaseArgsValid(args->image, args->pixel_format, args->image_width,
                                             args->image_height, args->image_stride, args->orient)) {
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        if (args->pixel_format < 0 || args->pixel_format > 3) return vorpa::VORPA_ERR_PIXEL_FORMAT;
        return Handler(handle)->DoAndParseResult(*args, result);
    });
}

int Foot_GetMask(void* handle, const FootRet* result, int index, const ZVKeyPoint3D* points, int count, int width,
                 int height, uint8_t* mask) {
    return guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!result) return kNullResult;
        if (!points || !mask) return vorpa::VORPA_ERR_NULL_BUFFER;
        if (index < 0 || index >= result->foot_num || count < 1 || width < 1 || height < 1) {
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        const FootInfo info = result->feet[index];
        return Handler(handle)->getMask(info, points, count, result->use_shank, result->foot_num > 1, width, height,
                                        mask);
    });
}

int Foot_ReleaseHandle(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    delete Handler(handle);
    return vorpa::VORPA_OK;
}

FootRet* Foot_MallocResultMemory(void* handle) {
    if (!handle) return nullptr;
    FootGlobalResMgr* res = FootGlobalResMgr::GetInstance();
    if (!res) return nullptr;
    const size_t bytes = size_t(res->params[3].input_width) * size_t(res->params[3].input_height);
    FootRet* ret = static_cast<FootRet*>(std::malloc(sizeof(FootRet)));
    if (!ret) return nullptr;
    bool ok = true;
    for (FootInfo& info : ret->feet) {
        info.segment = static_cast<uint8_t*>(std::calloc(bytes, 1));
        info.mask2 = static_cast<uint8_t*>(std::calloc(bytes, 1));
        ok = ok && info.segment && info.mask2;
    }
    if (!ok) {
        for (FootInfo& info : ret->feet) {
            std::free(info.segment);
            std::free(info.mask2);
        }
        std::free(ret);
        return nullptr;
    }
    ret->foot_num = 0;
    ret->use_shank = false;
    return ret;
}

int Foot_FreeResultMemory(FootRet* result) {
    if (!result) return kNullResult;
    for (FootInfo& info : result->feet) {
        std::free(info.segment);
        std::free(info.mask2);
    }
    std::free(result);
    FootGlobalResMgr::releaseSelf();
    return vorpa::VORPA_OK;
}
