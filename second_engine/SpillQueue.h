#pragma once
// A fixed ring with an overflow store behind it, for queues that must neither
// lose nor reorder what is queued.  Below the ring's capacity nothing is
// allocated; past it elements spill into the store, and while the store holds
// anything every new element goes there too, so the order stays the order of
// queuing.  References to queued elements stay valid while more are queued.
// Frame thread only.

#include <cstddef>
#include <deque>

#include "render_core/core/LoopQueue.h"

namespace QuorEngine {

template <class T, size_t N>
class SpillQueue {
public:
    void push(const T& value) {
        if (m_overflow.empty() && m_ring.push_back(value)) return;
        m_overflow.push_back(value);
    }
    bool empty() const { return m_ring.empty() && m_overflow.empty(); }
    size_t size() const { return m_ring.size() + m_overflow.size(); }
    // The oldest element; the queue must not be empty.
    T& front() { return m_ring.empty() ? m_overflow.front() : m_ring.front(); }
    void pop() {
        if (!m_ring.empty())
            m_ring.pop_front();
        else if (!m_overflow.empty())
            m_overflow.pop_front();
    }
    VRC::LoopQueue<T, N>& ring() { return m_ring; }
    bool spilled() const { return !m_overflow.empty(); }

private:
    VRC::LoopQueue<T, N> m_ring;
    std::deque<T> m_overflow;
};

}  // namespace QuorEngine
