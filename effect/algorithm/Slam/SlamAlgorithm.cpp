#include "effect/algorithm/Slam/SlamAlgorithm.h"

#include "effect/algorithm/DetectorWrapperSupport.h"

namespace VQE {

SlamAlgorithm::SlamAlgorithm() {
    useBitAndSlots<vqe_AR_effect_data_st>(3, m_type, m_results);
    clean_plane(&m_lastPlane);
}

SlamAlgorithm::~SlamAlgorithm() { m_intrinsic.m_camImuTimestampDelta = 0.0; }

int SlamAlgorithm::init(ResourceFinder* finder) {
    m_finder = finder;
    return 0;
}

vqe_AR_effect_data_st* SlamAlgorithm::record(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(m_results.size())) return nullptr;
    return dynamic_cast<vqe_AR_effect_data_st*>(m_results[size_t(slot)].get());
}

int SlamAlgorithm::enableAlgorithm(VqeRequirement requirement) {
    const int code = AlgorithmBase::enableAlgorithm(requirement);
    if (m_enabled.algorithmReq.any()) resetState();
    return code;
}

void SlamAlgorithm::SetResult(VRC::CBundle& bundle) {
    auto* result = dynamic_cast<vqe_AR_effect_data_st*>(getResult(-1));
    if (!result) return;
    bundle.SetHandle("ar_pose_handle", result);
    bundle.SetHandle("ar_model_position", &m_modelScreenPosition);
    m_lastPlane = result->plane;
    m_lastPlaneType = result->planeType;
}

std::unique_ptr<algorithm_internal_result_st> SlamAlgorithm::copyResultBuffer() {
    algorithm_internal_result_st* result = getResult(-1);
    return std::unique_ptr<algorithm_internal_result_st>(result ? result->clone() : nullptr);
}

void SlamAlgorithm::resetState() {
    clean_plane(&m_lastPlane);
    m_lastPlaneType = VQE_PLANE_TYPE_NONE;
    m_planeDetected = false;
    for (auto& result : m_results) {
        if (result) result->clear();
    }
}

}  // namespace VQE
