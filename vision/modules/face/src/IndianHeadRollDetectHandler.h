#pragma once
// The head-roll gesture: within one window of roll values, a rise from the
// window start by more than 5 degrees that falls back by more than 5.

#include "vision/modules/face/src/SlidingWindow.h"

namespace vorpa {
namespace face {

class IndianHeadRollDetectHandler {
public:
    explicit IndianHeadRollDetectHandler(int window = 20)
        : m_window(window), m_values(window > 1 ? static_cast<size_t>(window) : 1) {}

    void MoveDetect(float roll, bool& moving, int mode);

private:
    int m_window;
    SlidingWindow<float> m_values;  // at most `window` values
    int m_filled = 0;
    float m_last_mode = 0.0f;
};

}  // namespace face
}  // namespace vorpa
