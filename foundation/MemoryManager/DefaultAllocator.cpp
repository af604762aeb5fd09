#include "foundation/MemoryManager/DefaultAllocator.h"

#include <cstring>

#include "foundation/MemoryManager/LowLevelAllocator.h"
#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {

// Bytes charged to the overhead for each level of the live-address table
// (the size of the zeroed block each level is allocated as).
constexpr size_t kLevel1Bytes = 129 * 8;
constexpr size_t kLevel2Bytes = 129 * 8;
constexpr size_t kLevel3Bytes = 33 * 8;
constexpr size_t kLevel4Bytes = 17 * 8;

constexpr int DefaultMemoryAlignment = DefaultAllocator::kMinAlignment;

inline bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

struct AddressBits {
    uint32_t key, page1, page2, page3, page4, bitindex;
    explicit AddressBits(const void* p) {
        uint64_t a = reinterpret_cast<uintptr_t>(p);
        key = uint32_t(a >> 32);
        page1 = uint32_t(a >> 25) & 127;
        page2 = uint32_t(a >> 18) & 127;
        page3 = uint32_t(a >> 13) & 31;
        page4 = uint32_t(a >> 9) & 15;
        bitindex = uint32_t(a >> 4) & 31;
    }
};

inline uint32_t readU32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void writeU32(void* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Start of the low-level block that holds the caller's pointer p.
inline char* lowLevelStart(void* p) {
    char* c = static_cast<char*>(p);
    uint32_t header = readU32(c - 4);
    uint32_t gap = (header & 1u) ? readU32(c - 8) : 0;
    return c - 4 - gap;
}

}  // namespace

DefaultAllocator::DefaultAllocator(const char* name) : BaseAllocator(name) {
    static_assert(sizeof(Level1) <= kLevel1Bytes && sizeof(Level2) <= kLevel2Bytes &&
                      sizeof(Level3) <= kLevel3Bytes && sizeof(Level4) <= kLevel4Bytes,
                  "level tables must fit the blocks charged for them");
}

DefaultAllocator::~DefaultAllocator() {
    int live = getNumberOfAllocations();
    if (live != 0) LE_LOGE("Allocator %s destroyed with %d live blocks", getName(), live);
    // Leaked blocks stay with their owners; only the tracking tables go.
    for (auto& entry : m_pageAllocations) {
        Level1* l1 = entry.second;
        for (Level2* l2 : l1->entries) {
            if (!l2) continue;
            for (Level3* l3 : l2->entries) {
                if (!l3) continue;
                for (Level4* l4 : l3->entries) LowLevelAllocator::deallocate(l4);
                LowLevelAllocator::deallocate(l3);
            }
            LowLevelAllocator::deallocate(l2);
        }
        LowLevelAllocator::deallocate(l1);
    }
}

size_t DefaultAllocator::headerSize(const void* p) {
    return readU32(static_cast<const char*>(p) - 4) >> 1;
}

void* DefaultAllocator::allocate(size_t size, int align) {
    LE_ASSERT_RETURN(align >= DefaultMemoryAlignment && align <= 16 * 1024 && IsPowerOfTwo(align), nullptr);
    LE_ASSERT_RETURN(size <= kMaxAllocationSize, nullptr);

    char* low = static_cast<char*>(LowLevelAllocator::allocate(size + size_t(align) - 1 + 4));
    if (!low) return nullptr;
    // Low-level blocks are 16-byte aligned, so a + 4 never is and the gap is
    // at least 12: there is always room for the gap length before the header.
    uintptr_t a = reinterpret_cast<uintptr_t>(low);
    uint32_t gap = uint32_t((align - ((a + 4) & uintptr_t(align - 1))) & uintptr_t(align - 1));
    if (gap != 0 && gap < 4) {
        // Unreachable with a conforming heap; refuse rather than write before the block.
        LE_LOGE("Allocator %s: low-level block %p is not 16-byte aligned", getName(), static_cast<void*>(low));
        LowLevelAllocator::deallocate(low);
        return nullptr;
    }
    writeU32(low + gap, uint32_t(size * 2) | (gap ? 1u : 0u));
    if (gap) writeU32(low + gap - 4, gap);
    void* result = low + gap + 4;

    std::lock_guard<std::mutex> lock(m_lock);
    if (!registerBlock(result)) {
        LowLevelAllocator::deallocate(low);
        return nullptr;
    }
    return result;
}

void* DefaultAllocator::reallocate(void* p, size_t size, int align) {
    if (!p) return allocate(size, align);
    size_t oldSize;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        LE_ASSERT_RETURN(isRegistered(p), nullptr);
        oldSize = headerSize(p);
    }
    // A fresh block first: if anything fails the old one is still whole and registered.
    void* fresh = allocate(size, align);
    if (!fresh) return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    deallocate(p);
    return fresh;
}

