#pragma once
// Scene-normal node (type 69): a three-channel surface-normal map of the
// scene of at most 128 x 224.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmSceneNormal : public ZaskAlgorithm {
public:
    explicit AlgorithmSceneNormal(ZaskApplication* application);

protected:
    ~AlgorithmSceneNormal() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
