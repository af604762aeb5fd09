#pragma once
// Smoothing of a scalar stream: the mean of the last N values (a ring of N).

#include <cstddef>
#include <vector>

namespace VQE {

class PositionFilter {
public:
    virtual ~PositionFilter() = default;
    virtual float filtered(float value) = 0;
};

class AveragePositionFilter : public PositionFilter {
public:
    explicit AveragePositionFilter(size_t window) : m_window(window == 0 ? 1 : window) {}

    float filtered(float value) override {
        if (m_values.size() < m_window)
            m_values.push_back(value);
        else
            m_values[m_next] = value;
        m_next = (m_next + 1) % m_window;
        float sum = 0.0f;
        for (float v : m_values) sum += v;
        return sum / static_cast<float>(m_values.size());
    }

private:
    size_t m_window;
    size_t m_next = 0;
    std::vector<float> m_values;
};

}  // namespace VQE
