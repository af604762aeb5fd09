#pragma once
// Building segmentation node (type 47): a 153 x 268 mask of the buildings in
// the frame with a shift.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmBuildingSeg : public ZaskAlgorithm {
public:
    explicit AlgorithmBuildingSeg(ZaskApplication* application);

    // Whether any of the four module parameters counts as changed.
    bool isParametersDirty();

protected:
    ~AlgorithmBuildingSeg() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
