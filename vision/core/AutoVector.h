#pragma once
// A sequence with room for N values inside the object; longer sequences move
// to the heap.  Copies are deep.  For trivially copyable value types (points
// as float pairs, indices).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace vorpa {

template <class T, size_t N>
class AutoVector {
    static_assert(std::is_trivially_copyable<T>::value, "AutoVector holds plain values");

public:
    AutoVector() = default;
    explicit AutoVector(size_t n) { resize(n); }
    AutoVector(std::initializer_list<T> values) {
        reserve(values.size());
        for (const T& v : values) m_data[m_size++] = v;
    }
    AutoVector(const AutoVector& other) { assign(other.m_data, other.m_size); }
    AutoVector& operator=(const AutoVector& other) {
        if (this != &other) assign(other.m_data, other.m_size);
        return *this;
    }
    ~AutoVector() { release(); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    bool onHeap() const { return m_data != m_inline; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    // Keeps the values that fit; new ones are zero.
    void resize(size_t n) {
        reserve(n);
        if (n > m_size) std::memset(static_cast<void*>(m_data + m_size), 0, (n - m_size) * sizeof(T));
        m_size = n;
    }
    void clear() { m_size = 0; }
    // Full storage grows by half again (at least by one).
    void push_back(const T& v) {
        if (m_size == m_capacity) {
            const T copy = v;  // v may live in the storage being moved
            reserve(m_capacity + std::max<size_t>(m_capacity / 2, 1));
            m_data[m_size++] = copy;
            return;
        }
        m_data[m_size++] = v;
    }
    void reserve(size_t n) {
        if (n <= m_capacity) return;
        T* grown = new T[n];
        if (m_size) std::memcpy(static_cast<void*>(grown), m_data, m_size * sizeof(T));
        release();
        m_data = grown;
        m_capacity = n;
    }

private:
    void assign(const T* values, size_t n) {
        m_size = 0;
        reserve(n);
        if (n) std::memcpy(static_cast<void*>(m_data), values, n * sizeof(T));
        m_size = n;
    }
    void release() {
        if (m_data != m_inline) delete[] m_data;
        m_data = m_inline;
        m_capacity = N;
    }

    T m_inline[N];
    T* m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = N;
};

// The landmark sequences of the alignment helpers: 132 points as x, y pairs.
using LandmarkVector = AutoVector<float, 264>;

}  // namespace vorpa
