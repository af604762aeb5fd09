#pragma once
// Result of the hand node (result type 10): one record per hand with its box,
// gesture, 2D and 3D key points, segmentation and ring pose, and the frame's
// hand mask, which the ring pass writes.  Coordinates are normalised (origin
// bottom left).  The hand adapter reads these records as they are.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/AlgorithmUtil.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_HAND = static_cast<AlgorithmResultType>(10);

// Gesture of a hand: the module's gesture numbers 0 ... 46, and 99 for none.
enum LTGHandAction : int32_t {
    HAND_ACTION_INVALID = 19,
    HAND_ACTION_NONE = 99,
};

class HandInfo : public LustrinEngine::RefBase {
public:
    // The module's gesture number as an action; unknown numbers give 19.
    static LTGHandAction actionFromInteger(uint32_t gesture);

    int32_t ID = 0;
    NormalizedRect rect;
    LTGHandAction action = static_cast<LTGHandAction>(0);
    float rot_angle = 0.0f;
    float score = 0.0f;
    float rot_angle_bothhand = 0.0f;
    std::vector<LustrinEngine::Vector2f> key_points_xy;
    std::vector<uint8_t> key_points_is_detect;
    std::vector<LustrinEngine::Vector2f> key_points_extension_xy;
    std::vector<uint8_t> key_points_extension_is_detect;
    std::vector<LustrinEngine::Vector3f> key_points_3d;
    std::vector<uint8_t> key_points_3d_is_detect;
    uint32_t seq_action = 0;
    std::vector<uint8_t> segment_data;
    int32_t segment_width = 0;
    int32_t segment_height = 0;
    float left_prob = 0.0f;
    float scale = 0.0f;
    LustrinEngine::Matrix4x4f ring_rt_trans{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    LustrinEngine::Matrix4x4f ring_r_trans{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t ring_mask_width = 0;
    int32_t ring_mask_height = 0;
    int32_t render_mode = 0;
    float ring_pose_raw[12] = {};
};

class HandMaskInfo : public LustrinEngine::RefBase {
public:
    std::vector<uint8_t> handMask;
    int32_t mask_width = 0;
    int32_t mask_height = 0;
};

class HandBuffer : public ZaskBuffer {
public:
    HandBuffer() : ZaskBuffer(RESULT_HAND) {}

    // A buffer owning deep copies of every record.
    HandBuffer* _clone() const;

    std::vector<LustrinEngine::SharePtr<HandInfo>> hands;
    LustrinEngine::SharePtr<HandMaskInfo> mask;

protected:
    ~HandBuffer() override = default;
};

}  // namespace Zask
