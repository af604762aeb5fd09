#include "vision/modules/teeth/src/TeethModuleTable.h"

#include <climits>
#include <cstddef>

#include "vision/api/TeethApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/teeth/src/Teeth.h"

namespace vorpa {

namespace {

// The registry's records and the module's records are the same bytes.
static_assert(sizeof(vision::TeethFace) == sizeof(TeethFaceInfo), "faces differ");
static_assert(sizeof(vision::TeethArgs) == sizeof(TeethInput), "inputs differ");
static_assert(offsetof(vision::TeethArgs, faces) == offsetof(TeethInput, faces), "faces");
static_assert(offsetof(vision::TeethArgs, face_count) == offsetof(TeethInput, face_count), "face count");
static_assert(sizeof(vision::TeethResultEntry) == sizeof(TeethEntry), "entries differ");
static_assert(sizeof(vision::TeethResult) == sizeof(TeethOutput), "results differ");
static_assert(offsetof(vision::TeethResult, count) == offsetof(TeethOutput, face_count), "count");

int32_t create(void** handle) { return Teeth_CreateHandle(handle); }
int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size > INT_MAX || size < 0) return VORPA_ERR_MODEL_LOAD;
    return Teeth_LoadModelFromBuff(handle, static_cast<TeethModelType>(kind), data, static_cast<int>(size));
}
int32_t setParam(void* handle, int32_t id, float value) {
    return Teeth_SetParamF(handle, static_cast<TeethParamType>(id), value);
}
int32_t run(void* handle, const vision::TeethArgs* args, vision::TeethResult* result) {
    return Teeth_DoPredict(handle, reinterpret_cast<const TeethInput*>(args), reinterpret_cast<TeethOutput*>(result));
}
int32_t release(void* handle) { return Teeth_ReleaseHandle(handle); }

const vision::TeethApi kTable = {create, load, setParam, run, release};

}  // namespace

void RegisterTeethModule() { vision::ModuleRegistry<vision::TeethApi>::set(&kTable); }

}  // namespace vorpa
