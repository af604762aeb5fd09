#pragma once
// Graph node of the pet-face module (type 95, output result type 88).  The
// module is created by its model load; a changed model or configuration type
// re-creates it.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmFacePetDetect : public ZaskAlgorithm {
public:
    explicit AlgorithmFacePetDetect(ZaskApplication* application);

protected:
    ~AlgorithmFacePetDetect() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
};

}  // namespace Zask
