#pragma once
// Results of the joints nodes: every joint in pixels (result type 81), or up
// to eight joints in fixed slots, normalised with origin bottom left (82).

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_JOINTS1 = static_cast<AlgorithmResultType>(81);
constexpr AlgorithmResultType RESULT_JOINTS2 = static_cast<AlgorithmResultType>(82);

class JointInfo : public LustrinEngine::RefBase {
public:
    int32_t jointNum = 0;
    std::vector<LustrinEngine::Vector2f> key_points_xy;
    std::vector<float> key_points_r;  // radius over the image's shorter side
    std::vector<uint32_t> key_points_type;
};

class JointV2Info : public LustrinEngine::RefBase {
public:
    int32_t number = 0;
    std::vector<LustrinEngine::Vector2f> key_points_xy;
    std::vector<uint8_t> key_points_detected;
};

class Joints1Buffer : public ZaskBuffer {
public:
    Joints1Buffer() : ZaskBuffer(RESULT_JOINTS1) {}
    LustrinEngine::SharePtr<JointInfo> joints;

protected:
    ~Joints1Buffer() override = default;
};

class Joints2Buffer : public ZaskBuffer {
public:
    Joints2Buffer() : ZaskBuffer(RESULT_JOINTS2) {}
    LustrinEngine::SharePtr<JointV2Info> joints;

protected:
    ~Joints2Buffer() override = default;
};

}  // namespace Zask
