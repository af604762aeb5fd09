#pragma once
// Payloads of the follow notifications: a tracked face's pose, and the hand
// results with the index of the hand that a follow trigger watches.  Both
// travel as VQS::NtfEvent on layer 2; the hand record owns its buffers and the
// bus copies it with its copy constructor.  An events file's trigger sets only
// the index; the rest stays zero (no pose, no hands).

#include <cstdint>

#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"

struct FaceFollowEvent {
    float pose[12] = {};  // rows of a 3x4 [R|t]
    int32_t faceIndex = 0;
    bool lost = false;
};

struct HandFollowEvent {
    algorithm_result_hand_st hand;
    int32_t index = 0;
};
