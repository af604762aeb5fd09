#include "foundation/MemoryManager/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "foundation/MemoryManager/BaseAllocator.h"
#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/tests/EngineLogCapture.h"

namespace {

using namespace LustrinEngine;

TEST(MemoryPool, SmallBlocksAreRaisedToEightBytes) {
    MemoryPool pool("small", 4, 64);
    EXPECT_EQ(pool.getBlockSize(), 8);
    EXPECT_EQ(pool.getBlocksPerBubble(), 8);
    EXPECT_EQ(pool.getBubbleCount(), 0) << "no bubble before the first allocation";
    void* p = pool.allocate(8);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(pool.allocate(9), nullptr);
    EXPECT_EQ(pool.getAllocationCount(), 1);
    pool.deallocate(p);
    EXPECT_EQ(pool.getAllocationCount(), 0);
}

TEST(MemoryPool, ANewBubbleAfterTheLastBlockIsTaken) {
    MemoryPool pool("objects", 64, 16384);
    ASSERT_EQ(pool.getBlocksPerBubble(), 256);
    std::set<uintptr_t> blocks;
    void* first = nullptr;
    for (int i = 0; i < 256; ++i) {
        void* p = pool.allocate();
        ASSERT_NE(p, nullptr);
        if (!first) first = p;
        blocks.insert(reinterpret_cast<uintptr_t>(p));
    }
    EXPECT_EQ(pool.getBubbleCount(), 1);
    // Blocks of one bubble are handed out in address order, back to back.
    EXPECT_EQ(*blocks.begin(), reinterpret_cast<uintptr_t>(first));
    EXPECT_EQ(*blocks.rbegin() - *blocks.begin(), 255u * 64);
    void* extra = pool.allocate(64);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(pool.getBubbleCount(), 2);
    EXPECT_FALSE(blocks.count(reinterpret_cast<uintptr_t>(extra)));
    EXPECT_EQ(pool.getAllocationCount(), 257);
}

TEST(MemoryPool, FreedBlocksAreFilledAndReusedFirst) {
    MemoryPool pool("fill", 48, 48 * 4);
    auto* p = static_cast<unsigned char*>(pool.allocate());
    void* q = pool.allocate();
    ASSERT_TRUE(p && q);
    for (int i = 0; i < 48; ++i) p[i] = 0x11;
    pool.deallocate(p);
    for (int i = 8; i < 48; ++i) ASSERT_EQ(p[i], 0xDD) << "byte " << i;  // the first 8 hold the link
    EXPECT_EQ(pool.allocate(), p) << "the last freed block comes back first";
    pool.deallocate(nullptr);
    EXPECT_EQ(pool.getAllocationCount(), 2);
}

TEST(MemoryPool, ForeignAndMisalignedPointersAreRefused) {
    MemoryPool pool("guard", 32, 32 * 8);
    char* p = static_cast<char*>(pool.allocate());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(pool.contains(p));
    EXPECT_TRUE(pool.contains(p + 5));
    int outside = 0;
    EXPECT_FALSE(pool.contains(&outside));
    pool.deallocate(&outside);
    pool.deallocate(p + 5);
    EXPECT_EQ(pool.getAllocationCount(), 1);
    pool.deallocate(p);
    EXPECT_EQ(pool.getAllocationCount(), 0);
}

TEST(MemoryPool, PreAllocationGrowthAndReset) {
    MemoryPool pool("pre", 64, 1024);  // 16 blocks per bubble
    pool.preAllocateMemory(0);
    EXPECT_EQ(pool.getBubbleCount(), 1);
    pool.preAllocateMemory(2048);
    EXPECT_EQ(pool.getBubbleCount(), 4);

    MemoryPool fixed("fixed", 64, 128);
    fixed.setAllowGrowing(false);
    EXPECT_EQ(fixed.allocate(), nullptr);
    fixed.preAllocateMemory(0);  // allowed even when growth is off
    EXPECT_NE(fixed.allocate(), nullptr);
    EXPECT_NE(fixed.allocate(), nullptr);
    EXPECT_EQ(fixed.allocate(), nullptr);
    fixed.reset();
    EXPECT_EQ(fixed.getAllocationCount(), 0);
    EXPECT_EQ(fixed.allocate(), nullptr) << "reset forgets the blocks, it frees nothing";
    fixed.deallocateAll();
    EXPECT_EQ(fixed.getBubbleCount(), 0);

    MemoryPool tiny("tiny", 64, 10);  // bubble smaller than a block: one block per bubble
    EXPECT_EQ(tiny.getBlocksPerBubble(), 1);
    EXPECT_NE(tiny.allocate(), nullptr);
}

TEST(MemoryPool, BubblesFromTheManagerAreAccountedAndReturned) {
    MemoryManager mm;
    int index = mm.createMemoryPool("managed", 100, 1000, 0);
    MemoryPool* pool = mm.getMemoryPool(index);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(mm.getMemoryPool(-1), nullptr);
    EXPECT_EQ(mm.getMemoryPool(index + 1), nullptr);
    void* p = pool->allocate();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mm.getAllocatedMemory(0), 1000u);
    {
        // A heap failure while adding a bubble is logged and gives null.
        calv_testing::EngineLogCapture log;
        for (int i = 1; i < pool->getBlocksPerBubble(); ++i) ASSERT_NE(pool->allocate(), nullptr);
        MemoryManager::setLowLevelFailureCountdown(1);
        EXPECT_EQ(pool->allocate(), nullptr);
        MemoryManager::setLowLevelFailureCountdown(0);
        EXPECT_EQ(log.count("Create New Bubble Failed!"), 1);
        EXPECT_EQ(pool->getBubbleCount(), 1);
        EXPECT_NE(pool->allocate(), nullptr);
        EXPECT_EQ(pool->getBubbleCount(), 2);
    }
    mm.deinit();
    EXPECT_EQ(mm.getMemoryPoolCount(), 0);
    EXPECT_EQ(mm.getAllocatedMemory(0), 0u);
    EXPECT_EQ(mm.getAllocator(0)->getNumberOfAllocations(), 0);
}

