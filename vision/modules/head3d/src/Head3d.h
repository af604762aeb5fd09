#pragma once
// C interface of the head fitting module: a parametric 3D head fitted to
// every tracked face of a frame, from the face tracker's 106 points and the
// face-outline module's points.  Per face the result holds a render-ready
// head mesh (2541 vertices with normals, tangents, bitangents, uv and 5004
// triangles), the model, view, projection and mvp matrices that place it
// over the face, and the 79 fitted landmarks with their reprojections.
//
// Codes: 0 success; -5 unreadable model file or deprecated kind (path);
// -102 a model not loaded; -103 allocation; -104 invalid argument or result
// record; -105 a model file that is refused; -107 parameter out of range;
// -108 null handle; -109 null path or buffer, deprecated kind (buffer).
//
// Order: create, load kind 3 then kind 4, set parameters, allocate a result
// record, fit per frame, free the record, release.  A handle and its record
// serve one thread at a time.

#include <cstdint>

#include "vision/core/VisionTypes.h"
#include "vision/core/VorpaExport.h"

enum Head3dModelType : int32_t {
    Head3dModelObj = 3,         // head shape model
    Head3dModelFittingObj = 4,  // fitting model, needs kind 3 first
};

enum Head3dParamType : int32_t {
    Head3dParamFov = 1,    // vertical degrees, (0, 120)
    Head3dParamZNear = 2,  // > 0
    Head3dParamZFar = 3,   // > 0
    Head3dParamScale = 4,  // > 0
};

struct Head3dArgs {
    const unsigned char* image;  // not read
    int32_t format;              // not read
    int32_t width;
    int32_t height;
    int32_t stride;       // not read
    int32_t orientation;  // not read
    const AIFaceInfo* faces;
};

// One face-outline record of the outline module: 740 bytes.
struct Head3dOutlineRecord {
    int32_t ID;
    AIPoint points[92];
};

struct Head3dExternalArgs {
    // At least as many records as the frame has faces.
    const Head3dOutlineRecord* outlines;
};

constexpr int32_t HEAD3D_VERTEX_FLOATS = 7623;
constexpr int32_t HEAD3D_UV_FLOATS = 5082;
constexpr int32_t HEAD3D_INDEX_COUNT = 15012;
constexpr int32_t HEAD3D_RESERVED_FLOATS = 15069;
constexpr int32_t HEAD3D_LANDMARK_FLOATS = 158;
constexpr int32_t HEAD3D_MAX_CAPACITY = 5;

struct Head3dFaceResult {
    int32_t ID;
    float* vertexes;  // model space, scaled by the model scale
    float* normals;
    float* tangents;
    float* bitangents;
    int32_t vertexCount;  // floats of each of the four arrays
    float* uv;
    int32_t uvCount;
    uint16_t* triangle;
    int32_t indexCount;
    float mvp[16];  // row-major
    float modelMatrix[16];
    float viewMatrix[16];
    float projectMatrix[16];
    uint8_t valid;  // 1 once the face's pose has been initialised
    float* reservedVertexes;  // never written
    float* landmarks2D;       // 79 observed points, fitting order
    float* project2D;         // 79 reprojected points
};

struct Head3dRet {
    Head3dFaceResult* faces;  // capacity entries
    int32_t faceCount;
    int32_t capacity;
};

VORPA_EXPORT int32_t Head3d_CreateHandle(void** handle);
VORPA_EXPORT int32_t Head3d_LoadModel(void* handle, Head3dModelType kind, const char* path);
VORPA_EXPORT int32_t Head3d_LoadModelFromBuff(void* handle, Head3dModelType kind, const char* buffer, int32_t length);
VORPA_EXPORT int32_t Head3d_SetParamF(void* handle, Head3dParamType kind, float value);
VORPA_EXPORT int32_t Head3d_Fitting(void* handle, const Head3dArgs* args, const Head3dExternalArgs* external,
                                    Head3dRet* result);
VORPA_EXPORT int32_t Head3d_DO(void* handle, const Head3dArgs* args, Head3dRet* result);
VORPA_EXPORT int32_t Head3d_ReleaseHandle(void* handle);
VORPA_EXPORT int32_t Head3d_DbgPretty(void* handle);
VORPA_EXPORT Head3dRet* Head3d_MallocResultMemory(void* handle, int32_t capacity);
VORPA_EXPORT int32_t Head3d_FreeResultMemory(Head3dRet* result);
VORPA_EXPORT int32_t Head3d_CopyResultMemory(const Head3dRet* src, Head3dRet* dst);
