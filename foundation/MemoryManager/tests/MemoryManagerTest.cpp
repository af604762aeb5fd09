#include "foundation/MemoryManager/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "foundation/MemoryManager/BaseAllocator.h"
#include "foundation/MemoryManager/DefaultAllocator.h"
#include "foundation/tests/EngineLogCapture.h"

namespace {

using namespace LustrinEngine;

bool isAligned(const void* p, size_t align) { return reinterpret_cast<uintptr_t>(p) % align == 0; }

// Every counter of an allocator, to compare against a baseline.
struct Counters {
    size_t used, total, reserved, overhead;
    int blocks;
    explicit Counters(const BaseAllocator& a)
        : used(a.getAllocatedMemorySize()),
          total(a.getAllocatorSizeTotalUsed()),
          reserved(a.getReservedSizeTotal()),
          overhead(a.getOverheadBytes()),
          blocks(a.getNumberOfAllocations()) {}
    bool operator==(const Counters& o) const {
        return used == o.used && total == o.total && reserved == o.reserved && overhead == o.overhead &&
               blocks == o.blocks;
    }
};

void fill(void* p, size_t n, unsigned seed) {
    auto* c = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) c[i] = static_cast<unsigned char>(seed + i * 31);
}
bool check(const void* p, size_t n, unsigned seed) {
    auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (c[i] != static_cast<unsigned char>(seed + i * 31)) return false;
    return true;
}

struct FailureCountdownGuard {
    explicit FailureCountdownGuard(int n) { MemoryManager::setLowLevelFailureCountdown(n); }
    ~FailureCountdownGuard() { MemoryManager::setLowLevelFailureCountdown(0); }
};

// ---- default allocator -------------------------------------------------------

TEST(DefaultAllocator, EveryAlignmentAndSizeIsServedAndAccounted) {
    DefaultAllocator alloc;
    const Counters baseline(alloc);
    const size_t sizes[] = {0, 1, 3, 15, 16, 17, 100, 1000, 4095, 4096, 70000};
    struct Block {
        void* p;
        size_t size;
        unsigned seed;
    };
    std::vector<Block> blocks;
    size_t sum = 0;
    unsigned seed = 1;
    for (int align = 16; align <= 16384; align *= 2) {
        for (size_t size : sizes) {
            void* p = alloc.allocate(size, align);
            ASSERT_NE(p, nullptr) << "size " << size << " align " << align;
            EXPECT_TRUE(isAligned(p, size_t(align))) << "size " << size << " align " << align;
            EXPECT_EQ(alloc.getPtrSize(p), size);
            EXPECT_TRUE(alloc.contains(p));
            fill(p, size, seed);
            blocks.push_back({p, size, seed++});
            sum += size;
        }
    }
    EXPECT_EQ(alloc.getAllocatedMemorySize(), sum);
    EXPECT_EQ(alloc.getNumberOfAllocations(), int(blocks.size()));
    EXPECT_EQ(alloc.getReservedSizeTotal(), sum + blocks.size() * DefaultAllocator::kBlockOverhead);
    EXPECT_EQ(alloc.getAllocatorSizeTotalUsed(), sum + alloc.getOverheadBytes());
    EXPECT_GE(alloc.getOverheadBytes(), blocks.size() * DefaultAllocator::kBlockOverhead);
    EXPECT_EQ(alloc.getPeakAllocatedMemorySize(), sum);

    // Free in a shuffled order; no block may have been disturbed by another.
    std::mt19937 rng(7);
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (const Block& b : blocks) {
        ASSERT_TRUE(check(b.p, b.size, b.seed));
        alloc.deallocate(b.p);
        EXPECT_FALSE(alloc.contains(b.p));
    }
    EXPECT_TRUE(Counters(alloc) == baseline) << "statistics return to the baseline after every free";
    EXPECT_EQ(alloc.getOverheadBytes(), 0u) << "every table level was given back";
    EXPECT_EQ(alloc.getPeakAllocatedMemorySize(), sum) << "the peak is kept";
}

TEST(DefaultAllocator, FirstBlockChargesItsOverheadAndTheTables) {
    DefaultAllocator alloc;
    void* p = alloc.allocate(40, 16);
    ASSERT_NE(p, nullptr);
    // 19 per block plus one table of each level (1032 + 1032 + 264 + 136).
    EXPECT_EQ(alloc.getOverheadBytes(), 19u + 1032 + 1032 + 264 + 136);
    EXPECT_EQ(alloc.getAllocatorSizeTotalUsed(), 40u + 19 + 1032 + 1032 + 264 + 136);
    EXPECT_EQ(DefaultAllocator::getOverheadSize(p), 19u);
    alloc.deallocate(p);
    EXPECT_EQ(alloc.getOverheadBytes(), 0u);
}

