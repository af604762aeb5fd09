#pragma once
// A fixed ring of N slots with a head and a tail index, both advancing modulo
// N.  Equal indices mean empty, so the ring holds at most N - 1 pending
// elements.  Every slot is constructed up front; pushing copies into a slot and
// never allocates.  One thread at a time.
//
// quickSort orders the pending range in place with a Hoare-style partition
// whose treatment of equal keys is fixed (the scene engines rely on that
// order).  It recurses into the smaller part and loops over the larger, so its
// stack depth stays logarithmic whatever the input.

#include <cstddef>
#include <memory>
#include <utility>

namespace VRC {

template <class T, size_t N>
class LoopQueue {
    static_assert(N >= 2, "a ring needs at least two slots");

public:
    static constexpr size_t CAPACITY = N - 1;

    LoopQueue() : m_slots(new T[N]()) {}
    LoopQueue(const LoopQueue&) = delete;
    LoopQueue& operator=(const LoopQueue&) = delete;

    bool empty() const { return m_head == m_tail; }
    bool full() const { return next(m_tail) == m_head; }
    size_t size() const { return (m_tail + N - m_head) % N; }
    size_t head() const { return m_head; }
    size_t tail() const { return m_tail; }

    // Copies into the tail slot.  A full ring refuses (false) and stays as it
    // was: writing on would make head equal tail and lose every pending element.
    bool push_back(const T& value) {
        if (full()) return false;
        m_slots[m_tail] = value;
        m_tail = next(m_tail);
        return true;
    }

    // The pending element at the head; the ring must not be empty.
    T& front() { return m_slots[m_head]; }
    const T& front() const { return m_slots[m_head]; }
    // Drops the head element (its slot keeps the value until overwritten).
    void pop_front() {
        if (!empty()) m_head = next(m_head);
    }
    void clear() { m_head = m_tail; }

    // Slot by ring index (0 .. N - 1), not by position from the head.
    T& slot(size_t index) { return m_slots[index % N]; }
    const T& slot(size_t index) const { return m_slots[index % N]; }

    // Sorts the pending elements ascending.  `lessOrEqual(a, b)` answers a <= b.
    template <class LessOrEqual>
    void quickSort(LessOrEqual lessOrEqual) {
        if (size() < 2) return;
        sortRange(m_head, prev(m_tail), lessOrEqual);
    }

    // Moves the ring so the next push lands at `index` (tests of wrapped rings).
    void resetAt(size_t index) { m_head = m_tail = index % N; }

private:
    static size_t next(size_t i) { return i + 1 == N ? 0 : i + 1; }
    static size_t prev(size_t i) { return i == 0 ? N - 1 : i - 1; }
    // Elements from a to b inclusive, walking forward around the ring.
    static size_t span(size_t a, size_t b) { return (b + N - a) % N + 1; }

    template <class LessOrEqual>
    void sortRange(size_t lo, size_t hi, LessOrEqual& lessOrEqual) {
        while (lo != hi) {
            const size_t p = partition(lo, hi, lessOrEqual);
            const size_t left = p == lo ? 0 : span(lo, prev(p));
            const size_t right = p == hi ? 0 : span(next(p), hi);
            // The parts are disjoint, so sorting them in either order gives the
            // same result; the smaller one takes the recursion.
            if (left <= right) {
                if (left > 0) sortRange(lo, prev(p), lessOrEqual);
                if (right == 0) return;
                lo = next(p);
            } else {
                if (right > 0) sortRange(next(p), hi, lessOrEqual);
                hi = prev(p);
            }
        }
    }

    template <class LessOrEqual>
    size_t partition(size_t lo, size_t hi, LessOrEqual& lessOrEqual) {
        const T pivot = m_slots[lo];
        while (lo != hi) {
            while (lo != hi && lessOrEqual(pivot, m_slots[hi])) hi = prev(hi);
            if (lo != hi) std::swap(m_slots[lo], m_slots[hi]);
            while (lo != hi && lessOrEqual(m_slots[lo], pivot)) lo = next(lo);
            if (lo != hi) std::swap(m_slots[lo], m_slots[hi]);
        }
        return hi;
    }

    std::unique_ptr<T[]> m_slots;
    size_t m_head = 0;
    size_t m_tail = 0;
};

}  // namespace VRC
