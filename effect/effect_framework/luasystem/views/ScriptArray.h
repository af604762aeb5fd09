#pragma once
// A bounded run of numbers a script may index: the only way scripts reach
// arrays of result data.  The array keeps the storage it reads alive (a view's
// shared data or its own copy), knows its length, and answers nothing outside
// it, so a script can neither read nor write memory it does not hold.

#include <cstdint>
#include <memory>
#include <vector>

template <typename T>
class ScriptArray {
public:
    ScriptArray() = default;
    // Shares `data` (count elements) with whatever `keeper` keeps alive.
    ScriptArray(std::shared_ptr<void> keeper, T* data, int count)
        : m_keeper(std::move(keeper)), m_data(data), m_count(data && count > 0 ? count : 0) {}
    // An array of its own holding a copy of count elements (none for null data).
    static ScriptArray copyOf(const T* data, int count) {
        auto store = std::make_shared<std::vector<T>>();
        if (data && count > 0) store->assign(data, data + count);
        T* begin = store->empty() ? nullptr : store->data();
        return ScriptArray(store, begin, static_cast<int>(store->size()));
    }

    int size() const { return m_count; }
    bool get(int i, T& out) const {
        if (i < 0 || i >= m_count) return false;
        out = m_data[i];
        return true;
    }
    bool set(int i, T value) {
        if (i < 0 || i >= m_count) return false;
        m_data[i] = value;
        return true;
    }

private:
    std::shared_ptr<void> m_keeper;
    T* m_data = nullptr;
    int m_count = 0;
};

using ScriptFloatArray = ScriptArray<float>;
using ScriptUShortArray = ScriptArray<uint16_t>;
using ScriptUCharArray = ScriptArray<uint8_t>;
using ScriptIntArray = ScriptArray<int32_t>;
