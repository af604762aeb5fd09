#pragma once
// Graph node of the 3D head-fitting module (type 62, output result type 51),
// fed by the face node and the new-landmark node.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct Head3dResult;
}

namespace Zask {

class AlgorithmHeadFitting : public ZaskAlgorithm {
public:
    explicit AlgorithmHeadFitting(ZaskApplication* application);

protected:
    ~AlgorithmHeadFitting() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    vision::Head3dResult* m_result = nullptr;
};

}  // namespace Zask
