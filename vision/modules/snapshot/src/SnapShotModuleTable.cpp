#include "vision/modules/snapshot/src/SnapShotModuleTable.h"

#include <cstddef>

#include "vision/api/MattingApi.h"
#include "vision/modules/snapshot/src/SnapShotC.h"

namespace vorpa {

namespace {

// The registry's records and the module's C records are the same bytes.
static_assert(sizeof(vision::SnapShotArgs) == sizeof(::SnapShotArgs), "snapshot argument records differ");
static_assert(offsetof(vision::SnapShotArgs, alpha) == offsetof(::SnapShotArgs, alpha), "alpha pointer");
static_assert(offsetof(vision::SnapShotArgs, values) == offsetof(::SnapShotArgs, alpha_height), "sizes");
static_assert(sizeof(vision::SnapShotVerdict) == sizeof(SnapShotRet), "verdict records differ");

int32_t create(void** handle) { return SnapShot_CreateHandle(handle); }
int32_t setParam(void* handle, int32_t a, int32_t b, int32_t c) { return SnapShot_SetParamF(handle, a, b, c); }
int32_t run(void* handle, const vision::SnapShotArgs* args, vision::SnapShotVerdict* verdict) {
    return SnapShot_DO(handle, reinterpret_cast<const ::SnapShotArgs*>(args), reinterpret_cast<SnapShotRet*>(verdict));
}
int32_t release(void* handle) { return SnapShot_ReleaseHandle(handle); }

const vision::SnapShotApi kTable = {create, setParam, run, release};

}  // namespace

void RegisterSnapShotModule() { vision::ModuleRegistry<vision::SnapShotApi>::set(&kTable); }

}  // namespace vorpa
