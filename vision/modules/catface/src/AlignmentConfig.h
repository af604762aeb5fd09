#pragma once
// Constants of the cat landmark networks.

#include <string>

#include "vision/modules/internal/AnimalFaceMeanShapes.h"

namespace vorpa {
namespace catface {

struct AlignmentConfig {
    static constexpr int input_size_360 = 160;
    static constexpr int input_size_30 = 160;
    static constexpr int num_landmarks = 82;
    // Numeric form of the tracking network's input: 8, 16 or 32 bits.
    static constexpr int align_30_bits = 16;
    static constexpr int face_anchor1 = 23;
    static constexpr int face_anchor2 = 19;
    static constexpr int face_anchor3 = 52;
    static constexpr int face_anchor4 = 60;
    static constexpr const float* mean_landmarks_locations = animalface::kCatMeanShape;
    static const char* const net_out_name[2];
};

}  // namespace catface
}  // namespace vorpa
