#include "vision/modules/clothesseg/src/ClothesSegInterface.h"

#include <cstdlib>
#include <new>

#include "vision/api/ClothesSegApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/clothesseg/src/ModuleHandler.h"

using vorpa::module::clothes_seg::ModuleHandler;

namespace {

ModuleHandler* Handler(void* handle) { return static_cast<ModuleHandler*>(handle); }

int32_t TableCreate(void** handle) { return ClothesSeg_CreateHandle(handle); }
int32_t TableLoad(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size < 0 || size > INT32_MAX) return vorpa::VORPA_ERR_INVALID_ARG;
    return ClothesSeg_LoadModelFromBuff(handle, kind, data, static_cast<int>(size));
}
int32_t TableSet(void* handle, int32_t id, float value) { return ClothesSeg_SetParamF(handle, id, value); }
int32_t TableDo(void* handle, const vision::ClothesSegInput* input, vision::ClothesSegOutput* output) {
    if (!input || !output) return vorpa::VORPA_ERR_INVALID_ARG;
    ClothesSegArgs args{static_cast<const unsigned char*>(input->image), static_cast<PixelFormatType>(input->pixel_fmt),
                        input->width, input->height, input->bytes_per_row,
                        static_cast<ScreenOrient>(input->rotation)};
    ClothesSegRet ret{};
    const int rc = ClothesSeg_DO(handle, &args, &ret);
    if (rc != 0) return rc;
    output->mask = ret.alpha;
    output->width = ret.width;
    output->height = ret.height;
    output->shiftX = ret.motion_x;
    output->shiftY = ret.motion_y;
    output->left = ret.box.left;
    output->top = ret.box.top;
    output->right = ret.box.right;
    output->bottom = ret.box.bottom;
    return rc;
}
int32_t TableRelease(void* handle) { return ClothesSeg_ReleaseHandle(handle); }

const vision::ClothesSegApi kTable = {TableCreate, TableLoad, TableSet, TableDo, TableRelease};

}  // namespace

VORPA_EXPORT int ClothesSeg_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = new (std::nothrow) ModuleHandler();
        return *handle ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

VORPA_EXPORT int ClothesSeg_LoadModel(void* handle, ClothesSegModelType, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!path) return vorpa::VORPA_ERR_NOT_INITED;
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handler(handle)->LoadModel(path);
    });
}

VORPA_EXPORT int ClothesSeg_LoadModelFromBuff(void* handle, ClothesSegModelType, const char* buffer, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!buffer) return vorpa::VORPA_ERR_NOT_INITED;
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handler(handle)->LoadModelFromBuff(buffer, length);
    });
}

VORPA_EXPORT int ClothesSeg_SetParamF(void* handle, ClothesSegParamType kind, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handler(handle)->SetParam(kind, value);
    });
}

VORPA_EXPORT int ClothesSeg_SetParamS(void* handle, ClothesSegParamType, const char*) {
    return handle ? vorpa::VORPA_ERR_NOT_IMPLEMENTED : vorpa::VORPA_ERR_NULL_HANDLE;
}

VORPA_EXPORT int ClothesSeg_DO(void* handle, ClothesSegArgs* args, ClothesSegRet* ret) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!args || !ret) return vorpa::VORPA_ERR_INVALID_ARG;
        if (args->pixel_format < 0 || args->pixel_format > kPixelFormat_RGB888) {
            vorpa::VorpaLog("ClothesSeg_DO: pixel format %d not supported\n", int(args->pixel_format));
            return vorpa::VORPA_ERR_PIXEL_FORMAT;
        }
        if (!vorpa::checkModuleBaseArgsValid(args->image, args->pixel_format, args->width, args->height, args->stride,
                                             args->orientation)) {
            vorpa::VorpaLog("ClothesSeg_DO: invalid frame\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        ModuleHandler* handler = Handler(handle);
        if (!handler->ready()) return vorpa::VORPA_ERR_FAILED;
        return handler->Do(*args, ret);
    });
}

VORPA_EXPORT int ClothesSeg_DbgPretty(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    vorpa::VorpaLog("%s", "");
    return vorpa::VORPA_OK;
}

VORPA_EXPORT ClothesSegRet* ClothesSeg_MallocResultMemory() {
    return static_cast<ClothesSegRet*>(std::calloc(1, sizeof(ClothesSegRet)));
}

VORPA_EXPORT int ClothesSeg_FreeResultMemory(ClothesSegRet* ret) {
    if (ret) {
        std::free(ret->alpha);
        std::free(ret);
    }
    return vorpa::VORPA_OK;
}

VORPA_EXPORT int ClothesSeg_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        delete Handler(handle);
        return vorpa::VORPA_OK;
    });
}

namespace vorpa {
namespace module {
namespace clothes_seg {
void RegisterClothesSegModule() { vision::ModuleRegistry<vision::ClothesSegApi>::set(&kTable); }
}  // namespace clothes_seg
}  // namespace module
}  // namespace vorpa
