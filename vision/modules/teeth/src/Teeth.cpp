#include "vision/modules/teeth/src/Teeth.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/teeth/src/TeethObj.h"

static_assert(sizeof(TeethFaceInfo) == 852, "a face is its id and 106 points");
static_assert(sizeof(TeethEntry) == 68, "an entry is its id and 8 points");
static_assert(sizeof(TeethOutput) == 684 && offsetof(TeethOutput, face_count) == 680, "ten entries, then the count");

using vorpa::teeth::TeethObj;

namespace {

TeethObj* Obj(void* handle) { return static_cast<TeethObj*>(handle); }

// The frame is checked once, before any slot changes, so a bad frame never
// leaves the trackers half updated.
int CheckInput(const TeethInput* input, const TeethOutput* output) {
    if (!input || !output) return vorpa::VORPA_ERR_INVALID_ARG;
    if (input->face_count < 0 || input->face_count > TEETH_MAX_FACE_NUM || (input->face_count > 0 && !input->faces)) {
        vorpa::VorpaLog("Teeth_DoPredict: %d faces, at most %d\n", input->face_count, TEETH_MAX_FACE_NUM);
        return vorpa::VORPA_ERR_INVALID_ARG;
    }
    if (!input->image || input->width <= 0 || input->height <= 0) return vorpa::VORPA_ERR_INVALID_ARG;
    if (static_cast<unsigned>(input->pixel_format) > 3) return vorpa::VORPA_ERR_PIXEL_FORMAT;
    const int64_t row = vorpa::minRowBytes(input->pixel_format, input->width);
    if (row < 0 || int64_t{input->stride} < row) {
        vorpa::VorpaLog("Teeth_DoPredict: stride %d below one row of %d pixels\n", input->stride, input->width);
        return vorpa::VORPA_ERR_INVALID_ARG;
    }
    return 0;
}

}  // namespace

int Teeth_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        TeethObj* obj = new (std::nothrow) TeethObj();
        if (!obj) return vorpa::VORPA_ERR_ALLOC;
        *handle = obj;
        return 0;
    });
}

int Teeth_LoadModel(void* handle, TeethModelType kind, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        unsigned char* buffer = nullptr;
        int length = 0;
        if (!path || vorpa::ReadFileToBuf(path, &buffer, length) != 0) {
            vorpa::VorpaLog("Fails read model_path: %s\n", path ? path : "(null)");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        const int rc = Teeth_LoadModelFromBuff(handle, kind, reinterpret_cast<const char*>(buffer), length);
        std::free(buffer);
        return rc;
    });
}

int Teeth_LoadModelFromBuff(void* handle, TeethModelType, const char* buffer, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!buffer) return vorpa::VORPA_ERR_NULL_BUFFER;
        if (length <= 0) return vorpa::VORPA_ERR_MODEL_LOAD;
        vorpa::package::ModelPackage package(vorpa::package::packageKey("teeth"));
        if (package.InitFromBuf(buffer, length) != 0) {
            vorpa::VorpaLog("InitModel fails\n");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        return Obj(handle)->InitTeethModel(package);
    });
}

int Teeth_SetParamF(void* handle, TeethParamType kind, float value) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (kind != kTeethParam_Smooth) return vorpa::VORPA_ERR_INVALID_ARG;
    // Values outside the integers would make the truncation undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return vorpa::VORPA_ERR_INVALID_ARG;
    Obj(handle)->setSmooth(static_cast<int>(value));
    return 0;
}

int Teeth_DoPredict(void* handle, const TeethInput* input, TeethOutput* output) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (const int rc = CheckInput(input, output)) return rc;
        TeethObj* obj = Obj(handle);
        if (!obj->loaded()) {
            vorpa::VorpaLog("Teeth_DoPredict: no model loaded\n");
            return vorpa::VORPA_ERR_MODEL_MISSING;
        }
        return obj->DoPredictAll(*input, *output);
    });
}

int Teeth_ReleaseHandle(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    delete Obj(handle);
    return 0;
}

void* Teeth_MallocResultMemory(void) { return std::malloc(10 * sizeof(TeethOutput)); }

int Teeth_FreeResultMemory(void* memory) {
    std::free(memory);
    return 0;
}
