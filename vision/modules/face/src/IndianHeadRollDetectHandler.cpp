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
    const size_t n = m_values.size();
    if (n >= 3 && m_values[0] < m_values[1] && m_values[1] < m_values[2]) {
        // The first largest value, the smallest before it (itself when it
        // opens the window) and the smallest from it on.
        size_t peak = 0;
        for (size_t i = 1; i < n; ++i)
            if (m_values[i] > m_values[peak]) peak = i;
        const float m = m_values[peak];
        float before = m, after = m;
        if (peak > 0) {
            before = m_values[0];
            for (size_t i = 1; i < peak; ++i) before = std::min(before, m_values[i]);
        }
        for (size_t i = peak; i < n; ++i) after = std::min(after, m_values[i]);
        moving = (m - before > 5.0f) && (m - after > 5.0f);
    }
    m_values.pop_front();
    m_last_mode = static_cast<float>(mode);
}

}  // namespace face
}  // namespace vorpa
