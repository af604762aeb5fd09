#pragma once
// C functions and records of the 3D face-fitting module (1220- or 845-vertex
// face mesh per face).

#include <cstdint>

#include "vision/api/FaceTypes.h"
#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t FACE_FITTING_MAX_FACE = 6;

struct FaceFittingLandmarkFace {
    int32_t id;
    const AIPoint* points;  // 106
    uint8_t has_eye;
    uint8_t has_eyebrow;
    uint8_t has_lips;
    uint8_t has_iris;  // not read by the fitting
    const AIPoint* eye_left;
    const AIPoint* eye_right;
    const AIPoint* eyebrow_left;
    const AIPoint* eyebrow_right;
    const AIPoint* lips;
    const AIPoint* left_iris;
    const AIPoint* right_iris;
};

struct FaceFittingLandmarkInfo {
    FaceFittingLandmarkFace faces[FACE_FITTING_MAX_FACE];
    int32_t face_count;
    int32_t image_width;
    int32_t image_height;
    // The pinhole camera: focal length and principal point, pixels.
    float focal_length;
    float principal_x;
    float principal_y;
};

struct FaceFittingMeshInfo {
    int32_t id;
    const float* vertexes;  // x, y, z per vertex
    int32_t vertex_count;   // floats
    const float* landmarks;  // x, y (image pixels, y down) and depth per landmark
    int32_t landmark_count;  // floats: 3 per landmark
    const float* param;
    int32_t param_count;
    float mvp[16];    // row-major
    float model[16];  // row-major
    const float* normals;     // vertex_count floats each
    const float* tangents;
    const float* bitangents;
    float rvec[3];
    float tvec[3];
};

// The mesh topology, the same for every face of one model.
struct FaceFittingMeshConfig {
    int32_t version;
    const float* uvs;
    int32_t uv_count;  // floats
    const uint16_t* flist;
    int32_t flist_count;
    const uint16_t* landmark_triangle;
    int32_t landmark_triangle_count;  // indices
    int32_t num_vertex;
    int32_t num_flist;              // triangles
    int32_t num_landmark_triangle;  // landmark triangles
    int32_t mum_landmark;           // output landmarks
    int32_t num_param;
};

struct FaceFittingResult {
    FaceFittingMeshInfo faces[FACE_FITTING_MAX_FACE];
    int32_t face_count;
    FaceFittingMeshConfig config;
};

static_assert(sizeof(FaceFittingLandmarkFace) == 80 && sizeof(FaceFittingLandmarkInfo) == 504, "input records");
static_assert(sizeof(FaceFittingMeshInfo) == 232 && sizeof(FaceFittingResult) == 1472, "result records");

struct FaceFittingApi {
    int32_t (*FaceFitting_CreateHandle2)(void** handle);
    int32_t (*FaceFitting_InitModelFromBuf2)(void* handle, const char* data, int64_t size, int32_t type);
    int32_t (*FaceFitting_SetParam2)(void* handle, int32_t id, float value);
    FaceFittingResult* (*FaceFitting_MallocResultMemory)(void* handle);
    void (*FaceFitting_FreeResultMemory)(FaceFittingResult* result);
    int32_t (*FaceFitting_DoFitting3dMesh2)(void* handle, const FaceFittingLandmarkInfo* landmarks,
                                            FaceFittingResult* result);
    int32_t (*FaceFitting_ReleaseHandle2)(void** handle);
    // The fitting variant for face swapping; same records.
    int32_t (*FaceFitting_DoFitting3dMesh2ForSwapperMe)(void* handle, const FaceFittingLandmarkInfo* landmarks,
                                                        FaceFittingResult* result);
};

}  // namespace vision
