#include "effect/algorithm/FacePick/FacePickResult.h"

namespace VQE {

const std::array<std::string, 10> FacePickResult::FACE_PICK_RESULT_NAME = {
    "face_pick_0", "face_pick_1", "face_pick_2", "face_pick_3", "face_pick_4",
    "face_pick_5", "face_pick_6", "face_pick_7", "face_pick_8", "face_pick_9"};

}  // namespace VQE
