#pragma once
// What every profile's record of organ values shares: its named floats,
// in their declared order, read and written by position.  A record derives
// from OrganValueArray<Record, N> and declares exactly N floats, nothing
// else.

#include <type_traits>

namespace VQE {

template <class Record, int N>
struct OrganValueArray {
    static constexpr int kCount = N;

    float* data() { return reinterpret_cast<float*>(static_cast<Record*>(this)); }
    const float* data() const { return reinterpret_cast<const float*>(static_cast<const Record*>(this)); }
    void setAllToValue(float v) {
        for (int i = 0; i < N; ++i) data()[i] = v;
    }
};

// A record of organ values is a plain array of its floats, entries in
// their fixed order.
template <class Record>
constexpr bool isOrganValueArray() {
    return std::is_standard_layout<Record>::value && sizeof(Record) == Record::kCount * sizeof(float);
}

}  // namespace VQE
