#pragma once
// Makeup part types: the index of a part's flag among a face model's part
// flags, and the number the makeup package names a part by.

#include <string>

namespace VQE {

enum MakeupPartType : int {
    MAKEUP_PART_NONE = 0,
    MAKEUP_PART_LIPS_SEG = 1,
    MAKEUP_PART_MASK = 2,
    MAKEUP_PART_MASK240 = 3,
    MAKEUP_PART_LIPS_KEYPOINT = 4,
    MAKEUP_PART_TEETH = 5,
    MAKEUP_PART_BROW = 6,
    MAKEUP_PART_POINTS = 7,
    MAKEUP_PART_EYE_PART = 8,
    MAKEUP_PART_PUPIL = 9,
    MAKEUP_PART_MOUTH_PART = 10,
    MAKEUP_PART_LIPS_V2 = 11,
    MAKEUP_PART_LIPS_V3 = 12,
    MAKEUP_PART_LIPS_V4 = 13,
    MAKEUP_PART_SKIN_TONE = 14,
    MAKEUP_PART_BROW_LIQUIFY = 15,
    MAKEUP_PART_JIEMAO_V1 = 16,
    MAKEUP_PART_JIEMAO_V2 = 17,
    MAKEUP_PART_EYE_DETAIL = 18,
    MAKEUP_PART_EYE_DETAIL_POMEL = 19,
    MAKEUP_PART_MAKEUP_BLEND = 20,
    MAKEUP_PART_LIPS_KEYPOINT_POMEL = 21,
    MAKEUP_PART_LIPS_KEYPOINT_POMEL_SEG = 22,
    MAKEUP_PART_MASK_POMELV2 = 23,
    MAKEUP_PART_EYE_PART_POMEL = 24,
    MAKEUP_PART_JIEMAO_POMEL = 25,
    MAKEUP_PART_BROW_POMEL = 26,
    MAKEUP_PART_PUPIL_POMEL = 27,
    MAKEUP_PART_COUNT = 28
};

// The type of a part name ("lips_seg" ... "pupil_pomel"); MAKEUP_PART_NONE for
// any other name.
MakeupPartType makeupPartTypeOf(const std::string& name);

}  // namespace VQE
