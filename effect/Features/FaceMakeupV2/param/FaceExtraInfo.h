#pragma once
// One face's copy of the detector's extra contours and mouth mask, in the
// orders the face model of the package's profile expects.  A state above 0
// means the group was delivered for the current frame.

#include <cstdint>

#include "render_core/core/Vec2.h"

namespace VQE {
namespace MakeupV2 {

struct face_extra_info {
    static constexpr int kEyePoints = 22;
    static constexpr int kBrowPoints = 13;
    static constexpr int kIrisPoints = 20;
    static constexpr int kLipPoints = 64;

    int eye_count = kEyePoints;
    int brow_count = kBrowPoints;
    int iris_count = kIrisPoints;
    int lips_count = kLipPoints;
    int eye_state = -1;    // 2 when the extra eyes were copied for this frame
    int brow_state = -1;   // 2 when the extra brows were copied
    int lips_state = -1;   // 1 when the extra lips were copied
    int iris_state = -1;   // 2 when the irises were copied
    VRC::Vec2 eye_left[kEyePoints];
    VRC::Vec2 eye_right[kEyePoints];
    VRC::Vec2 brow_left[kBrowPoints];
    VRC::Vec2 brow_right[kBrowPoints];
    VRC::Vec2 lips[kLipPoints];
    VRC::Vec2 iris_left[kIrisPoints];   // centre first
    VRC::Vec2 iris_right[kIrisPoints];
    const uint8_t* mouth_mask = nullptr;  // not owned: the frame's mask bytes
    int mouth_mask_height = 0;
    int mouth_mask_width = 0;
    int has_mouth_mask = 0;
    double mouth_warp_mat[6] = {0, 0, 0, 0, 0, 0};
};

}  // namespace MakeupV2
}  // namespace VQE
