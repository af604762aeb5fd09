#pragma once
// Clothes segmentation node (type 20): the mask of a person's clothes and its
// bounding box.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmClothesSeg : public ZaskAlgorithm {
public:
    explicit AlgorithmClothesSeg(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmClothesSeg() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;
};

}  // namespace Zask
