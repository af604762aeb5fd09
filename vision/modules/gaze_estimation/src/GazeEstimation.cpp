#include "vision/modules/gaze_estimation/src/GazeEstimation.h"

#include <cstdlib>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/gaze_estimation/src/ModuleHandler.h"

using vorpa::module::gaze_estimation::ModuleHandler;

static_assert(sizeof(AIGazeInfoBase) == 128, "a gaze entry is its id, flag and 29 floats");

namespace {
ModuleHandler* Handler(void* handle) { return static_cast<ModuleHandler*>(handle); }
}  // namespace

int GazeEstimation_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        ModuleHandler* h = new (std::nothrow) ModuleHandler();
        if (!h) return vorpa::VORPA_ERR_ALLOC;
        if (!h->ok()) {
            delete h;
            return vorpa::VORPA_ERR_ALLOC;
        }
        *handle = h;
        return 0;
    });
}

int GazeEstimation_LoadModel(void* handle, GazeEstimationModelType kind, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        unsigned char* buffer = nullptr;
        int length = 0;
        if (!path || vorpa::ReadFileToBuf(path, &buffer, length) != 0) {
            vorpa::VorpaLog("Fails read model_path: %s\n", path ? path : "(null)");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        const int rc = GazeEstimation_LoadModelFromBuff(handle, kind, reinterpret_cast<const char*>(buffer), length);
        std::free(buffer);
        return rc;
    });
}

int GazeEstimation_LoadModelFromBuff(void* handle, GazeEstimationModelType, const char* buffer, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handler(handle)->LoadModelFromBuff(buffer, length);
    });
}

int GazeEstimation_SetParamF(void* handle, GazeEstimationParamType kind, float value) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    return Handler(handle)->SetParamF(kind, value);
}

int GazeEstimation_SetParamS(void* handle, int, const char*) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    return vorpa::VORPA_ERR_NOT_IMPLEMENTED;
}

int GazeEstimation_DO(void* handle, const GazeEstimationArgs* args, GazeEstimationRet* ret) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!ret) return vorpa::VORPA_ERR_INVALID_ARG;
        ret->gaze_infos = nullptr;
        ret->face_count = 0;
        if (!args) return vorpa::VORPA_ERR_INVALID_ARG;
        return Handler(handle)->Do(*args, *ret);
    });
}

int GazeEstimation_ReleaseHandle(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    delete Handler(handle);
    return 0;
}

int GazeEstimation_DbgPretty(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    vorpa::VorpaLog("%s", Handler(handle)->param().ToString().c_str());
    return 0;
}
