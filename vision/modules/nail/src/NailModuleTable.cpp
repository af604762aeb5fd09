#include "vision/modules/nail/src/NailModuleTable.h"

#include <climits>
#include <cstddef>

#include "vision/api/TryonApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/nail/src/NailC.h"

namespace vorpa {

namespace {

// The registry's record and the module's record are the same bytes.
static_assert(sizeof(vision::NailResult) == sizeof(NailInfo), "nail result records differ");
static_assert(offsetof(vision::NailResult, boxes) == offsetof(NailInfo, nail_rects), "boxes");
static_assert(offsetof(vision::NailResult, key_points) == offsetof(NailInfo, nail_points), "key points");
static_assert(offsetof(vision::NailResult, classes) == offsetof(NailInfo, nail_cls), "classes");

int32_t create(void** handle) { return Nail_CreateHandle(handle); }
int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size > INT_MAX || size < 0) return VORPA_ERR_MODEL_LOAD;
    return Nail_LoadModelFromBuff(handle, static_cast<NailModelType>(kind), reinterpret_cast<const unsigned char*>(data),
                                  static_cast<int>(size));
}
vision::NailResult* mallocResult(void*) { return reinterpret_cast<vision::NailResult*>(Nail_MallocResultMemory()); }
void freeResult(vision::NailResult* r) { Nail_FreeResultMemory(reinterpret_cast<NailInfo*>(r)); }
int32_t predictKpts(void* handle, bool on) { return Nail_PredictKpts(handle, on ? 1 : 0); }
int32_t run(void* handle, const void* pixels, bool isFormat1, int32_t w, int32_t h, int32_t bpr, int32_t rotation,
            vision::NailResult* result) {
    return Nail_DoPredict(handle, static_cast<const unsigned char*>(pixels),
                          isFormat1 ? kPixelFormat_BGRA8888 : kPixelFormat_RGBA8888, w, h, bpr,
                          static_cast<ScreenOrient>(rotation), reinterpret_cast<NailInfo*>(result));
}
int32_t release(void* handle) { return Nail_ReleaseHandle(handle); }

const vision::NailApi kTable = {create, load, mallocResult, freeResult, predictKpts, run, release};

}  // namespace

void RegisterNailModule() { vision::ModuleRegistry<vision::NailApi>::set(&kTable); }

}  // namespace vorpa
