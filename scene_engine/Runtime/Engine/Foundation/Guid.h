#pragma once
// Optional global identity of an engine object: two 64-bit words, all zero
// meaning "none".

#include <cstddef>
#include <cstdint>

namespace LustrinEngine {

struct Guid {
    uint64_t data[2] = {0, 0};

    constexpr Guid() = default;
    constexpr Guid(uint64_t first, uint64_t second) : data{first, second} {}
    bool isZero() const { return data[0] == 0 && data[1] == 0; }
    bool operator==(const Guid& o) const { return data[0] == o.data[0] && data[1] == o.data[1]; }
    bool operator!=(const Guid& o) const { return !(*this == o); }
};

// A Guid hashes to the exclusive or of its words.
struct GuidHash {
    size_t operator()(const Guid& g) const { return size_t(g.data[0] ^ g.data[1]); }
};

}  // namespace LustrinEngine