void DefaultAllocator::deallocate(void* p) {
    if (!p) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        LE_ASSERT_RETURN(isRegistered(p));
        unregisterBlock(p);
    }
    LowLevelAllocator::deallocate(lowLevelStart(p));
}

bool DefaultAllocator::contains(const void* p) const {
    if (!p) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    return isRegistered(p);
}

size_t DefaultAllocator::getPtrSize(const void* p) const {
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    return isRegistered(p) ? headerSize(p) : 0;
}

bool DefaultAllocator::isRegistered(const void* p) const {
    // Only aligned addresses can be blocks; a pointer inside a block is not one.
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0) return false;
    AddressBits b(p);
    auto it = m_pageAllocations.find(b.key);
    if (it == m_pageAllocations.end()) return false;
    Level2* l2 = it->second->entries[b.page1];
    if (!l2) return false;
    Level3* l3 = l2->entries[b.page2];
    if (!l3) return false;
    Level4* l4 = l3->entries[b.page3];
    if (!l4) return false;
    return (l4->words[b.page4] & (1u << b.bitindex)) != 0;
}

bool DefaultAllocator::registerBlock(void* p) {
    AddressBits b(p);
    // Create missing levels first, so a failed table allocation changes nothing.
    Level1*& l1 = m_pageAllocations[b.key];
    bool newL1 = false, newL2 = false, newL3 = false;
    if (!l1) {
        l1 = static_cast<Level1*>(LowLevelAllocator::callocate(129, 8));
        if (!l1) {
            m_pageAllocations.erase(b.key);
            return false;
        }
        newL1 = true;
    }
    Level2* l2 = l1->entries[b.page1];
    if (!l2) {
        l2 = static_cast<Level2*>(LowLevelAllocator::callocate(129, 8));
        newL2 = l2 != nullptr;
        l1->entries[b.page1] = l2;
    }
    Level3* l3 = l2 ? l2->entries[b.page2] : nullptr;
    if (l2 && !l3) {
        l3 = static_cast<Level3*>(LowLevelAllocator::callocate(33, 8));
        newL3 = l3 != nullptr;
        l2->entries[b.page2] = l3;
    }
    Level4* l4 = l3 ? l3->entries[b.page3] : nullptr;
    if (l3 && !l4) {
        l4 = static_cast<Level4*>(LowLevelAllocator::callocate(17, 8));
        l3->entries[b.page3] = l4;
        if (l4) addOverhead(kLevel4Bytes);
    }
    if (!l4) {
        if (newL3) {
            l2->entries[b.page2] = nullptr;
            LowLevelAllocator::deallocate(l3);
        }
        if (newL2) {
            l1->entries[b.page1] = nullptr;
            LowLevelAllocator::deallocate(l2);
        }
        if (newL1) {
            LowLevelAllocator::deallocate(l1);
            m_pageAllocations.erase(b.key);
        }
        LE_LOGE("Allocator %s: no memory for the live-address table", getName());
        return false;
    }
    if (newL1) addOverhead(kLevel1Bytes);
    if (newL2) addOverhead(kLevel2Bytes);
    if (newL3) addOverhead(kLevel3Bytes);

    // A bit that is already set means the heap handed out a live address twice.
    LE_ASSERT_RETURN((l4->words[b.page4] & (1u << b.bitindex)) == 0, true);
    l4->words[b.page4] |= 1u << b.bitindex;
    ++l4->count;
    ++l3->count;
    ++l2->count;
    ++l1->count;
    registerAllocationData(headerSize(p), kBlockOverhead);
    return true;
}

void DefaultAllocator::unregisterBlock(void* p) {
    AddressBits b(p);
    unregisterAllocationData(headerSize(p), kBlockOverhead);
    Level1* l1 = m_pageAllocations.at(b.key);
    Level2* l2 = l1->entries[b.page1];
    Level3* l3 = l2->entries[b.page2];
    Level4* l4 = l3->entries[b.page3];
    l4->words[b.page4] &= ~(1u << b.bitindex);
    if (--l4->count == 0) {
        LowLevelAllocator::deallocate(l4);
        l3->entries[b.page3] = nullptr;
        removeOverhead(kLevel4Bytes);
    }
    if (--l3->count == 0) {
        LowLevelAllocator::deallocate(l3);
        l2->entries[b.page2] = nullptr;
        removeOverhead(kLevel3Bytes);
    }
    if (--l2->count == 0) {
        LowLevelAllocator::deallocate(l2);
        l1->entries[b.page1] = nullptr;
        removeOverhead(kLevel2Bytes);
    }
    if (--l1->count == 0) {
        LowLevelAllocator::deallocate(l1);
        m_pageAllocations.erase(b.key);
        removeOverhead(kLevel1Bytes);
    }
}

}  // namespace LustrinEngine
