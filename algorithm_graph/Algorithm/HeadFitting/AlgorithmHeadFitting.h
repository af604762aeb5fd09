#pragma once
// Graph node of the 3D head-fitting module (type 62, output result type 51),
// fed by the face node and the new-landmark node.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

#include <vector>

namespace vision {
struct Head3dRet;
struct FaceOutlineEntry;
}

namespace Zask {

class AlgorithmHeadFitting : public ZaskAlgorithm {
public:
    explicit AlgorithmHeadFitting(ZaskApplication* application);

protected:
    ~AlgorithmHeadFitting() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    vision::Head3dRet* m_result = nullptr;
    // The outline records passed to the module, refilled every frame.
    std::vector<vision::FaceOutlineEntry> m_outlines;
};

}  // namespace Zask
