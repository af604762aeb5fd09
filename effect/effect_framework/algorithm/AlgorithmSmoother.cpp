#include "effect/effect_framework/algorithm/AlgorithmSmoother.h"

namespace VQE {

void AlgorithmSmoother::init(int count, float factor) {
    m_count = count < 0 ? 0 : count;
    m_factor = factor;
    m_previous.resize(m_count, 0.0f);
    m_output.resize(m_count, 0.0f);
}

const std::vector<float>& AlgorithmSmoother::smooth(const std::vector<float>& input) {
    float a = m_factor;
    if (m_resetPending) {
        a = 0.0f;
        m_resetPending = false;
    }
    for (int i = 0; i < m_count; ++i) {
        const float weighted = a * m_previous.at(i);
        const float y = static_cast<float>((1.0 - a) * static_cast<double>(input.at(i)) + weighted);
        m_output[i] = y;
        m_previous[i] = y;
    }
    return m_output;
}

}  // namespace VQE
