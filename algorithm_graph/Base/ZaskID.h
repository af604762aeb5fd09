#pragma once
// Identity of a node, an algorithm or a buffer container: the object's address.

#include <cstddef>
#include <cstdint>

namespace Zask {

struct ZaskID {
    static constexpr uint64_t INVALID_ZASK_ID = ~uint64_t(0);

    uint64_t value = INVALID_ZASK_ID;

    ZaskID() = default;
    constexpr explicit ZaskID(uint64_t v) : value(v) {}
    static ZaskID of(const void* object) { return ZaskID(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object))); }

    bool operator==(const ZaskID& other) const { return value == other.value; }
    bool operator!=(const ZaskID& other) const { return value != other.value; }

    struct Hash {
        size_t operator()(const ZaskID& id) const { return static_cast<size_t>(id.value); }
    };
    struct Equal {
        bool operator()(const ZaskID& a, const ZaskID& b) const { return a.value == b.value; }
    };
};

}  // namespace Zask
