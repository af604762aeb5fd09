#include "vision/modules/FaceNewLandmark/src/FaceNewLandmark.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/FaceNewLandmark/src/ModuleHandler.h"

using vorpa::module::FaceNewLandmark::ModuleHandler;

static_assert(sizeof(FaceBaseInfo_St) == 852, "a face is its id and 106 points");
static_assert(sizeof(FaceNewLandmark_OutlineEntry_St) == 4 + 92 * 8, "an outline entry is its id and 92 points");

namespace {
ModuleHandler* Handler(void* handle) { return static_cast<ModuleHandler*>(handle); }
}  // namespace

int FaceNewLandmark_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        ModuleHandler* h = new (std::nothrow) ModuleHandler();
        if (!h) return vorpa::VORPA_ERR_ALLOC;
        *handle = h;
        return 0;
    });
}

int FaceNewLandmark_LoadModel(void* handle, FaceNewLandmarkModelType kind, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!path) return vorpa::VORPA_ERR_MODEL_MISSING;
        unsigned char* buffer = nullptr;
        int length = 0;
        if (vorpa::ReadFileToBuf(path, &buffer, length) != 0) {
            vorpa::VorpaLog("Fails read model_path: %s\n", path);
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        const int rc = FaceNewLandmark_LoadModelFromBuff(handle, kind, reinterpret_cast<const char*>(buffer), length);
        std::free(buffer);
        if (rc != 0) {
            vorpa::VorpaLog("FaceNewLandmmark Fails LoadModelFromBuff\n");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        return 0;
    });
}

int FaceNewLandmark_LoadModelFromBuff(void* handle, FaceNewLandmarkModelType, const char* buffer, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handler(handle)->LoadModelFromBuff(buffer, length);
    });
}

int FaceNewLandmark_SetParamF(void* handle, FaceNewLandmarkParamType kind, float value) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (kind != kFaceNewLandmarkParam_Smooth) return vorpa::VORPA_ERR_INVALID_ARG;
    // Values outside the integers would make the truncation undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return vorpa::VORPA_ERR_INVALID_ARG;
    Handler(handle)->setSmoothStrength(static_cast<int>(value));
    return 0;
}

int FaceNewLandmark_DO(void* handle, const FaceNewLandmark_Input_St* input, FaceNewLandmark_Output_St* output) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!input || !output) return vorpa::VORPA_ERR_INVALID_ARG;
        ModuleHandler* h = Handler(handle);
        if (!h->loaded()) {
            vorpa::VorpaLog("FaceNewLandmark: no model loaded\n");
            return vorpa::VORPA_ERR_MODEL_MISSING;
        }
        const int rc = h->DoPredict(*input, *output);
        if (rc != 0) vorpa::VorpaLog("FaceNewLandmark DoPredict error\n");
        return rc;
    });
}

int FaceNewLandmark_GetOutlineInfo(const FaceNewLandmark_Output_St* output, void* handle,
                                   FaceNewLandmark_Outline_St* outline) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (!output || !outline) return vorpa::VORPA_ERR_INVALID_ARG;
    const int count = output->face_count;
    if (count < 0 || count > FACE_NEW_LANDMARK_MAX_FACES) return vorpa::VORPA_ERR_INVALID_ARG;
    for (int i = 0; i < count; ++i)
        if (!output->faces[i].points) return vorpa::VORPA_ERR_INVALID_ARG;
    for (int i = 0; i < count; ++i) {
        outline->faces[i].face_id = output->faces[i].face_id;
        std::copy(output->faces[i].points, output->faces[i].points + 2 * FACE_NEW_LANDMARK_POINTS,
                  outline->faces[i].points);
    }
    outline->face_count = count;
    return 0;
}

FaceNewLandmark_Output_St* FaceNewLandmark_MallocResultMemory(void) {
    auto* out = static_cast<FaceNewLandmark_Output_St*>(std::calloc(1, sizeof(FaceNewLandmark_Output_St)));
    if (!out) {
        vorpa::VorpaLog("FaceNewLandmark MallocResultMemory fails\n");
        return nullptr;
    }
    for (auto& entry : out->faces) {
        entry.points = static_cast<float*>(std::calloc(2 * FACE_NEW_LANDMARK_POINTS, sizeof(float)));
        if (!entry.points) {
            vorpa::VorpaLog("FaceNewLandmark MallocResultMemory fails\n");
            FaceNewLandmark_FreeResultMemory(out);
            return nullptr;
        }
    }
    return out;
}

int FaceNewLandmark_FreeResultMemory(FaceNewLandmark_Output_St* output) {
    if (!output) return 0;
    for (auto& entry : output->faces) std::free(entry.points);
    std::free(output);
    return 0;
}

FaceNewLandmark_Outline_St* FaceNewLandmark_MallocResultMemoryFaceoutline(void) {
    auto* out = static_cast<FaceNewLandmark_Outline_St*>(std::calloc(1, sizeof(FaceNewLandmark_Outline_St)));
    if (!out) vorpa::VorpaLog("FaceNewLandmark MallocResultMemoryFaceoutline fails\n");
    return out;
}

int FaceNewLandmark_FreeResultMemoryFaceoutline(FaceNewLandmark_Outline_St* outline) {
    std::free(outline);
    return 0;
}

int FaceNewLandmark_ReleaseHandle(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    ModuleHandler* h = Handler(handle);
    h->Release();
    delete h;
    return 0;
}
