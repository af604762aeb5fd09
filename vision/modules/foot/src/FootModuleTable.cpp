#include "vision/modules/foot/src/FootModuleTable.h"

#include <climits>

#include "vision/api/FootApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/foot/src/FootC.h"

namespace vorpa {

namespace {

int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size > INT_MAX || size < 0) return VORPA_ERR_MODEL_LOAD;
    return Foot_LoadModelFromBuff(handle, kind, reinterpret_cast<const unsigned char*>(data), static_cast<int>(size));
}
void freeResult(FootRet* r) { Foot_FreeResultMemory(r); }
// The graph's parameters are floats; the module takes them truncated.
int32_t setParam(void* handle, int32_t key, float value) { return Foot_SetParamF(handle, key, static_cast<int>(value)); }

// The module's own functions fill the rest of the table as they are.
const vision::FootApi kTable = {Foot_CreateHandle, load,        Foot_MallocResultMemory, freeResult,        setParam,
                                Foot_SetRenderResolution, Foot_DO, Foot_GetMask, Foot_ReleaseHandle};

}  // namespace

void RegisterFootModule() { vision::ModuleRegistry<vision::FootApi>::set(&kTable); }

}  // namespace vorpa