TEST(DefaultAllocator, RefusesInvalidAlignmentsAndSizes) {
    DefaultAllocator alloc;
    const Counters baseline(alloc);
    calv_testing::EngineLogCapture log;
    for (int align : {0, 8, 24, 48, 32768, -16}) EXPECT_EQ(alloc.allocate(32, align), nullptr) << align;
    EXPECT_EQ(log.count("LEAssert_Return failed:align >= DefaultMemoryAlignment && align <= 16 * 1024 && "
                        "IsPowerOfTwo(align)"),
              6);
    EXPECT_EQ(alloc.allocate(DefaultAllocator::kMaxAllocationSize + 1, 16), nullptr);
    EXPECT_EQ(alloc.allocate(SIZE_MAX, 16), nullptr);
    EXPECT_TRUE(Counters(alloc) == baseline);
}

TEST(DefaultAllocator, StrayAndInteriorPointersAreNotHeld) {
    DefaultAllocator alloc;
    void* p = alloc.allocate(256, 64);
    ASSERT_NE(p, nullptr);
    const Counters before(alloc);

    void* heap = std::malloc(64);
    int onStack = 0;
    const void* strays[] = {heap, &onStack, static_cast<char*>(p) + 16, static_cast<char*>(p) + 1};
    for (const void* stray : strays) {
        EXPECT_FALSE(alloc.contains(stray));
        EXPECT_EQ(alloc.getPtrSize(stray), 0u);
    }
    alloc.deallocate(heap);                          // refused: not this allocator's
    alloc.deallocate(static_cast<char*>(p) + 16);   // refused: not a block start
    EXPECT_TRUE(Counters(alloc) == before);
    EXPECT_TRUE(alloc.contains(p));
    std::free(heap);
    alloc.deallocate(p);
    alloc.deallocate(p);  // a second free is refused, not a crash
    EXPECT_EQ(alloc.getNumberOfAllocations(), 0);
}

