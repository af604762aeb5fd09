#pragma once
// C interface of the face fitting module: a 3D morphable face fitted to the
// landmarks of every tracked face of a frame.  Per face the result holds the
// fitted mesh with its normals and tangent frames, the output landmarks,
// the parameter vector, the render matrices and the pose; the topology
// (uv, triangles, landmark triangles) is the same for all faces of a model.
//
// Codes: 0 success; -16 null handle or no model loaded; -13 null argument or
// model buffer too short; -5 model load failed; -17 invalid frame input;
// -1 a result record that does not fit (copy, or a record of another model).
//
// Order: create, load a model, set parameters, allocate a result record
// (sized from the model; reallocate after every load), fit per frame, free
// the record, release.  A handle and its record serve one thread at a time.

#include <cstddef>
#include <cstdint>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"
#include "vision/modules/facefitting/src/TrackingObject.h"

#define FACE_FITTING_MAX_FACE_NUM 6

enum FaceFittingModelType : int32_t {
    FaceFittingModelLinear = 0,   // 845-vertex model, weak-perspective or pinhole solver by camera type
    FaceFittingModelLinear2 = 1,  // 1220-vertex model, Gauss-Newton solver
};

enum FaceFittingParamType : int32_t {
    FaceFittingParamSolverLambda = 1,
    FaceFittingParamMaxIterations = 2,
    FaceFittingParamErrorThreshold = 3,
    FaceFittingParamRelativeThreshold = 4,
    FaceFittingParamSmoothWindow = 5,
    FaceFittingParamCameraType = 6,       // 0 orthographic, 1 perspective
    FaceFittingParamComputeTangents = 7,  // nonzero: tangents and bitangents
};

// One face: points are (x, y) pairs in frame pixels, y down.
struct FaceFittingFaceInput {
    int32_t id;
    const AIPoint* landmark106;  // required
    uint8_t hasEye;
    uint8_t hasEyebrow;
    uint8_t hasLips;
    uint8_t hasIris;
    const AIPoint* eyeLeft;       // 22
    const AIPoint* eyeRight;      // 22
    const AIPoint* eyebrowLeft;   // 13
    const AIPoint* eyebrowRight;  // 13
    const AIPoint* lips;          // 64
    const AIPoint* irisLeft;      // 20, not used
    const AIPoint* irisRight;     // 20, not used
};

struct FaceFittingLandmarkInfo {
    FaceFittingFaceInput faces[FACE_FITTING_MAX_FACE_NUM];
    int32_t faceCount;
    int32_t imageWidth;
    int32_t imageHeight;
    vorpa::fitting::CameraParamters camera;  // focal length, principal point
};

struct FaceFittingMeshInfo {
    int32_t id;
    float* vertex;  // 3V, model space
    int32_t vertex_count;
    float* landmark;  // 3M: x, y frame pixels (y down), depth
    int32_t landmark_count;
    float* param;  // P
    int32_t param_count;
    float mvp[16];    // row-major
    float model[16];  // row-major
    float* normal;     // 3V
    float* tangent;    // 3V
    float* bitangent;  // 3V
    float pose[6];     // rotation vector, translation
};

// The topology part of a result, the same for every face of one model.
struct FaceFittingMeshConfig {
    int32_t version_code;
    float* uv;
    int32_t uv_count;
    uint16_t* flist;
    int32_t flist_count;
    uint16_t* landmark_triangle;
    int32_t landmark_triangle_count;
    int32_t num_vertex;
    int32_t num_flist;
    int32_t num_landmark_triangle;
    int32_t mum_landmark;
    int32_t num_param;
};

struct FaceFittingResult {
    FaceFittingMeshInfo faces[FACE_FITTING_MAX_FACE_NUM];
    int32_t faceCount;
    FaceFittingMeshConfig config;
};

static_assert(sizeof(FaceFittingFaceInput) == 80 && offsetof(FaceFittingFaceInput, hasEye) == 16 &&
                  offsetof(FaceFittingFaceInput, eyeLeft) == 24 && offsetof(FaceFittingFaceInput, irisRight) == 72,
              "face input layout");
static_assert(sizeof(FaceFittingLandmarkInfo) == 504 && offsetof(FaceFittingLandmarkInfo, faceCount) == 480 &&
                  offsetof(FaceFittingLandmarkInfo, camera) == 492,
              "landmark info layout");
static_assert(sizeof(FaceFittingMeshInfo) == 232 && offsetof(FaceFittingMeshInfo, mvp) == 52 &&
                  offsetof(FaceFittingMeshInfo, model) == 116 && offsetof(FaceFittingMeshInfo, normal) == 184 &&
                  offsetof(FaceFittingMeshInfo, pose) == 208,
              "mesh info layout");
static_assert(sizeof(FaceFittingResult) == 1472 && offsetof(FaceFittingResult, faceCount) == 1392 &&
                  offsetof(FaceFittingResult, config) == 1400 &&
                  offsetof(FaceFittingResult, config.num_vertex) == 1452 &&
                  offsetof(FaceFittingResult, config.num_param) == 1468,
              "result layout");

VORPA_EXPORT int32_t FaceFitting_CreateHandle2(void** handle);
VORPA_EXPORT int32_t FaceFitting_InitModel2(void* handle, const char* path, FaceFittingModelType type);
// The low 32 bits of length are used.
VORPA_EXPORT int32_t FaceFitting_InitModelFromBuf2(void* handle, const char* buffer, uint64_t length,
                                                  FaceFittingModelType type);
VORPA_EXPORT int32_t FaceFitting_SetParam2(void* handle, FaceFittingParamType type, float value);
// Zeroed and sized from the handle's model; null on any failure.
VORPA_EXPORT FaceFittingResult* FaceFitting_MallocResultMemory(void* handle);
VORPA_EXPORT int32_t FaceFitting_CopyResultMemory(const FaceFittingResult* src, FaceFittingResult* dst);
VORPA_EXPORT int32_t FaceFitting_FreeResultMemory(FaceFittingResult* result);
VORPA_EXPORT int32_t FaceFitting_DoFitting3dMesh2(void* handle, const FaceFittingLandmarkInfo* info,
                                                 FaceFittingResult* result);
VORPA_EXPORT int32_t FaceFitting_ReleaseHandle2(void** handle);

// The face-swap variant: the landmarks are fitted centred first, then in
// place with the rotation held.  Model type 0 runs the plain fitting.  Used
// inside the library only.
extern "C" __attribute__((visibility("hidden"))) int32_t FaceFitting_DoFitting3dMesh2ForSwapperMe(
    void* handle, const FaceFittingLandmarkInfo* info, FaceFittingResult* result);
