#pragma once
// Result of the foot node (result type 41): up to two feet and one
// leg-and-foot mask per foot slot.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_FOOT = static_cast<AlgorithmResultType>(41);

class FootInfo : public LustrinEngine::RefBase {
public:
    int32_t footId = -1;
    float box[4] = {};  // normalised x, y, width, height
    float left_prob = 0.0f;
    float foot_prob = 0.0f;
    bool is_left = false;
    std::vector<LustrinEngine::Vector2f> key_points_xy;  // 66, normalised
    std::vector<uint8_t> key_points_is_detect;           // 66
    // Values of the module carried along unread.
    int64_t extra64 = 0;
    int32_t extra32 = 0;
    uint8_t extra8 = 0;
    std::vector<uint8_t> segment;         // 25600 bytes
    std::vector<uint8_t> segment_second;  // 25600 bytes
    float segment_box[4] = {};
    LustrinEngine::Matrix4x4f transMat;
    LustrinEngine::Matrix4x4f u_Model;
};

class FootMaskInfo : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> firstFootMask;  // mask_width x mask_height
    std::vector<uint8_t> secondFootMask;
    int32_t mask_width = 0;
    int32_t mask_height = 0;
};

class FootBuffer : public ZaskBuffer {
public:
    FootBuffer() : ZaskBuffer(RESULT_FOOT) {}
    std::vector<LustrinEngine::SharePtr<FootInfo>> feet;
    LustrinEngine::SharePtr<FootMaskInfo> mask;  // null until the first successful frame

protected:
    ~FootBuffer() override = default;
};

}  // namespace Zask
