#pragma once
// Face-GAN node (type 26): per face a generated image patch with the affine
// transform and box that place it back into the frame, for up to two faces.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmFaceGan : public ZaskAlgorithm {
public:
    explicit AlgorithmFaceGan(ZaskApplication* application);

protected:
    ~AlgorithmFaceGan() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    int32_t m_maxFaces = 0;
    int32_t m_detectConfig = 0;  // the one applied
};

}  // namespace Zask
