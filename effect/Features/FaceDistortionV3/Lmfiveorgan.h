#pragma once
// The organ values of the standard deformation profile: 19 floats, one per
// reshape operation, addressed by name or by position.

#include <cstddef>

#include "effect/Features/FaceDistortionV3/OrganValueArray.h"

namespace VQE {

struct Lmfiveorgan_st : OrganValueArray<Lmfiveorgan_st, 19> {
    float zoomEye = 0.f;
    float farEye = 0.f;
    float rotateEye = 0.f;
    float zoomNose = 0.f;
    float moveNose = 0.f;
    float zoomMouth = 0.f;
    float moveMouth = 0.f;
    float moveChin = 0.f;
    float zoomForehead = 0.f;
    float zoomFace = 0.f;
    float cutFace = 0.f;
    float zoomCheekBone = 0.f;
    float zoomJawBone = 0.f;
    float dragLips = 0.f;
    float cornerEye = 0.f;
    float smallFace = 0.f;
    float lipEnhance = 0.f;
    float pointyChin = 0.f;
    float faceSmooth = 0.f;
};
static_assert(isOrganValueArray<Lmfiveorgan_st>(), "a plain array of 19 floats");
static_assert(offsetof(Lmfiveorgan_st, faceSmooth) == 18 * sizeof(float), "entries in their fixed order");

// Sign of the across-axis direction of the face frame; nothing changes it.
inline float direc = 1.0f;

}  // namespace VQE
