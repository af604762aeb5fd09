#pragma once
// Result of the pet-face node (result type 88): cat and dog faces with 90
// points and pose, normalised like the human faces.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class FacePetInfo : public LustrinEngine::RefBase {
public:
    int32_t face_pet_type = 1;
    float rect[4] = {};  // left, bottom-origin top, width, height
    float score = 0.0f;
    std::vector<LustrinEngine::Vector2f> points_array;  // 90
    float yaw = 0.0f;  // radians
    float pitch = 0.0f;
    float roll = 0.0f;
    int32_t Id = -1;
    int32_t action = 0;
};

class FacePetDetectBuffer : public ZaskBuffer {
public:
    FacePetDetectBuffer() : ZaskBuffer(RESULT_FACE_PET_DETECT) {}
    std::vector<LustrinEngine::SharePtr<FacePetInfo>> pets;

protected:
    ~FacePetDetectBuffer() override = default;
};

}  // namespace Zask
