#pragma once
// A map keyed by Name for the reflection lookups on every property access:
// open addressing on the stored hash, keys compared by entry (interning makes
// equal texts share one entry), entries kept in insertion order.  The first
// value inserted under a name stays.

#include <cstdint>
#include <utility>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Name.h"

namespace LustrinEngine {

template <class V>
class NameMap {
public:
    using Entry = std::pair<Name, V>;

    // False (and no change) when the name is already present.
    bool emplace(const Name& key, const V& value) {
        if (find(key)) return false;
        if ((m_entries.size() + 1) * 2 > m_slots.size()) grow();
        m_entries.emplace_back(key, value);
        place(int32_t(m_entries.size() - 1));
        return true;
    }
    V* find(const Name& key) {
        if (m_slots.empty()) return nullptr;
        const void* id = key.id();
        size_t mask = m_slots.size() - 1;
        for (size_t i = key.getHash() & mask;; i = (i + 1) & mask) {
            int32_t e = m_slots[i];
            if (e < 0) return nullptr;
            if (m_entries[size_t(e)].first.id() == id) return &m_entries[size_t(e)].second;
        }
    }
    const V* find(const Name& key) const { return const_cast<NameMap*>(this)->find(key); }
    const std::vector<Entry>& entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() {
        m_entries.clear();
        m_slots.clear();
    }

private:
    void place(int32_t index) {
        size_t mask = m_slots.size() - 1;
        size_t i = m_entries[size_t(index)].first.getHash() & mask;
        while (m_slots[i] >= 0) i = (i + 1) & mask;
        m_slots[i] = index;
    }
    void grow() {
        size_t capacity = m_slots.empty() ? 8 : m_slots.size() * 2;
        m_slots.assign(capacity, -1);
        for (size_t e = 0; e < m_entries.size(); ++e) place(int32_t(e));
    }

    std::vector<Entry> m_entries;
    std::vector<int32_t> m_slots;
};

}  // namespace LustrinEngine
