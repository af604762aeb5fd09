#include "vision/modules/facefitting/src/FaceFittingModuleTable.h"

#include <cstddef>
#include <cstdint>

#include "vision/api/FaceFittingApi.h"
#include "vision/modules/facefitting/src/FaceFitting.h"

namespace vorpa {

namespace {

// The registry's records and the module's records are the same bytes.
using vision::FaceFittingLandmarkFace;
using VInfo = vision::FaceFittingLandmarkInfo;
using VMesh = vision::FaceFittingMeshInfo;
using VResult = vision::FaceFittingResult;
static_assert(sizeof(FaceFittingLandmarkFace) == sizeof(FaceFittingFaceInput), "faces differ");
static_assert(offsetof(FaceFittingLandmarkFace, points) == offsetof(FaceFittingFaceInput, landmark106), "points");
static_assert(offsetof(FaceFittingLandmarkFace, has_eye) == offsetof(FaceFittingFaceInput, hasEye), "flags");
static_assert(offsetof(FaceFittingLandmarkFace, has_iris) == offsetof(FaceFittingFaceInput, hasIris), "flags");
static_assert(offsetof(FaceFittingLandmarkFace, eye_left) == offsetof(FaceFittingFaceInput, eyeLeft), "eyes");
static_assert(offsetof(FaceFittingLandmarkFace, lips) == offsetof(FaceFittingFaceInput, lips), "lips");
static_assert(offsetof(FaceFittingLandmarkFace, right_iris) == offsetof(FaceFittingFaceInput, irisRight), "iris");
static_assert(sizeof(VInfo) == sizeof(FaceFittingLandmarkInfo), "inputs differ");
static_assert(offsetof(VInfo, face_count) == offsetof(FaceFittingLandmarkInfo, faceCount), "face count");
static_assert(offsetof(VInfo, image_width) == offsetof(FaceFittingLandmarkInfo, imageWidth), "width");
static_assert(offsetof(VInfo, image_height) == offsetof(FaceFittingLandmarkInfo, imageHeight), "height");
static_assert(offsetof(VInfo, focal_length) == offsetof(FaceFittingLandmarkInfo, camera), "camera");
static_assert(sizeof(VMesh) == sizeof(FaceFittingMeshInfo), "meshes differ");
static_assert(offsetof(VMesh, vertexes) == offsetof(FaceFittingMeshInfo, vertex), "vertex");
static_assert(offsetof(VMesh, landmarks) == offsetof(FaceFittingMeshInfo, landmark), "landmark");
static_assert(offsetof(VMesh, param_count) == offsetof(FaceFittingMeshInfo, param_count), "param");
static_assert(offsetof(VMesh, mvp) == offsetof(FaceFittingMeshInfo, mvp), "mvp");
static_assert(offsetof(VMesh, model) == offsetof(FaceFittingMeshInfo, model), "model");
static_assert(offsetof(VMesh, normals) == offsetof(FaceFittingMeshInfo, normal), "normal");
static_assert(offsetof(VMesh, bitangents) == offsetof(FaceFittingMeshInfo, bitangent), "bitangent");
static_assert(offsetof(VMesh, rvec) == offsetof(FaceFittingMeshInfo, pose), "pose");
static_assert(sizeof(VResult) == sizeof(FaceFittingResult), "results differ");
static_assert(offsetof(VResult, face_count) == offsetof(FaceFittingResult, faceCount), "count");
static_assert(offsetof(VResult, config.version) == offsetof(FaceFittingResult, config.version_code), "version");
static_assert(offsetof(VResult, config.uvs) == offsetof(FaceFittingResult, config.uv), "uv");
static_assert(offsetof(VResult, config.landmark_triangle) == offsetof(FaceFittingResult, config.landmark_triangle),
              "landmark triangles");
static_assert(offsetof(VResult, config.num_vertex) == offsetof(FaceFittingResult, config.num_vertex), "V");
static_assert(offsetof(VResult, config.num_flist) == offsetof(FaceFittingResult, config.num_flist), "T");
static_assert(offsetof(VResult, config.num_landmark_triangle) ==
                  offsetof(FaceFittingResult, config.num_landmark_triangle),
              "LT");
static_assert(offsetof(VResult, config.mum_landmark) == offsetof(FaceFittingResult, config.mum_landmark), "M");
static_assert(offsetof(VResult, config.num_param) == offsetof(FaceFittingResult, config.num_param), "P");

FaceFittingLandmarkInfo* asModule(const VInfo* info) {
    return reinterpret_cast<FaceFittingLandmarkInfo*>(const_cast<VInfo*>(info));
}
FaceFittingResult* asModule(VResult* result) { return reinterpret_cast<FaceFittingResult*>(result); }

int32_t create(void** handle) { return FaceFitting_CreateHandle2(handle); }
int32_t load(void* handle, const char* data, int64_t size, int32_t type) {
    // The module reads the low 32 bits of the length: a longer buffer is
    // refused here rather than read in part.
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) return -5;
    return FaceFitting_InitModelFromBuf2(handle, data, static_cast<uint64_t>(size),
                                         static_cast<FaceFittingModelType>(type));
}
int32_t setParam(void* handle, int32_t id, float value) {
    return FaceFitting_SetParam2(handle, static_cast<FaceFittingParamType>(id), value);
}
VResult* allocate(void* handle) { return reinterpret_cast<VResult*>(FaceFitting_MallocResultMemory(handle)); }
void release(VResult* result) { FaceFitting_FreeResultMemory(asModule(result)); }
int32_t fit(void* handle, const VInfo* info, VResult* result) {
    return FaceFitting_DoFitting3dMesh2(handle, asModule(info), asModule(result));
}
int32_t releaseHandle(void** handle) { return FaceFitting_ReleaseHandle2(handle); }
int32_t fitSwap(void* handle, const VInfo* info, VResult* result) {
    return FaceFitting_DoFitting3dMesh2ForSwapperMe(handle, asModule(info), asModule(result));
}

const vision::FaceFittingApi kTable = {create, load, setParam, allocate, release, fit, releaseHandle, fitSwap};

}  // namespace

void RegisterFaceFittingModule() { vision::ModuleRegistry<vision::FaceFittingApi>::set(&kTable); }

}  // namespace vorpa
