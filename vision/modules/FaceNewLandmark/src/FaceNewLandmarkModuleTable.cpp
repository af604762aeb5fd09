#include "vision/modules/FaceNewLandmark/src/FaceNewLandmarkModuleTable.h"

#include <climits>
#include <cstddef>

#include "vision/api/FaceNewLandmarkApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/FaceNewLandmark/src/FaceNewLandmark.h"

namespace vorpa {

namespace {

// The registry's records and the module's records are the same bytes; the
// registry's input carries its faces inline, the module's points at them.
static_assert(sizeof(vision::FaceNewLandmarkFace) == sizeof(FaceBaseInfo_St), "faces differ");
static_assert(sizeof(vision::FaceNewLandmarkResult) == sizeof(FaceNewLandmark_Output_St), "results differ");
static_assert(offsetof(vision::FaceNewLandmarkResult, count) == offsetof(FaceNewLandmark_Output_St, face_count),
              "count");
static_assert(offsetof(vision::FaceNewLandmarkResultEntry, points) == offsetof(FaceNewLandmark_Entry_St, points),
              "points");
static_assert(sizeof(vision::FaceOutlineResult) == sizeof(FaceNewLandmark_Outline_St), "outlines differ");
static_assert(offsetof(vision::FaceOutlineResult, count) == offsetof(FaceNewLandmark_Outline_St, face_count),
              "outline count");

FaceNewLandmark_Output_St* Out(vision::FaceNewLandmarkResult* r) {
    return reinterpret_cast<FaceNewLandmark_Output_St*>(r);
}

int32_t create(void** handle) { return FaceNewLandmark_CreateHandle(handle); }
int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size > INT_MAX || size < 0) return VORPA_ERR_MODEL_LOAD;
    return FaceNewLandmark_LoadModelFromBuff(handle, static_cast<FaceNewLandmarkModelType>(kind), data,
                                             static_cast<int>(size));
}
int32_t release(void* handle) { return FaceNewLandmark_ReleaseHandle(handle); }
vision::FaceNewLandmarkResult* mallocResult(void*) {
    return reinterpret_cast<vision::FaceNewLandmarkResult*>(FaceNewLandmark_MallocResultMemory());
}
void freeResult(vision::FaceNewLandmarkResult* r) { FaceNewLandmark_FreeResultMemory(Out(r)); }
vision::FaceOutlineResult* mallocOutline() {
    return reinterpret_cast<vision::FaceOutlineResult*>(FaceNewLandmark_MallocResultMemoryFaceoutline());
}
void freeOutline(vision::FaceOutlineResult* o) {
    FaceNewLandmark_FreeResultMemoryFaceoutline(reinterpret_cast<FaceNewLandmark_Outline_St*>(o));
}
int32_t run(void* handle, const vision::FaceNewLandmarkInput* in, vision::FaceNewLandmarkResult* result) {
    if (!in) return FaceNewLandmark_DO(handle, nullptr, Out(result));
    const FaceNewLandmark_Input_St input{static_cast<const unsigned char*>(in->image),
                                         in->width,
                                         in->height,
                                         in->stride,
                                         in->format,
                                         in->rotation,
                                         reinterpret_cast<const FaceBaseInfo_St*>(in->faces),
                                         in->face_count};
    return FaceNewLandmark_DO(handle, &input, Out(result));
}
int32_t outline(vision::FaceNewLandmarkResult* result, void* handle, vision::FaceOutlineResult* o) {
    return FaceNewLandmark_GetOutlineInfo(Out(result), handle, reinterpret_cast<FaceNewLandmark_Outline_St*>(o));
}

const vision::FaceNewLandmarkApi kTable = {create,      load,        release, mallocResult, freeResult,
                                           mallocOutline, freeOutline, run,     outline};

}  // namespace

void RegisterFaceNewLandmarkModule() { vision::ModuleRegistry<vision::FaceNewLandmarkApi>::set(&kTable); }

}  // namespace vorpa
