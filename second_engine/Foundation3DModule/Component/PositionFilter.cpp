#include "second_engine/Foundation3DModule/Component/PositionFilter.h"

#include <limits>

namespace QuorEngine {

namespace {
constexpr float kLargest = std::numeric_limits<float>::max();
}  // namespace

VRC::Vec3 PositionFilter::rejection() {
    return VRC::Vec3(kLargest, kLargest, kLargest);
}

bool PositionFilter::isRejected(const VRC::Vec3& p) { return p.x == kLargest; }

VRC::Vec3 DistancePositionFilter::filtered(const VRC::Vec3& p) {
    if (!isRejected(m_last) && (p - m_last).squaredLength() < m_minimumSquaredDistance) return rejection();
    m_last = p;
    return p;
}

void DistancePositionFilter::reset() { m_last = rejection(); }

AveragePositionFilter::AveragePositionFilter(size_t window) : m_window(window == 0 ? 1 : window) {
    m_samples.reserve(m_window);
}

VRC::Vec3 AveragePositionFilter::filtered(const VRC::Vec3& p) {
    if (m_samples.size() < m_window)
        m_samples.push_back(p);
    else
        m_samples[m_write] = p;
    m_write = (m_write + 1) % m_window;
    VRC::Vec3 sum(0, 0, 0);
    for (const VRC::Vec3& s : m_samples) sum += s;
    return sum * (1.0f / static_cast<float>(m_samples.size()));
}

void AveragePositionFilter::reset() {
    m_samples.clear();
    m_write = 0;
}

VRC::Vec3 PositionFilterGroup::filtered(const VRC::Vec3& p) {
    VRC::Vec3 result = p;
    for (auto& filter : m_filters) {
        result = filter->filtered(p);
        if (isRejected(result)) return rejection();
    }
    return result;
}

void PositionFilterGroup::reset() {
    for (auto& filter : m_filters) filter->reset();
}

}  // namespace QuorEngine
