#pragma once
// Result types of the face-family nodes' outputs.

#include "algorithm_graph/Base/AlgorithmResultType.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_FACE_ATTRIBUTE = static_cast<AlgorithmResultType>(13);
constexpr AlgorithmResultType RESULT_FACE_FITTING = static_cast<AlgorithmResultType>(20);
constexpr AlgorithmResultType RESULT_AVATAR_DRIVE = static_cast<AlgorithmResultType>(21);
constexpr AlgorithmResultType RESULT_HEAD_FITTING = static_cast<AlgorithmResultType>(51);
constexpr AlgorithmResultType RESULT_GAZE_ESTIMATION = static_cast<AlgorithmResultType>(66);
constexpr AlgorithmResultType RESULT_FACE_PET_DETECT = static_cast<AlgorithmResultType>(88);
constexpr AlgorithmResultType RESULT_FACE_NEW_LANDMARK = static_cast<AlgorithmResultType>(104);

// Input slots beyond the first.
constexpr uint32_t INPUT_1 = 1;
constexpr uint32_t INPUT_2 = 2;

}  // namespace Zask