TEST(DefaultAllocator, ReallocateKeepsDataAcrossSizesAndAlignments) {
    DefaultAllocator alloc;
    void* p = alloc.allocate(100, 16);
    fill(p, 100, 3);
    p = alloc.reallocate(p, 5000, 4096);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(isAligned(p, 4096));
    EXPECT_EQ(alloc.getPtrSize(p), 5000u);
    EXPECT_TRUE(check(p, 100, 3));
    fill(p, 5000, 4);
    p = alloc.reallocate(p, 10, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(check(p, 10, 4));
    EXPECT_EQ(alloc.getAllocatedMemorySize(), 10u);
    EXPECT_EQ(alloc.getNumberOfAllocations(), 1);

    void* q = alloc.reallocate(nullptr, 33, 32);  // null: a fresh block
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(alloc.getPtrSize(q), 33u);
    alloc.deallocate(q);
    alloc.deallocate(p);
    EXPECT_EQ(alloc.getNumberOfAllocations(), 0);
    EXPECT_EQ(alloc.getOverheadBytes(), 0u);
}

TEST(DefaultAllocator, FailedReallocateLeavesTheBlockRegisteredAndUsable) {
    DefaultAllocator alloc;
    void* p = alloc.allocate(64, 16);
    ASSERT_NE(p, nullptr);
    fill(p, 64, 9);
    const Counters before(alloc);
    {
        FailureCountdownGuard fail(1);
        EXPECT_EQ(alloc.reallocate(p, 4096, 16), nullptr);
    }
    EXPECT_TRUE(alloc.contains(p));
    EXPECT_EQ(alloc.getPtrSize(p), 64u);
    EXPECT_TRUE(check(p, 64, 9));
    EXPECT_TRUE(Counters(alloc) == before);
    EXPECT_EQ(alloc.reallocate(p, 64, 3), nullptr) << "a bad alignment also keeps the block";
    EXPECT_TRUE(alloc.contains(p));

    void* q = alloc.reallocate(p, 4096, 16);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(check(q, 64, 9));
    alloc.deallocate(q);
    EXPECT_EQ(alloc.getNumberOfAllocations(), 0);
}

TEST(DefaultAllocator, HeapFailuresGiveNullAndLeaveNoTrace) {
    DefaultAllocator alloc;
    const Counters baseline(alloc);
    for (int n = 1; n <= 5; ++n) {  // the block itself, then each table level
        FailureCountdownGuard fail(n);
        EXPECT_EQ(alloc.allocate(48, 16), nullptr) << "failure at low-level call " << n;
        EXPECT_TRUE(Counters(alloc) == baseline) << n;
    }
    void* p = alloc.allocate(48, 16);
    EXPECT_NE(p, nullptr);
    alloc.deallocate(p);
}

TEST(DefaultAllocator, ConcurrentUseKeepsCountsExact) {
    DefaultAllocator alloc;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&alloc, t] {
            std::mt19937 rng{static_cast<unsigned>(t)};
            std::vector<void*> live;
            for (int i = 0; i < 4000; ++i) {
                if (live.size() < 64 && (rng() & 1)) {
                    void* p = alloc.allocate(rng() % 512, 16 << (rng() % 4));
                    ASSERT_NE(p, nullptr);
                    live.push_back(p);
                } else if (!live.empty()) {
                    alloc.deallocate(live.back());
                    live.pop_back();
                }
            }
            for (void* p : live) alloc.deallocate(p);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(alloc.getNumberOfAllocations(), 0);
    EXPECT_EQ(alloc.getAllocatedMemorySize(), 0u);
    EXPECT_EQ(alloc.getOverheadBytes(), 0u);
}

// ---- manager -------------------------------------------------------------------

TEST(MemoryManager, AlignmentIsCheckedAndRaisedToSixteen) {
    MemoryManager mm;
    {
        calv_testing::EngineLogCapture log;
        for (int bad : {0, 3, 6, 12, -8}) EXPECT_EQ(mm.allocate(16, bad, 0, __FILE__, __LINE__), nullptr) << bad;
        EXPECT_EQ(log.count("LEAssert_Return failed:align != 0"), 1);
        EXPECT_EQ(log.count("LEAssert_Return failed:IsPowerOfTwo(align)"), 4);
    }
    struct Case {
        int align;
        size_t expected;
    } cases[] = {{1, 16}, {4, 16}, {16, 16}, {64, 64}, {8192, 8192}};
    for (const Case& c : cases) {
        void* p = mm.allocate(24, c.align, 0, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr) << c.align;
        EXPECT_TRUE(isAligned(p, c.expected)) << c.align;
        EXPECT_EQ(mm.getAllocator(0)->getPtrSize(p), 24u);
        mm.deallocate(p);
    }
    EXPECT_EQ(mm.allocate(16, 32768, 0, __FILE__, __LINE__), nullptr) << "beyond the allocator's range";
    EXPECT_EQ(mm.getAllocCount(0), 0);
}

TEST(MemoryManager, LabelStatisticsFollowAllocations) {
    MemoryManager mm;
    EXPECT_EQ(mm.getAllocatorCount(), 1);
    ASSERT_NE(mm.getAllocator(0), nullptr);
    EXPECT_STREQ(mm.getAllocator(0)->getName(), "ALLOC_DEFAULT");
    EXPECT_EQ(mm.getAllocator(1), nullptr);
    EXPECT_EQ(mm.getAllocator(-1), nullptr);
    EXPECT_STREQ(GetMemLabelName(0), "Default");
    EXPECT_EQ(GetMemLabelName(1), nullptr);

    void* a = mm.allocate(1000, 16, 0, __FILE__, __LINE__);
    void* b = mm.allocate(3000, 16, 0, __FILE__, __LINE__);
    void* c = mm.allocate(500, 16, 7, __FILE__, __LINE__);  // a label without a row: counted under 0
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(mm.getAllocatedMemory(0), 4500u);
    EXPECT_EQ(mm.getAllocCount(0), 3);
    EXPECT_EQ(mm.getLargestAlloc(0), 3000u);
    EXPECT_EQ(mm.getAllocatedMemory(7), 0u);
    EXPECT_EQ(mm.getAllocCount(7), 0);
    EXPECT_EQ(mm.getLargestAlloc(-3), 0u);
    EXPECT_EQ(mm.getTotalAllocatedMemory(), 4500u);
    EXPECT_EQ(mm.getAllocatorContainingPtr(b), mm.getAllocator(0));

    b = mm.reallocate(b, 200, 16, 0, __FILE__, __LINE__);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(mm.getAllocatedMemory(0), 1700u);
    mm.deallocate(a, 0);
    mm.deallocate(b);
    mm.deallocate(c, 7);
    EXPECT_EQ(mm.getAllocatedMemory(0), 0u);
    EXPECT_EQ(mm.getAllocCount(0), 0);
    EXPECT_EQ(mm.getTotalAllocatedMemory(), 0u);
    EXPECT_EQ(mm.getLargestAlloc(0), 3000u);
}

TEST(MemoryManager, ReallocateUnderAnotherLabelCopiesAndFailsSafely) {
    MemoryManager mm;
    void* p = mm.allocate(64, 16, 0, __FILE__, __LINE__);
    fill(p, 64, 5);
    void* q = mm.reallocate(p, 128, 16, 3, __FILE__, __LINE__);  // copy path
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(check(q, 64, 5));
    EXPECT_EQ(mm.getAllocCount(0), 1);

    {
        FailureCountdownGuard fail(1);
        EXPECT_EQ(mm.reallocate(q, 100000, 16, 0, __FILE__, __LINE__), nullptr);
    }
    EXPECT_TRUE(mm.getAllocator(0)->contains(q));
    EXPECT_TRUE(check(q, 64, 5));
    EXPECT_EQ(mm.getAllocatedMemory(0), 128u);
    EXPECT_EQ(mm.reallocate(q, 10, 5, 0, __FILE__, __LINE__), nullptr) << "bad alignment";

    void* heap = std::malloc(16);
    EXPECT_EQ(mm.reallocate(heap, 32, 16, 0, __FILE__, __LINE__), nullptr) << "no allocator holds it";
    std::free(heap);

    void* fresh = mm.reallocate(nullptr, 48, 16, 0, __FILE__, __LINE__);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(mm.getAllocCount(0), 2);
    mm.deallocate(fresh);
    mm.deallocate(q);
    EXPECT_EQ(mm.getAllocCount(0), 0);
}

TEST(MemoryManager, StrayPointersAreFreedByTheHeapOnlyWhenAllowed) {
    MemoryManager mm;
    EXPECT_TRUE(mm.getFreeStrayPointers());
    mm.deallocate(nullptr);
    calv_testing::EngineLogCapture log;
    void* heap = std::malloc(100);
    EXPECT_EQ(mm.getAllocatorContainingPtr(heap), nullptr);
    mm.deallocate(heap);  // freed by the heap (a leak checker would catch a miss)
    EXPECT_EQ(mm.getAllocCount(0), 0);
    ASSERT_EQ(log.count("Deallocate Ptr With No Allocator!!"), 1);
    EXPECT_NE(log.lines()[0].find("ERROR ## [LE_GAME_TAG]"), std::string::npos) << log.lines()[0];

    mm.setFreeStrayPointers(false);
    void* kept = std::malloc(100);
    std::memset(kept, 1, 100);
    mm.deallocate(kept);
    EXPECT_EQ(log.count("Deallocate Ptr With No Allocator!!"), 2);
    static_cast<char*>(kept)[99] = 2;  // still ours: not freed
    std::free(kept);
}

TEST(MemoryManager, ShortStatsNameTheDefaultLabel) {
    MemoryManager mm;
    void* p = mm.allocate(3 * 1024 * 1024, 16, 0, __FILE__, __LINE__);
    std::string out;
    mm.printShortMemoryStats(out);
    EXPECT_EQ(out,
              "Memory overview: \nTotal Memory: 3.000000M \nLabel Overview : \n(Label)Default: 3.000000M\n");
    mm.deallocate(p);
}

TEST(MemoryManager, LowLevelBlocksRememberTheirSize) {
    auto sizeOf = [](void* p) {
        int v;
        std::memcpy(&v, static_cast<char*>(p) - 16, sizeof v);
        return v;
    };
    void* a = MemoryManager::lowLevelAllocate(40);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(isAligned(a, 16));
    EXPECT_EQ(sizeOf(a), 40);
    void* b = MemoryManager::lowLevelCAllocate(10, 12);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sizeOf(b), 120);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(static_cast<char*>(b)[i], 0);
    std::memset(a, 0x5A, 40);
    a = MemoryManager::lowLevelreallocate(a, 4000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sizeOf(a), 4000);
    EXPECT_EQ(static_cast<unsigned char*>(a)[39], 0x5A);
    EXPECT_EQ(MemoryManager::lowLevelCAllocate(SIZE_MAX / 2, 4), nullptr) << "overflow is refused";
    MemoryManager::lowLevelFree(a);
    MemoryManager::lowLevelFree(b);
    MemoryManager::lowLevelFree(nullptr);
}

}  // namespace
