#include "vision/modules/faceattr/src/AttrSmoothers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace vorpa {
namespace attr {

namespace {
int64_t (*g_clock)() = nullptr;
}

int64_t NowMicros() {
    if (g_clock) return g_clock();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetClockForTesting(int64_t (*clock)()) { g_clock = clock; }

float AttrMeta::poseMagnitude() const { return std::fabs(pitch) + std::fabs(yaw) + std::fabs(roll); }

AttrStack::AttrStack() : AttrStack(10) {}

AttrStack::AttrStack(int capacity) : m_capacity(capacity), m_lastUse(NowMicros()) {
    m_samples.reserve(capacity > 0 ? capacity : 0);
}

void AttrStack::Update(float value, float pitch, float yaw, float roll, int /*trackingCount*/) {
    m_lastUse = NowMicros();
    const AttrMeta sample{value, pitch, yaw, roll};
    if (static_cast<int>(m_samples.size()) < m_capacity) {
        m_samples.push_back(sample);
        Sort();
    } else if (!m_samples.empty() && !(m_samples.back() < sample)) {
        // Keep the most frontal samples, not the most recent ones.
        m_samples.back() = sample;
        Sort();
    }
}

void AttrStack::Sort() { std::sort(m_samples.begin(), m_samples.end()); }

float AttrStack::GetWeightAvg() {
    m_lastUse = NowMicros();
    float num = 0.f;
    float den = 0.f;
    for (const AttrMeta& s : m_samples) {
        const float w = 1.f / std::max(s.poseMagnitude(), 1.f);
        num += w * s.value;
        den += w;
    }
    return den > 0.f ? num / den : 0.f;
}

bool AttrStack::CheckStopCaculateByProb() const {
    if (m_samples.size() < 9) return false;
    float sum = 0.f;
    for (const AttrMeta& s : m_samples) sum += s.value;
    return sum / static_cast<float>(m_samples.size()) > 0.99f;
}

bool AttrStack::CheckStopCaculateByPose() const {
    if (m_samples.size() < 9) return false;
    float sum = 0.f;
    for (const AttrMeta& s : m_samples) sum += s.poseMagnitude();
    return sum / static_cast<float>(m_samples.size()) < 30.f;
}

void Smooth::update(float value, float, float, float, int) {
    m_lastUse = NowMicros();
    if (static_cast<int>(m_values.size()) >= m_window) m_values.pop_front();
    m_values.push_back(value);
}

std::pair<float, float> Smooth::GetAvg() {
    m_lastUse = NowMicros();
    if (m_values.empty()) return {0.f, 0.f};
    float sum = 0.f;
    for (float v : m_values) sum += v;
    const float count = static_cast<float>(m_values.size());
    return {sum / count, count};
}

int Smooth::GetMostCommon() {
    m_lastUse = NowMicros();
    std::map<int, int> counts;
    for (float v : m_values) ++counts[static_cast<int>(v)];
    int best = 0;
    int bestCount = 0;
    // Ascending walk with a strict test: the smallest of equally frequent values wins.
    for (const auto& c : counts) {
        if (c.second > bestCount) {
            best = c.first;
            bestCount = c.second;
        }
    }
    return best;
}

}  // namespace attr
}  // namespace vorpa
