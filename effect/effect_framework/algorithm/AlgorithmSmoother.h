#pragma once
// Exponential smoothing of a fixed number of floats: y = (1 - a) x + a y_prev.
// The first call after creation or reset() returns its input and primes the
// history.

#include <vector>

namespace VQE {

class AlgorithmSmoother {
public:
    void init(int count, float factor);
    // `input` must hold at least getSmoothCnt() values (std::out_of_range otherwise).
    const std::vector<float>& smooth(const std::vector<float>& input);
    void reset() { m_resetPending = true; }
    int getSmoothCnt() const { return m_count; }

private:
    int m_count = 0;
    bool m_resetPending = true;
    std::vector<float> m_previous;
    std::vector<float> m_output;
    float m_factor = 0.0f;
};

}  // namespace VQE
