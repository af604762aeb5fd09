#include "vision/modules/face/src/IndianHeadRollDetectHandler.h"

#include <algorithm>

namespace vorpa {
namespace face {

void IndianHeadRollDetectHandler::MoveDetect(float roll, bool& moving, int mode) {
    moving = false;
    if (static_cast<float>(mode) != m_last_mode) {
        m_filled = 0;
        m_values.clear();
    }
    m_values.push_back(roll);
    if (m_filled < m_window - 1) {
        ++m_filled;
        return;
    }
    if (m_values.size() >= 3 && m_values[0] < m_values[1] && m_values[1] < m_values[2]) {
        const auto peak = std::max_element(m_values.begin(), m_values.end());
        const float m = *peak;
        const float before = peak == m_values.begin() ? m : *std::min_element(m_values.begin(), peak);
        const float after = *std::min_element(peak, m_values.end());
        moving = (m - before > 5.0f) && (m - after > 5.0f);
    }
    m_values.pop_front();
    m_last_mode = static_cast<float>(mode);
}

}  // namespace face
}  // namespace vorpa
