#pragma once
// HDR-net node (type 85): runs the enhancement network on the small CPU copy
// of the frame and publishes its bilateral grid with the model's fixed colour
// parameters, so that a shader can apply the enhancement at full size.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct HdrnetModelParam;
}

namespace Zask {

class AlgorithmHdrNet : public ZaskAlgorithm {
public:
    explicit AlgorithmHdrNet(ZaskApplication* application);

protected:
    ~AlgorithmHdrNet() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    uint32_t loadModel();
    // 1 sent, 16 nothing to send, 256 failed (the module is released).
    uint32_t sendInterval();
    void forgetKeyChanges();

    const vision::HdrnetModelParam* m_modelParam = nullptr;
    const float* m_grid = nullptr;
};

}  // namespace Zask
