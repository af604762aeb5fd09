#include "effect/sensor/DeviceSensorDataQueue.h"

#include <cmath>
#include <iterator>

namespace VQE {

CompareResult compareSensorTime(double key, const DeviceSensorDataQueue::DataInfo& entry) {
    if (key > entry.time) return kKeyLater;
    if (key == entry.time) return kKeyEqual;
    return kKeyEarlier;
}

const DeviceSensorDataQueue::DataInfo* acessList(const DeviceSensorDataQueue::DataList& list, size_t index) {
    if (index >= list.size()) return nullptr;
    return &*std::next(list.begin(), static_cast<std::ptrdiff_t>(index));
}

size_t binarySearchInsertPosition(const DeviceSensorDataQueue::DataList& list, double key, bool* nonEmpty,
                                  const std::function<CompareResult(double, const DeviceSensorDataQueue::DataInfo&)>& compare) {
    if (nonEmpty) *nonEmpty = !list.empty();
    if (list.empty()) return 0;
    // Signed bounds: hi falls to -1 when the key is later than the newest entry.
    long lo = 0;
    long hi = static_cast<long>(list.size()) - 1;
    while (lo <= hi) {
        const long mid = (lo + hi) / 2;
        switch (compare(key, *acessList(list, static_cast<size_t>(mid)))) {
            case kKeyEarlier: lo = mid + 1; break;
            case kKeyLater: hi = mid - 1; break;
            case kKeyEqual: return static_cast<size_t>(mid);
        }
    }
    return static_cast<size_t>(lo);
}

void DeviceSensorDataQueue::insert(std::shared_ptr<SensorData> sample, double time) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t position = binarySearchInsertPosition(m_list, time, nullptr, compareSensorTime);
    m_list.insert(std::next(m_list.begin(), static_cast<std::ptrdiff_t>(position)), DataInfo{std::move(sample), time});
    if (m_list.size() > kCapacity) m_list.pop_back();
}

std::shared_ptr<const SensorData> DeviceSensorDataQueue::nearest(double time) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool nonEmpty = false;
    const size_t p = binarySearchInsertPosition(m_list, time, &nonEmpty, compareSensorTime);
    if (!nonEmpty) return nullptr;
    if (p == 0) return m_list.front().data;
    if (p == m_list.size()) return m_list.back().data;
    const DataInfo* at = acessList(m_list, p);
    const DataInfo* newer = acessList(m_list, p - 1);
    return std::fabs(newer->time - time) < std::fabs(at->time - time) ? newer->data : at->data;
}

void DeviceSensorDataQueue::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_list.clear();
}

size_t DeviceSensorDataQueue::size() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_list.size();
}

}  // namespace VQE