TEST(MemoryPool, ReservedPoolsAreCreatedInRegistrationOrder) {
    int a = MemoryManager::registerReservedPoolInfo("reserved-a", 32, 512, 0);
    int b = MemoryManager::registerReservedPoolInfo("reserved-b", 256, 4096, 0);
    EXPECT_EQ(b, a + 1);
    MemoryManager mm;
    mm.init();
    ASSERT_GT(mm.getMemoryPoolCount(), b);
    EXPECT_STREQ(mm.getMemoryPool(a)->getName(), "reserved-a");
    EXPECT_EQ(mm.getMemoryPool(a)->getBlockSize(), 32);
    EXPECT_STREQ(mm.getMemoryPool(b)->getName(), "reserved-b");
    EXPECT_EQ(mm.getMemoryPool(b)->getBlocksPerBubble(), 16);
    EXPECT_NE(mm.getMemoryPool(b)->allocate(), nullptr);
    // The destructor gives every bubble back before the allocators go.
}

TEST(MemoryPool, RegisteringAnIdenticalReservationAgainKeepsItsKey) {
    int a = MemoryManager::registerReservedPoolInfo("reserved-twice", 48, 48 * 32, 0);
    MemoryManager before;
    before.init();
    int count = before.getMemoryPoolCount();
    EXPECT_EQ(MemoryManager::registerReservedPoolInfo("reserved-twice", 48, 48 * 32, 0), a);
    MemoryManager after;
    after.init();
    EXPECT_EQ(after.getMemoryPoolCount(), count);
    // Any difference is a new reservation.
    EXPECT_NE(MemoryManager::registerReservedPoolInfo("reserved-twice", 48, 48 * 16, 0), a);
}

TEST(MemoryPool, ConcurrentAllocateAndFreeLoseNoBlock) {
    MemoryPool pool("mt", 24, 24 * 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            std::vector<unsigned char*> mine;
            for (int i = 0; i < 5000; ++i) {
                if (mine.size() < 32 && (i % 3 != 2)) {
                    auto* p = static_cast<unsigned char*>(pool.allocate());
                    ASSERT_NE(p, nullptr);
                    for (int k = 8; k < 24; ++k) p[k] = static_cast<unsigned char>(t);
                    mine.push_back(p);
                } else if (!mine.empty()) {
                    unsigned char* p = mine.back();
                    for (int k = 8; k < 24; ++k) ASSERT_EQ(p[k], t) << "a block was handed out twice";
                    pool.deallocate(p);
                    mine.pop_back();
                }
            }
            for (auto* p : mine) pool.deallocate(p);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(pool.getAllocationCount(), 0);
}

}  // namespace
