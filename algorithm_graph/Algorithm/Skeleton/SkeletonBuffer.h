#pragma once
// Result of the skeleton node (result type 11): up to five people with 18 key
// points each (normalised, origin bottom left), and on request the network's
// backbone feature and heat map of the published people.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/AlgorithmUtil.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

constexpr AlgorithmResultType RESULT_SKELETON = static_cast<AlgorithmResultType>(11);

class SkeletonInfo : public LustrinEngine::RefBase {
public:
    int32_t ID = -1;
    NormalizedRect rect;
    std::vector<LustrinEngine::Vector2f> key_points_xy;
    std::vector<uint8_t> key_points_detected;
    std::vector<float> key_points_score;
    int32_t orientation = 0;  // degrees
};

class SkeletonBuffer : public ZaskBuffer {
public:
    SkeletonBuffer() : ZaskBuffer(RESULT_SKELETON) {}

    std::vector<LustrinEngine::SharePtr<SkeletonInfo>> skeletons;
    bool valid = false;
    int32_t srcWidth = 0;
    int32_t srcHeight = 0;
    std::vector<float> backboneFeature;
    int32_t backboneFeatureInfo = 0;
    std::vector<float> heatmap;
    int32_t heatmapInfo = 0;
    bool featureValid = false;

protected:
    ~SkeletonBuffer() override = default;
};

}  // namespace Zask
