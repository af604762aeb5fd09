#pragma once
// Ground segmentation node (type 44): a ground probability map, stabilised
// with the plane tracker's frame-to-frame homography when the plane-tracking
// node feeds it.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmGroundSeg : public ZaskAlgorithm {
public:
    explicit AlgorithmGroundSeg(ZaskApplication* application);

protected:
    ~AlgorithmGroundSeg() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
