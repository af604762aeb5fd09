#pragma once
// Laugh-GAN node (type 40): a generated laughing image of the first face,
// with the affine transform that places it back into the frame.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct LaughGanResult;
}

namespace Zask {

class AlgorithmLaughGan : public ZaskAlgorithm {
public:
    explicit AlgorithmLaughGan(ZaskApplication* application);

protected:
    ~AlgorithmLaughGan() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    vision::LaughGanResult* m_result = nullptr;  // module memory, ours to free
};

}  // namespace Zask
