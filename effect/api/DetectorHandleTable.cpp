#include "effect/api/DetectorHandleTable.h"

#include <limits>
#include <utility>

namespace VQE::api {

DetectorHandleTable& DetectorHandleTable::instance() {
    static DetectorHandleTable table;
    return table;
}

int DetectorHandleTable::addHandle(const std::string& kind, ModuleHandle handle) {
    if (!handle) return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    Kind& entry = m_kinds[kind];
    if (entry.next == std::numeric_limits<int>::max()) return -1;
    const int number = entry.next++;
    entry.handles.emplace(number, std::move(handle));
    return number;
}

DetectorHandleTable::ModuleHandle DetectorHandleTable::getHandle(const std::string& kind, int64_t number) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_kinds.find(kind);
    if (found == m_kinds.end() || number <= 0 || number > std::numeric_limits<int>::max()) return nullptr;
    const auto handle = found->second.handles.find(static_cast<int>(number));
    return handle == found->second.handles.end() ? nullptr : handle->second;
}

int DetectorHandleTable::removeHandle(const std::string& kind, int64_t number) {
    ModuleHandle removed;  // released outside the lock: a module's release may take its time
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_kinds.find(kind);
        if (found == m_kinds.end() || number <= 0 || number > std::numeric_limits<int>::max()) return -1;
        const auto handle = found->second.handles.find(static_cast<int>(number));
        if (handle == found->second.handles.end()) return -1;
        removed = std::move(handle->second);
        found->second.handles.erase(handle);
    }
    return 0;
}

}  // namespace VQE::api
