#include "vision/modules/matting_contour/src/MattingContourC.h"

#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/matting_contour/src/MattingContourHandler.h"

using vorpa::matting::contour::MattingContourHandler;

int MattingContour_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = new (std::nothrow) MattingContourHandler();
        return *handle ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

int MattingContour_SetParam(void* handle, int contour_type, float stable_ratio) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    return static_cast<MattingContourHandler*>(handle)->SetParam(contour_type, stable_ratio);
}

int MattingContour_SetParamF(void* handle, int contour_type, float stable_ratio) {
    return MattingContour_SetParam(handle, contour_type, stable_ratio);
}

int MattingContour_GetContour(void* handle, const MattingContourArgs* args, MattingContourResult* result) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!args || !result) return vorpa::VORPA_ERR_INVALID_ARG;
        result->items = nullptr;
        result->count = 0;
        // A zero output size would make the working scale 0 and divide by it.
        if (!args->mask || args->mask_width < 1 || args->mask_height < 1 || args->contour_width < 1 ||
            args->contour_height < 1) {
            vorpa::VorpaLog("MattingContour_GetContour: no matte or a size below 1\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        if (args->person_count > 0 && !args->skeletons) return vorpa::VORPA_ERR_INVALID_ARG;
        return static_cast<MattingContourHandler*>(handle)->GetContour(*args, *result);
    });
}

int MattingContour_ReleaseHandle(void* handle) {
    delete static_cast<MattingContourHandler*>(handle);
    return vorpa::VORPA_OK;
}
