#pragma once
// C functions of the avatar-expression (animoji) module: one face fitted per
// frame into expression and identity coefficients, 240 points, the head pose
// and the matrices that place an avatar head.  Codes: 0 success, negative
// failure.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"

namespace vision {

constexpr int32_t AM_SHAPE_COEFF_NUM = 75;
constexpr int32_t AM_EXPRESSION_COEFF_NUM = 52;
constexpr int32_t AM_LANDMARK_NUM = 240;

// One frame's fit, as the module writes it (all fields 32-bit).
struct AMAnimojiInfo {
    float shape_coeffs[AM_SHAPE_COEFF_NUM];
    float expression_coeffs[AM_EXPRESSION_COEFF_NUM];  // each 0 to 1
    float landmarks[AM_LANDMARK_NUM * 2];             // x then y, frame pixels
    float rotation[3];                                 // head angles, radians
    float mvp[16];                                     // column-major
    float model_view[16];                              // column-major
    float crop_affine[9];                              // crop to frame, 3 x 3 column-major
    int32_t face_status;                               // 0 none, 1 followed, 2 newly found
    int32_t face_id;                                   // -1 when none
};

struct AnimojiApi {
    int32_t (*AM_CreateHandler)(const void* config, void** handle);
    int32_t (*AM_SetParamsFromSingleFile)(void* handle, const char* path, int32_t width, int32_t height);
    void (*AM_SetEscale)(void* handle, int32_t escale);
    int32_t (*AM_FaceDetectAndDoPredit)(void* handle, const unsigned char* pixels, int32_t format, int32_t width,
                                        int32_t height, int32_t stride, int32_t mode, AMAnimojiInfo* result);
    // Faces come from the caller: `face_points` holds face_count blocks of
    // 106 points (212 floats, x then y).
    int32_t (*AM_FaceDetectAndDoPreditWOFD)(void* handle, const unsigned char* pixels, int32_t format, int32_t width,
                                            int32_t height, int32_t stride, int32_t mode, int32_t face_count,
                                            const int32_t* face_ids, const float* face_points,
                                            AMAnimojiInfo* result);
    int32_t (*AM_ReleaseHandle)(void* handle);
};

}  // namespace vision
