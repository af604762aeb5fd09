#pragma once
// Teeth keypoint node (type 74): eight teeth points per face of the face
// node, kept only for faces whose mouth is open and whose teeth show.

#include <cstdint>
#include <string>

#include "algorithm_graph/Algorithm/Teeth/TeethGeometry.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmTeeth : public ZaskAlgorithm {
public:
    explicit AlgorithmTeeth(ZaskApplication* application);

    const MouthTeethInfo& mouthHistory() const { return m_history; }

protected:
    ~AlgorithmTeeth() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool m_useMouthFilter = true;
    bool m_useTeethFilter = true;
    float m_mouthThreshold = 0.2f;
    float m_teethParam = 2.0f;
    MouthTeethInfo m_history;
    std::string m_modelPath = "teethmodel/zv_teeth_v2.0.model";
};

}  // namespace Zask
