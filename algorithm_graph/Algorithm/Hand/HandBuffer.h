#pragma once
// Result of the hand node (result type 10): up to the node's maximum of hands
// with 2D and 3D key points, segmentation and ring tracking, and the
// whole-frame hand mask.  Coordinates are normalised (origin bottom left).

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HAND = static_cast<AlgorithmResultType>(10);

struct HandPoint3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class HandInfo : public LustrinEngine::RefBase {
public:
    int32_t ID = -1;
    float rect[4] = {};  // x, y, width, height
    int32_t action = 99;
    float rot_angle = 0.0f;
    float score = 0.0f;
    float rot_angle_bothhand = 0.0f;
    std::vector<LustrinEngine::Vector2f> key_points;
    std::vector<uint8_t> key_points_detected;
    std::vector<LustrinEngine::Vector2f> key_points_extension;
    std::vector<uint8_t> key_points_extension_detected;
    std::vector<HandPoint3> key_points_3d;
    std::vector<uint8_t> key_points_3d_detected;
    int32_t seq_action = 0;
    std::vector<uint8_t> segment;  // segment_width x segment_height bytes
    int32_t segment_width = 0;
    int32_t segment_height = 0;
    float left_prob = 0.0f;
    float scale = 0.0f;
    int32_t ring_render_mode = 0;
    float ring_trans[12] = {};
};

class HandMaskInfo : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> mask;
    int32_t width = 0;
    int32_t height = 0;
};

class HandBuffer : public ZaskBuffer {
public:
    HandBuffer() : ZaskBuffer(RESULT_HAND) {}
    std::vector<LustrinEngine::SharePtr<HandInfo>> infos;
    LustrinEngine::SharePtr<HandMaskInfo> mask;

protected:
    ~HandBuffer() override = default;
};

}  // namespace Zask
