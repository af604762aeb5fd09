#pragma once
// Resizable set of bits in 32-bit blocks (bit i in block i / 32, least
// significant first), used for render-layer and culling masks.  A value type:
// copies are deep.  Bits above the bit count in the last block stay clear.

#include <cstdint>
#include <string>

namespace LustrinEngine {

class DynamicBitsetBase {
public:
    DynamicBitsetBase() = default;
    explicit DynamicBitsetBase(int bitCount);
    DynamicBitsetBase(const DynamicBitsetBase& other);
    DynamicBitsetBase& operator=(const DynamicBitsetBase& other);
    ~DynamicBitsetBase();

    int size() const { return m_bitCount; }
    int blockCount() const { return m_blockCount; }
    const uint32_t* blocks() const { return m_blocks; }

protected:
    void swap(DynamicBitsetBase& other);

    uint32_t* m_blocks = nullptr;
    int m_bitCount = 0;
    int m_blockCount = 0;
};

class DynamicBitset : public DynamicBitsetBase {
public:
    DynamicBitset() = default;
    explicit DynamicBitset(int bitCount) : DynamicBitsetBase(bitCount) {}
    DynamicBitset(int bitCount, uint64_t value);
    // Characters '0'/'1' from pos, at most n of them; the last one read is bit 0.
    DynamicBitset(const std::string& text, int pos, int n);
    DynamicBitset(const DynamicBitset& other) = default;
    DynamicBitset& operator=(const DynamicBitset& other) = default;

    bool test(int i) const;
    bool operator[](int i) const;
    void set(int i, bool value = true);
    void reset(int i);
    uint32_t getBlock(int i) const;
    void setBlock(int i, uint32_t word);
    void flip();
    DynamicBitset operator~() const;
    DynamicBitset& operator&=(const DynamicBitset& other);
    DynamicBitset& operator|=(const DynamicBitset& other);
    bool any() const;
    bool none() const { return !any(); }
    void zeroUnusedBits();
    bool operator==(const DynamicBitset& other) const;
    bool operator!=(const DynamicBitset& other) const { return !(*this == other); }
};

}  // namespace LustrinEngine
