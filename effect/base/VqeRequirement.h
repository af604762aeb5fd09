#pragma once
// The detection work an effect asks for: a reduced frame copy, one bit per
// detection algorithm and one bit per algorithm option.  Requirements of all
// active features are united (OR of the bit sets, larger of each blit size)
// and handed to the algorithm side.

#include <bitset>
#include <cstdint>

struct VqeRequirement {
    int32_t blitWidth = 0;
    int32_t blitHeight = 0;
    std::bitset<128> algorithmReq;
    uint64_t algorithmParam = 0;

    bool hasAlgorithm(int bit) const { return bit >= 0 && bit < 128 && algorithmReq.test(bit); }
    void setAlgorithm(int bit) {
        if (bit >= 0 && bit < 128) algorithmReq.set(bit);
    }
    bool hasParam(int bit) const { return bit >= 0 && bit < 64 && ((algorithmParam >> bit) & 1u); }
    void setParam(int bit) {
        if (bit >= 0 && bit < 64) algorithmParam |= (uint64_t{1} << bit);
    }
    // Every bit of the mask is requested.
    bool contains(const std::bitset<128>& mask) const { return (algorithmReq & mask) == mask; }
    // The same test with another requirement's bits (sizes and parameter words are not compared).
    bool contains(const VqeRequirement& other) const { return contains(other.algorithmReq); }
    void enableRequiremnetBit(int bit) { setAlgorithm(bit); }

    bool empty() const {
        return blitWidth == 0 && blitHeight == 0 && algorithmReq.none() && algorithmParam == 0;
    }

    VqeRequirement& operator|=(const VqeRequirement& other) {
        algorithmReq |= other.algorithmReq;
        algorithmParam |= other.algorithmParam;
        if (other.blitWidth > blitWidth) blitWidth = other.blitWidth;
        if (other.blitHeight > blitHeight) blitHeight = other.blitHeight;
        return *this;
    }
    friend VqeRequirement operator|(VqeRequirement a, const VqeRequirement& b) { return a |= b; }
    friend bool operator==(const VqeRequirement& a, const VqeRequirement& b) {
        return a.blitWidth == b.blitWidth && a.blitHeight == b.blitHeight &&
               a.algorithmReq == b.algorithmReq && a.algorithmParam == b.algorithmParam;
    }
    friend bool operator!=(const VqeRequirement& a, const VqeRequirement& b) { return !(a == b); }
};
