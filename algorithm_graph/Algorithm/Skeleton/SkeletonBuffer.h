#pragma once
// Result of the skeleton node (result type 11): one record per body with its
// box and 18 key points.  Coordinates are normalised (origin bottom left).

#include <cstdint>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

#include <vector>

namespace Zask {

constexpr AlgorithmResultType RESULT_SKELETON = static_cast<AlgorithmResultType>(11);

class SkeletonInfo : public LustrinEngine::RefBase {
public:
    static constexpr int kKeyPoints = 18;
    int32_t id = -1;
    int32_t rotation = 0;  // image rotation in degrees
    float rect[4] = {};    // x, y, width, height
    float key_points[kKeyPoints][2] = {};
    uint8_t key_points_detected[kKeyPoints] = {};
    float key_points_score[kKeyPoints] = {};
};

class SkeletonBuffer : public ZaskBuffer {
public:
    SkeletonBuffer() : ZaskBuffer(RESULT_SKELETON) {}
    std::vector<LustrinEngine::SharePtr<SkeletonInfo>> infos;

protected:
    ~SkeletonBuffer() override = default;
};

}  // namespace Zask
