#include "vision/modules/head3d/src/Head3dModuleTable.h"

#include <climits>
#include <cstddef>

#include "vision/api/Head3dApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/head3d/src/Head3d.h"

namespace vorpa {

namespace {

// The registry's records and the module's records are the same bytes.
using VFace = vision::Head3dFaceResult;
static_assert(sizeof(vision::Head3dArgs) == sizeof(Head3dArgs), "arguments differ");
static_assert(offsetof(vision::Head3dArgs, width) == offsetof(Head3dArgs, width), "width");
static_assert(offsetof(vision::Head3dArgs, faces) == offsetof(Head3dArgs, faces), "faces");
static_assert(sizeof(vision::FaceOutlineEntry) == sizeof(Head3dOutlineRecord), "outline records differ");
static_assert(sizeof(vision::Head3dExternalArgs) == sizeof(Head3dExternalArgs), "external arguments differ");
static_assert(sizeof(VFace) == sizeof(Head3dFaceResult), "faces differ");
static_assert(offsetof(VFace, vertexCount) == offsetof(Head3dFaceResult, vertexCount), "vertex count");
static_assert(offsetof(VFace, indexCount) == offsetof(Head3dFaceResult, indexCount), "index count");
static_assert(offsetof(VFace, mvp) == offsetof(Head3dFaceResult, mvp), "mvp");
static_assert(offsetof(VFace, projectMatrix) == offsetof(Head3dFaceResult, projectMatrix), "projection");
static_assert(offsetof(VFace, valid) == offsetof(Head3dFaceResult, valid), "valid");
static_assert(offsetof(VFace, reservedVertexes) == offsetof(Head3dFaceResult, reservedVertexes), "reserved");
static_assert(offsetof(VFace, project2D) == offsetof(Head3dFaceResult, project2D), "projections");
static_assert(sizeof(vision::Head3dRet) == sizeof(Head3dRet), "results differ");
static_assert(offsetof(vision::Head3dRet, faceCount) == offsetof(Head3dRet, faceCount), "face count");
static_assert(offsetof(vision::Head3dRet, capacity) == offsetof(Head3dRet, capacity), "capacity");

int32_t create(void** handle) { return Head3d_CreateHandle(handle); }
int32_t load(void* handle, int32_t kind, const char* data, int64_t size) {
    // The module takes a 32-bit length: a longer buffer is refused, never cut.
    if (size > INT_MAX || size < 0) return VORPA_ERR_NET;
    return Head3d_LoadModelFromBuff(handle, static_cast<Head3dModelType>(kind), data, static_cast<int32_t>(size));
}
int32_t setParam(void* handle, int32_t id, float value) {
    return Head3d_SetParamF(handle, static_cast<Head3dParamType>(id), value);
}
vision::Head3dRet* mallocResult(void* handle, int32_t capacity) {
    return reinterpret_cast<vision::Head3dRet*>(Head3d_MallocResultMemory(handle, capacity));
}
void freeResult(vision::Head3dRet* result) {
    if (result != nullptr) Head3d_FreeResultMemory(reinterpret_cast<Head3dRet*>(result));
}
int32_t fit(void* handle, const vision::Head3dArgs* args, const vision::Head3dExternalArgs* external,
            vision::Head3dRet* result) {
    return Head3d_Fitting(handle, reinterpret_cast<const Head3dArgs*>(args),
                          reinterpret_cast<const Head3dExternalArgs*>(external), reinterpret_cast<Head3dRet*>(result));
}
int32_t release(void* handle) { return Head3d_ReleaseHandle(handle); }

const vision::Head3dApi kTable = {create, load, setParam, mallocResult, freeResult, fit, release};

}  // namespace

void RegisterHead3dModule() { vision::ModuleRegistry<vision::Head3dApi>::set(&kTable); }

}  // namespace vorpa
