#pragma once
// Sky segmentation node (type 64): the sky mask of the frame, from the vision
// library's sky module or, when asked, the algorithm-module library's.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "vision/api/SkySegApi.h"

namespace Zask {

class AlgorithmSkySeg : public ZaskAlgorithm {
public:
    explicit AlgorithmSkySeg(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmSkySeg() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doPreConfig(const ZaskAlgorithmConfig& config) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool m_useSkyAr = false;
    std::vector<uint8_t> m_mask;  // the module's output, 518400 bytes
    vision::SkyArParams m_skyArParams{};
};

}  // namespace Zask
