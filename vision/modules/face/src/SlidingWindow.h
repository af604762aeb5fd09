#pragma once
// A queue of the last few values of a per-frame signal with its room taken
// once at construction: pushing and popping never touch the heap.  Pushing
// onto a full window drops its oldest value.

#include <cstddef>
#include <vector>

namespace vorpa {
namespace face {

template <class T>
class SlidingWindow {
public:
    explicit SlidingWindow(size_t capacity) : m_values(capacity > 0 ? capacity : 1) {}

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() { m_first = m_size = 0; }
    // i = 0 is the oldest value.
    T operator[](size_t i) const { return m_values[(m_first + i) % m_values.size()]; }

    void push_back(const T& v) {
        if (m_size == m_values.size()) pop_front();
        m_values[(m_first + m_size) % m_values.size()] = v;
        ++m_size;
    }
    void pop_front() {
        if (m_size == 0) return;
        m_first = (m_first + 1) % m_values.size();
        --m_size;
    }

private:
    std::vector<T> m_values;
    size_t m_first = 0;
    size_t m_size = 0;
};

}  // namespace face
}  // namespace vorpa
