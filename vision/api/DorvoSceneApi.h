#pragma once
// C functions and records of the algorithm-module library's building
// segmentation and scene-normal modules.

#include <cstdint>

#include "vision/api/HandObjectSegTrackApi.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

struct Dorvo_BuildingSeg_Params {
    uint32_t type;
    int32_t label_prop_step;
    int32_t step;
    bool require_building_brightness;
};

struct Dorvo_BuildingSeg_Input {
    Dorvo_Mat image;
    int32_t pixel_format;  // 2: three-channel BGR
    int32_t rotation;
    double quaternion[4];
};

// The mask belongs to the module until its next call.
struct Dorvo_BuildingSeg_Result {
    Dorvo_Mat mask;
    float shiftX;
    float shiftY;
};

struct BuildingSegApi {
    int32_t (*Dorvo_BuildingSeg_createHandle)(void** handle);
    int32_t (*Dorvo_BuildingSeg_initFromBuf)(void* handle, const char* data, int64_t size);
    int32_t (*Dorvo_BuildingSeg_getDefaultParams)(void* handle, Dorvo_BuildingSeg_Params* params);
    int32_t (*Dorvo_BuildingSeg_setParams)(void* handle, const Dorvo_BuildingSeg_Params* params);
    int32_t (*Dorvo_BuildingSeg_process)(void* handle, const Dorvo_BuildingSeg_Input* input,
                                         Dorvo_BuildingSeg_Result* result);
    int32_t (*Dorvo_BuildingSeg_releaseHandle)(void* handle);
};

struct Dorvo_SceneNormal_Params {
    bool flag;
    int32_t value;
};

struct Dorvo_SceneNormal_Input {
    Dorvo_Mat image;
};

// The map belongs to the module until its next call.
struct Dorvo_SceneNormal_Result {
    Dorvo_Mat normal;
};

struct SceneNormalApi {
    int32_t (*Dorvo_SceneNormal_createHandle)(void** handle);
    int32_t (*Dorvo_SceneNormal_setParams)(void* handle, const Dorvo_SceneNormal_Params* params);
    int32_t (*Dorvo_SceneNormal_initFromBuf)(void* handle, const char* data, int64_t size,
                                             const Dorvo_SceneNormal_Params* params);
    int32_t (*Dorvo_SceneNormal_process)(void* handle, const Dorvo_SceneNormal_Input* input,
                                         Dorvo_SceneNormal_Result* result);
    int32_t (*Dorvo_SceneNormal_releaseHandle)(void* handle);
};

}  // namespace vision
