#include "vision/modules/gaze_estimation/src/GazeModuleTable.h"

#include <climits>
#include <cstddef>

#include "vision/api/GazeApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/gaze_estimation/src/GazeEstimation.h"

namespace vorpa {

namespace {

// The registry's records and the module's records are the same bytes.
static_assert(sizeof(vision::GazeArgs) == sizeof(GazeEstimationArgs), "arguments differ");
static_assert(offsetof(vision::GazeArgs, faces) == offsetof(GazeEstimationArgs, face_info), "faces");
static_assert(offsetof(vision::GazeArgs, gaze_length) == offsetof(GazeEstimationArgs, gaze_length), "gaze length");
static_assert(offsetof(vision::GazeArgs, stride) == offsetof(GazeEstimationArgs, base.image_stride), "stride");
static_assert(sizeof(vision::GazeInfo) == sizeof(AIGazeInfoBase), "entries differ");
static_assert(offsetof(vision::GazeInfo, valid) == offsetof(AIGazeInfoBase, valid), "valid");
static_assert(offsetof(vision::GazeInfo, mid_gaze) == offsetof(AIGazeInfoBase, mid_gaze), "mid gaze");
static_assert(offsetof(vision::GazeInfo, reye_gaze2d) == offsetof(AIGazeInfoBase, reye_gaze2d), "end points");
static_assert(sizeof(vision::GazeResult) == sizeof(GazeEstimationRet), "results differ");

int32_t create(void** handle) { return GazeEstimation_CreateHandle(handle); }
int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size > INT_MAX || size < 0) return VORPA_ERR_MODEL_LOAD;
    return GazeEstimation_LoadModelFromBuff(handle, static_cast<GazeEstimationModelType>(kind), data,
                                            static_cast<int>(size));
}
int32_t setParam(void* handle, int32_t id, float value) {
    return GazeEstimation_SetParamF(handle, static_cast<GazeEstimationParamType>(id), value);
}
int32_t run(void* handle, const vision::GazeArgs* args, vision::GazeResult* result) {
    return GazeEstimation_DO(handle, reinterpret_cast<const GazeEstimationArgs*>(args),
                             reinterpret_cast<GazeEstimationRet*>(result));
}
int32_t release(void* handle) { return GazeEstimation_ReleaseHandle(handle); }

const vision::GazeApi kTable = {create, load, setParam, run, release};

}  // namespace

void RegisterGazeModule() { vision::ModuleRegistry<vision::GazeApi>::set(&kTable); }

}  // namespace vorpa
