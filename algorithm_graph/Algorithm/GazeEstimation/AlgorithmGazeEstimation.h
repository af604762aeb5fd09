#pragma once
// Graph node of the gaze-estimation module (type 73, output result type 66).
// The camera field of view and the edge mode reach the module at model loads.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmGazeEstimation : public ZaskAlgorithm {
public:
    explicit AlgorithmGazeEstimation(ZaskApplication* application);

protected:
    ~AlgorithmGazeEstimation() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
