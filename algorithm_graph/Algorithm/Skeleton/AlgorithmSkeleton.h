#pragma once
// Graph node of the skeleton module (type 7, output result type 11): people
// tracked from frame to frame, or estimated on a still image in image mode,
// and on request the backbone feature and heat map for action recognition.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmSkeleton : public ZaskAlgorithm {
public:
    explicit AlgorithmSkeleton(ZaskApplication* application);

    bool extractsBackbone() const { return m_extractBackbone; }
    // Floats the module may write per run: every person it reports.
    size_t featureScratchSize() const { return m_featureScratch.size(); }
    size_t heatmapScratchSize() const { return m_heatmapScratch.size(); }

protected:
    ~AlgorithmSkeleton() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool m_forceDetect = false;
    bool m_imageMode = false;
    bool m_bodyInLastFrame = false;
    bool m_extractBackbone = false;
    std::vector<float> m_featureScratch;
    std::vector<float> m_heatmapScratch;
};

}  // namespace Zask
