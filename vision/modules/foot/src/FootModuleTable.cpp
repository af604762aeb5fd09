#include "vision/modules/foot/src/FootModuleTable.h"

#include <climits>
#include <cstddef>

#include "vision/api/FootApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/foot/src/FootC.h"

namespace vorpa {

namespace {

// The registry's records and the module's records are the same bytes.
static_assert(sizeof(vision::FootEntry) == sizeof(FootInfo), "foot records differ");
static_assert(offsetof(vision::FootEntry, key_points) == offsetof(FootInfo, key_points), "key points");
static_assert(offsetof(vision::FootEntry, extra64) == offsetof(FootInfo, u_model), "direction");
static_assert(offsetof(vision::FootEntry, segment) == offsetof(FootInfo, segment), "segment");
static_assert(offsetof(vision::FootEntry, segment_second) == offsetof(FootInfo, mask2), "second mask");
static_assert(offsetof(vision::FootEntry, segment_box) == offsetof(FootInfo, segment_box), "segment box");
static_assert(offsetof(vision::FootEntry, pose) == offsetof(FootInfo, transMat), "transform");
static_assert(sizeof(vision::FootResult) == sizeof(FootRet), "foot results differ");
static_assert(offsetof(vision::FootResult, count) == offsetof(FootRet, foot_num), "count");
static_assert(sizeof(vision::FootShoePoint) == sizeof(ZVKeyPoint3D), "shoe points differ");
static_assert(vision::kFootKeyPoints == FOOT_KEY_POINTS, "key point count");

FootRet* Ret(vision::FootResult* r) { return reinterpret_cast<FootRet*>(r); }

int32_t create(void** handle) { return Foot_CreateHandle(handle); }
int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size > INT_MAX || size < 0) return VORPA_ERR_MODEL_LOAD;
    return Foot_LoadModelFromBuff(handle, kind, reinterpret_cast<const unsigned char*>(data), static_cast<int>(size));
}
vision::FootResult* mallocResult(void* handle) {
    return reinterpret_cast<vision::FootResult*>(Foot_MallocResultMemory(handle));
}
void freeResult(vision::FootResult* r) { Foot_FreeResultMemory(Ret(r)); }
// The graph's parameters are floats; the module takes them truncated.
int32_t setParam(void* handle, int32_t key, float value) { return Foot_SetParamF(handle, key, static_cast<int>(value)); }
int32_t resolution(void* handle, int32_t width, int32_t height) {
    return Foot_SetRenderResolution(handle, width, height);
}
int32_t run(void* handle, const vision::FootImageArgs* args, vision::FootResult* result) {
    if (!args) return Foot_DO(handle, nullptr, Ret(result));
    const FootArgs a{static_cast<const uint8_t*>(args->image), static_cast<PixelFormatType>(args->pixel_fmt),
                     args->width, args->height, args->bytes_per_row, static_cast<ScreenOrient>(args->rotation)};
    return Foot_DO(handle, &a, Ret(result));
}
int32_t mask(void* handle, const vision::FootResult* result, int32_t index, const vision::FootShoePoint* points,
             int32_t count, int32_t width, int32_t height, uint8_t* out) {
    return Foot_GetMask(handle, reinterpret_cast<const FootRet*>(result), index,
                        reinterpret_cast<const ZVKeyPoint3D*>(points), count, width, height, out);
}
int32_t release(void* handle) { return Foot_ReleaseHandle(handle); }

const vision::FootApi kTable = {create, load, mallocResult, freeResult, setParam, resolution, run, mask, release};

}  // namespace

void RegisterFootModule() { vision::ModuleRegistry<vision::FootApi>::set(&kTable); }

}  // namespace vorpa
