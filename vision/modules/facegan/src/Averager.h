#pragma once
// Mean of the newest values of a stream (at most nine).

#include <deque>

namespace vorpa {
namespace facegan {

class Averager {
public:
    static constexpr size_t kCapacity = 9;

    void Update(float v) {
        m_values.push_back(v);
        if (m_values.size() > kCapacity) m_values.pop_front();
    }
    // The mean of the held values and their count; 0 and 0 when empty.
    void Value(float& mean, int& count) const {
        count = static_cast<int>(m_values.size());
        float sum = 0.0f;
        for (float v : m_values) sum += v;
        mean = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    }
    void Clear() { m_values.clear(); }
    const std::deque<float>& values() const { return m_values; }

private:
    std::deque<float> m_values;
};

}  // namespace facegan
}  // namespace vorpa
