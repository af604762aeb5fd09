#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"

#include "render_core/core/CBundle.h"

namespace VQE {

AlgorithmFrameTask::~AlgorithmFrameTask() {
    reset();
    m_gray = nullptr;
}

bool AlgorithmFrameTask::setParam(int32_t id, const VqeRequirement& requirement, uint32_t displayWidth,
                                  uint32_t displayHeight, int32_t resultSlot) {
    m_id = id;
    m_requirement = requirement;
    m_displayWidth = displayWidth;
    m_displayHeight = displayHeight;
    m_resultSlot = resultSlot;
    return true;
}

void AlgorithmFrameTask::setResult(const std::string& key, std::unique_ptr<algorithm_internal_result_st> result) {
    std::unique_ptr<algorithm_internal_result_st>& slot = m_results[key];
    slot = std::move(result);
    if (m_pipeline && m_bundle) m_bundle->SetHandle(key, slot.get());
    m_executed = true;
}

void AlgorithmFrameTask::reset() {
    m_id = -1;
    m_resultSlot = -1;
    m_requirement = VqeRequirement();
    m_pipeline = false;
    m_results.clear();
    m_image = nullptr;
    m_flipped = nullptr;
    m_preprocessed = nullptr;
    m_inputImage = nullptr;
}

}  // namespace VQE
