#include "vision/modules/matting/src/MattingModuleTable.h"

#include <climits>
#include <cstddef>

#include "vision/api/MattingApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/matting/src/PortraitMattingC.h"

namespace vorpa {

namespace {

// The registry's records and the module's C records are the same bytes.
static_assert(sizeof(vision::MattingArgs) == sizeof(MP_Args), "matting argument records differ");
static_assert(offsetof(vision::MattingArgs, invert_alpha) == offsetof(MP_Args, invert_alpha), "invert flag");
static_assert(offsetof(vision::MattingImageArgs, rotation) == offsetof(ModuleBaseArgs, orient), "orientation");
static_assert(offsetof(vision::MattingImageArgs, bytes_per_row) == offsetof(ModuleBaseArgs, image_stride), "stride");
static_assert(sizeof(vision::MattingAlpha) == sizeof(MP_Ret), "alpha records differ");

int32_t loadFromBuf(void* handle, int32_t kind, const char* data, int64_t size) {
    if (size > INT_MAX) {
        VorpaLog("MP_InitModelFromBuf: model of %lld bytes is too large\n", static_cast<long long>(size));
        return VORPA_ERR_MODEL_MISSING;
    }
    return MP_InitModelFromBuf(handle, kind, data, static_cast<int>(size));
}
int32_t setParam(void* handle, int32_t kind, int32_t value) {
    return MP_SetParam(handle, static_cast<MP_ParamType>(kind), value);
}
int32_t getParam(void* handle, int32_t kind, int32_t* value) {
    return MP_GetParam(handle, static_cast<MP_ParamType>(kind), value);
}
int32_t alphaSize(void* handle, int32_t w, int32_t h, int32_t* aw, int32_t* ah) {
    return MP_GetAlphaSize(handle, w, h, aw, ah);
}
int32_t run(void* handle, const vision::MattingArgs* args, vision::MattingAlpha* alpha, float* l, float* r, float* t,
            float* b) {
    return MP_DoPortraitMattingRect(handle, reinterpret_cast<const MP_Args*>(args), reinterpret_cast<MP_Ret*>(alpha),
                                    l, r, t, b);
}
int32_t create(void** handle) { return MP_CreateHandler(handle); }
int32_t setPath(void* handle, const char* path) { return MP_SetOclKernelBinPath(handle, path); }
int32_t release(void* handle) { return MP_ReleaseHandle(handle); }

const vision::PortraitMattingApi kTable = {create, loadFromBuf, setParam, getParam, setPath, alphaSize, run, release};

}  // namespace

void RegisterPortraitMattingModule() { vision::ModuleRegistry<vision::PortraitMattingApi>::set(&kTable); }

}  // namespace vorpa
