#pragma once
// Results the app computed itself and hands in with a frame (the forms of
// processTexture and processTextures that take auxiliary data), and the
// records the instance keeps them in for the frame's features.

#include <cstdint>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"

struct algorithm_result_face_st;

namespace VQE {

struct vqe_hair_color_record_st {
    int32_t index = -1;
    int32_t value1 = 0;
    uint8_t color[16] = {};
    int32_t value2 = 0;
};

struct vqe_ar_pose_st {
    float matrix[16] = {};
    uint8_t poseData[36] = {};
    float values[2] = {0.0f, 0.0f};
    int32_t extra = 0;
};

// Every pointer is optional; an absent one leaves that result untouched.
struct vqe_auxiliary_data_st {
    const algorithm_result_face_st* face = nullptr;
    const int32_t* mattingIndex = nullptr;
    const vqe_hair_color_record_st* hairColor = nullptr;
    const float* musicVolume = nullptr;
    const vqe_ar_pose_st* arPose = nullptr;
};

// The app-supplied matting result ("matting" in the frame bundle).
struct BridgeMattingResult {
    // Its "matting" handle carries this tag: readers of the detector's
    // matting record must not take it for one.
    static constexpr const char* kTypeTag = "BridgeMattingResult";
    static constexpr size_t kBufferBytes = 114688;
    int32_t index = -1;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBufferBytes, 0);
};

// The app-supplied hair-colour result.  The frame bundle's "haircolor" is
// always an algorithm_result_hair_color_st, whoever made it, so readers need
// not guess the type: the app's record fills `result` (its index is the
// mask's texture, its first value the rotation, its colour block the box as
// four floats x0, y0, x1, y1, its second value the shading reflector), and
// the handle points at `result`.
struct BridgeHairColorResult {
    vqe_hair_color_record_st record;
    algorithm_result_hair_color_st result;
};

// The app-supplied AR pose ("ar_pose_handle").
struct BridgeArPose {
    vqe_ar_pose_st pose;
    bool valid = false;
};

}  // namespace VQE
