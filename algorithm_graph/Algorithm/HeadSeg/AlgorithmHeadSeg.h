#pragma once
// Head segmentation node (type 22): a soft mask of each head for up to two
// faces of the face node.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmHeadSeg : public ZaskAlgorithm {
public:
    explicit AlgorithmHeadSeg(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmHeadSeg() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;
};

}  // namespace Zask
