#pragma once
// One picked face as the face-pick processor publishes it under the bundle
// handles "face_pick_0" .. "face_pick_9": the picked texture, the de-rotated
// face size, the face points in display-normalised coordinates and the face
// box in pixels before de-rotation.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render_core/core/Vec2.h"

namespace VRC {
class Texture;
}

namespace VQE {

struct FacePickResult {
    static const std::array<std::string, 10> FACE_PICK_RESULT_NAME;

    VRC::Texture* texture = nullptr;  // the picker's target, not owned
    int32_t index = -1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<VRC::Vec2> uv;
    float boundBox[4] = {0, 0, 0, 0};  // min x, min y, max x, max y
    std::string name;
};

}  // namespace VQE
