#pragma once
// A counted array that only grows.  resize(n) above the capacity allocates
// exactly n elements, copies the old ones and value-initialises the rest;
// resize to the same or a smaller size changes nothing, so a per-frame
// resize to a constant size never allocates.  Single-threaded.

#include <cstddef>
#include <memory>

#include "render_core/core/Referenced.h"

namespace VRC {

template <class T>
class Array : public Referenced {
public:
    Array() = default;
    explicit Array(size_t n) { resize(n); }
    Array(const Array& other) : Referenced(other) {
        resize(other.m_count);
        for (size_t i = 0; i < other.m_count; ++i) m_data[i] = other.m_data[i];
    }
    Array& operator=(const Array& other) {
        if (this == &other) return *this;
        resize(other.m_count);
        for (size_t i = 0; i < other.m_count; ++i) m_data[i] = other.m_data[i];
        return *this;
    }

    void resize(size_t n) {
        if (n <= m_capacity) return;
        std::unique_ptr<T[]> grown(new T[n]());
        for (size_t i = 0; i < m_count; ++i) grown[i] = m_data[i];
        m_data = std::move(grown);
        m_capacity = n;
        m_count = n;
    }

    size_t size() const { return m_count; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_count == 0; }
    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T* begin() { return m_data.get(); }
    T* end() { return m_data.get() + m_count; }
    const T* begin() const { return m_data.get(); }
    const T* end() const { return m_data.get() + m_count; }

private:
    std::unique_ptr<T[]> m_data;
    size_t m_capacity = 0;
    size_t m_count = 0;
};

}  // namespace VRC
