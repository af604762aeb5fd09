#pragma once
// What the pick pass publishes per face part in the frame bundle: the soft
// mask texture and the policy that placed it (bounding box and centre in
// clip space). Both are borrowed from the picker and stay valid as long as
// the pick filter lives.

#include <cstdint>
#include <string>

namespace VRC {
class Texture;
}

namespace VQE {

class PartsPickPolicy;

struct PartsPickResult {
    VRC::Texture* texture = nullptr;
    PartsPickPolicy* policy = nullptr;
    int32_t faceIndex = -1;
    int32_t width = 0;   // clip-space extent, truncated
    int32_t height = 0;
    std::string name;
};

}  // namespace VQE
