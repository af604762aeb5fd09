#pragma once
// Records of the keypoint face distortion: one distortion item (an ellipse
// around a landmark that either scales about its centre or shifts along an
// angle), the filter record a "FaceDistortion" package parses into, and the
// intensity slot (face part) each landmark belongs to.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/base/ProtocolParams.h"

namespace VQE {

struct vqe_face_distortion_item_st {
    int32_t angle = 0;      // degrees, relative to the face
    int32_t pos = 0;        // landmark index, the ellipse centre
    float offsetX = 0.f;    // centre offset along the face's x axis, radius units
    float offsetY = 0.f;
    float radiusX = 0.f;    // half-axes in unit lengths of the face
    float radiusY = 0.f;
    float scale = 0.f;
    int32_t type = 0;       // 1 scale about the centre, 2 shift along the angle
    float min = 0.f;        // smoothstep edges
    float max = 1.0f;
};

struct vqe_filter_face_distortion_st : vqe_base_filter_st {
    static constexpr const char* DEFAULT_FILTER = "FaceDistortionCommon";

    vqe_filter_face_distortion_st() { filterType = DEFAULT_FILTER; }

    bool lockPortrait = false;
    std::unique_ptr<vqe_ft_trigger_st> trigger;
    std::vector<vqe_face_distortion_item_st> items;
    float intensityInitialValue = 1.0f;
};

enum vqe_face_part : int32_t {
    VQE_FACE_PART_LEFT_EYE = 0,
    VQE_FACE_PART_RIGHT_EYE = 1,
    VQE_FACE_PART_LEFT_BROW = 2,
    VQE_FACE_PART_RIGHT_BROW = 3,
    VQE_FACE_PART_NOSE = 4,
    VQE_FACE_PART_MOUTH = 5,
    VQE_FACE_PART_LEFT_CHEEK = 6,
    VQE_FACE_PART_RIGHT_CHEEK = 7,
    VQE_FACE_PART_JAW = 8,
    VQE_FACE_PART_OTHER = 9,
    VQE_FACE_PART_COUNT = 10,
};

// The part of a landmark of the 106-point layout (other for anything outside it).
vqe_face_part getFacePart(int32_t landmark);
// The part of a landmark of the 82-point cat-face layout.
vqe_face_part getCatFacePart(int32_t landmark);

}  // namespace VQE
