#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"

#include <cstring>
#include <utility>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

DynamicBitsetBase::DynamicBitsetBase(int bitCount) {
    if (bitCount <= 0) return;
    m_bitCount = bitCount;
    m_blockCount = (bitCount + 31) / 32;
    m_blocks = new uint32_t[size_t(m_blockCount)]();
}

DynamicBitsetBase::DynamicBitsetBase(const DynamicBitsetBase& other)
    : m_bitCount(other.m_bitCount), m_blockCount(other.m_blockCount) {
    if (m_blockCount > 0) {
        m_blocks = new uint32_t[size_t(m_blockCount)];
        std::memcpy(m_blocks, other.m_blocks, sizeof(uint32_t) * size_t(m_blockCount));
    }
}

DynamicBitsetBase& DynamicBitsetBase::operator=(const DynamicBitsetBase& other) {
    if (this != &other) {
        DynamicBitsetBase copy(other);
        swap(copy);
    }
    return *this;
}

DynamicBitsetBase::~DynamicBitsetBase() { delete[] m_blocks; }

void DynamicBitsetBase::swap(DynamicBitsetBase& other) {
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_bitCount, other.m_bitCount);
    std::swap(m_blockCount, other.m_blockCount);
}

DynamicBitset::DynamicBitset(int bitCount, uint64_t value) : DynamicBitsetBase(bitCount) {
    int n = bitCount < 64 ? bitCount : 64;
    for (int i = 0; i < n; ++i)
        if ((value >> i) & 1u) m_blocks[i / 32] |= 1u << (i % 32);
}

DynamicBitset::DynamicBitset(const std::string& text, int pos, int n) {
    int length = int(text.size());
    if (pos < 0 || pos > length) {
        LE_LOGE("Input pos is Larger than string length!");
        return;
    }
    int rlen = length - pos < n ? length - pos : n;
    if (rlen <= 0) return;
    DynamicBitsetBase sized(rlen);
    swap(sized);
    for (int k = 0; k < rlen; ++k) {
        char c = text[size_t(pos + rlen - 1 - k)];
        if (c == '1') {
            m_blocks[k / 32] |= 1u << (k % 32);
        } else if (c != '0') {
            LE_LOGE("Invald Char %c for Input!", c);
            return;
        }
    }
}

bool DynamicBitset::test(int i) const {
    if (i < 0 || i >= m_bitCount) return false;
    return (m_blocks[i / 32] >> (i % 32)) & 1u;
}

bool DynamicBitset::operator[](int i) const {
    if (i < 0 || i >= m_bitCount) {
        LE_LOGE("Input pos is Larger than current total bit num!");
        return false;
    }
    return test(i);
}

void DynamicBitset::set(int i, bool value) {
    if (i < 0 || i >= m_bitCount) {
        LE_LOGE("Input pos is Larger than current total bit num!  %d, %d", i, int(value));
        return;
    }
    if (value)
        m_blocks[i / 32] |= 1u << (i % 32);
    else
        m_blocks[i / 32] &= ~(1u << (i % 32));
}

void DynamicBitset::reset(int i) {
    if (i < 0 || i >= m_bitCount) {
        LE_LOGE("Input pos is Larger than current total bit num!");
        return;
    }
    m_blocks[i / 32] &= ~(1u << (i % 32));
}

uint32_t DynamicBitset::getBlock(int i) const {
    if (i < 0 || i >= m_blockCount) {
        LE_LOGE("Input blocknum is larger than current block num!");
        return 0;
    }
    return m_blocks[i];
}

void DynamicBitset::setBlock(int i, uint32_t word) {
    if (i < 0 || i >= m_blockCount) {
        LE_LOGE("Input blocknum is larger than current block num!");
        return;
    }
    m_blocks[i] = word;
}

void DynamicBitset::flip() {
    for (int i = 0; i < m_blockCount; ++i) m_blocks[i] = ~m_blocks[i];
    zeroUnusedBits();
}

DynamicBitset DynamicBitset::operator~() const {
    DynamicBitset copy(*this);
    copy.flip();
    return copy;
}

DynamicBitset& DynamicBitset::operator&=(const DynamicBitset& other) {
    if (other.m_bitCount != m_bitCount) {
        LE_LOGE("Input bitset size is not equal to target!");
        return *this;
    }
    for (int i = 0; i < m_blockCount; ++i) m_blocks[i] &= other.m_blocks[i];
    return *this;
}

DynamicBitset& DynamicBitset::operator|=(const DynamicBitset& other) {
    if (other.m_bitCount != m_bitCount) {
        LE_LOGE("Input bitset size is not equal to target!");
        return *this;
    }
    for (int i = 0; i < m_blockCount; ++i) m_blocks[i] |= other.m_blocks[i];
    zeroUnusedBits();
    return *this;
}

bool DynamicBitset::any() const {
    for (int i = 0; i < m_blockCount; ++i)
        if (m_blocks[i]) return true;
    return false;
}

void DynamicBitset::zeroUnusedBits() {
    int extra = m_bitCount % 32;
    if (m_blockCount > 0 && extra != 0) m_blocks[m_blockCount - 1] &= (1u << extra) - 1u;
}

bool DynamicBitset::operator==(const DynamicBitset& other) const {
    if (m_bitCount != other.m_bitCount) return false;
    return m_blockCount == 0 || std::memcmp(m_blocks, other.m_blocks, sizeof(uint32_t) * size_t(m_blockCount)) == 0;
}

}  // namespace LustrinEngine
