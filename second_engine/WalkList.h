#pragma once
// The component list a system keeps, safe to change while it is walked.
//
// A callback inside a walk (a behaviour's onUpdate, an event handler) may add
// or remove components, its own included.  Removal during a walk empties the
// slot instead of moving entries, so no index is invalidated and a removed
// component is never called afterwards; an addition goes to the end, past the
// walk's bound, and waits for the next walk.  Empty slots are dropped once the
// outermost walk ends.  Not owning; frame thread only.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace QuorEngine {

template <class T>
class WalkList {
public:
    void add(T* item) { m_items.push_back(item); }

    // Removes the first occurrence; false when the item is not listed.
    bool remove(T* item) {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it == m_items.end() || !item) return false;
        if (m_walks > 0) {
            *it = nullptr;
            m_holes = true;
        } else {
            m_items.erase(it);
        }
        return true;
    }

    bool contains(const T* item) const {
        return item && std::find(m_items.begin(), m_items.end(), item) != m_items.end();
    }
    size_t size() const {
        return static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(),
                                                 [](const T* p) { return p != nullptr; }));
    }

    // Calls f(item) for every item listed when the walk starts and still listed.
    template <class F>
    void forEach(F&& f) {
        forEachUntil([&](T* item) {
            f(item);
            return false;
        });
    }

    // As forEach, stopping at the first call that returns true; returns whether one did.
    template <class F>
    bool forEachUntil(F&& f) {
        ++m_walks;
        bool stopped = false;
        const size_t end = m_items.size();
        for (size_t i = 0; i < end && !stopped; ++i) {
            T* item = m_items[i];
            if (item) stopped = f(item);
        }
        if (--m_walks == 0 && m_holes) {
            m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
            m_holes = false;
        }
        return stopped;
    }

private:
    std::vector<T*> m_items;
    int m_walks = 0;
    bool m_holes = false;
};

}  // namespace QuorEngine
