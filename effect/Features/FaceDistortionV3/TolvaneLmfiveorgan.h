#pragma once
// The organ values of the Tolvane deformation profile: 22 floats, one per
// reshape operation, addressed by name or by position.

#include <cstddef>

#include "effect/Features/FaceDistortionV3/OrganValueArray.h"

namespace VQE {
namespace namespace_tolvane_new {

struct Lmfiveorgan_st : OrganValueArray<Lmfiveorgan_st, 22> {
    float zoomEye = 0.f;
    float farEye = 0.f;
    float rotateEye = 0.f;
    float moveEye = 0.f;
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
    float vFace = 0.f;
    float temple = 0.f;
    float jumpEyebrow = 0.f;
};
static_assert(isOrganValueArray<Lmfiveorgan_st>(), "a plain array of 22 floats");
static_assert(offsetof(Lmfiveorgan_st, jumpEyebrow) == 21 * sizeof(float), "entries in their fixed order");

}  // namespace namespace_tolvane_new
}  // namespace VQE
