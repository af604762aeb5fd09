#include "effect/effect_framework/base/HandlesManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using VQE::HandlesManager;

namespace {

struct Obj {
    int id;
};

TEST(HandlesManagerTest, SlotsStartAtOneGrowByTenAndAreNeverReused) {
    HandlesManager<Obj> table;
    std::vector<Obj> objs(25);
    EXPECT_EQ(table.capacity(), 0u);
    for (uint32_t i = 1; i <= 9; ++i) EXPECT_EQ(table.addPointer(&objs[i]), i);
    EXPECT_EQ(table.capacity(), 10u);
    EXPECT_EQ(table.addPointer(&objs[10]), 10u);
    EXPECT_EQ(table.capacity(), 20u);

    EXPECT_EQ(table.releasePointer(3, false), &objs[3]);
    EXPECT_EQ(table.addPointer(&objs[11]), 11u);  // 3 is not handed out again
    EXPECT_FALSE(table.getPointerHandleGuard(3));
    EXPECT_FALSE(table.getPointerHandleGuard(0));
    EXPECT_FALSE(table.getPointerHandleGuard(12));
    EXPECT_FALSE(table.getPointerHandleGuard(1000));

    auto g = table.getPointerHandleGuard(11);
    ASSERT_TRUE(g);
    EXPECT_EQ(g.get(), &objs[11]);
    EXPECT_EQ(g.info()->m_refCount, 1);
}

TEST(HandlesManagerTest, ReleaseEdgeCases) {
    HandlesManager<Obj> table;
    Obj a{1};
    EXPECT_EQ(table.releasePointer(1, false), nullptr);  // never handed out
    uint32_t slot = table.addPointer(&a);
    EXPECT_EQ(table.releasePointer(0, false), nullptr);
    EXPECT_EQ(table.releasePointer(slot + 1, false), nullptr);  // above count
    EXPECT_EQ(table.releasePointer(slot, false), &a);
    EXPECT_EQ(table.releasePointer(slot, false), nullptr);  // twice
}

TEST(HandlesManagerTest, ReleaseWaitsForGuardWhileOtherLookupsGoOn) {
    HandlesManager<Obj> table;
    Obj a{1}, b{2};
    const uint32_t slotA = table.addPointer(&a);
    const uint32_t slotB = table.addPointer(&b);

    auto held = std::make_unique<VQE::HandleGuard<Obj>>(table.getPointerHandleGuard(slotA));
    ASSERT_TRUE(*held);

    std::atomic<bool> released{false};
    Obj* result = nullptr;
    std::thread releaser([&] {
        result = table.releasePointer(slotA, false);
        released = true;
    });

    // Once the slot is withdrawn the releaser is waiting for our guard.
    while (table.getPointerHandleGuard(slotA)) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) {
        auto other = table.getPointerHandleGuard(slotB);
        ASSERT_TRUE(other);
        EXPECT_EQ(other.get(), &b);
    }
    EXPECT_FALSE(released.load());

    held.reset();  // drop the guard: the release completes
    releaser.join();
    EXPECT_TRUE(released.load());
    EXPECT_EQ(result, &a);
}

TEST(HandlesManagerTest, GuardsAreMoveOnlyAndCountReferences) {
    HandlesManager<Obj> table;
    Obj a{1};
    const uint32_t slot = table.addPointer(&a);
    auto g1 = table.getPointerHandleGuard(slot);
    auto g2 = table.getPointerHandleGuard(slot);
    EXPECT_EQ(g1.info()->m_refCount, 2);
    VQE::HandleGuard<Obj> moved(std::move(g1));
    EXPECT_FALSE(g1);
    EXPECT_EQ(moved.info()->m_refCount, 2);
    moved.reset();
    EXPECT_EQ(g2.info()->m_refCount, 1);
    g2.reset();
    EXPECT_EQ(table.releasePointer(slot, false), &a);
}

std::vector<std::string> g_lines;
int captureLine(int, const char* text) {
    g_lines.emplace_back(text);
    return 0;
}

TEST(HandlesManagerTest, LoggedReleaseWithoutGuards) {
    auto* log = VQEBasic::VQELog::GetSingleton();
    log->addLogFunc("handles", captureLine);
    g_lines.clear();
    HandlesManager<Obj> table;
    Obj a{1};
    const uint32_t slot = table.addPointer(&a);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(table.releasePointer(slot, true), &a);
    ::testing::internal::GetCapturedStdout();
    log->remvLogFunc("handles");

    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0].rfind("Calvorine-960 [HandlesManager.h ", 0), 0u) << g_lines[0];
    EXPECT_NE(g_lines[0].find("releasePointer: start wait | pointer:"), std::string::npos);
    EXPECT_NE(g_lines[0].find(", handle:1"), std::string::npos);
    EXPECT_NE(g_lines[1].find("receive singal"), std::string::npos);
    EXPECT_NE(g_lines[1].find("refcount:0"), std::string::npos);
    EXPECT_NE(g_lines[2].find("wait end"), std::string::npos);
}

TEST(HandlesManagerTest, InitialisedFlag) {
    HandlesManager<Obj> table;
    Obj a{1};
    const uint32_t slot = table.addPointer(&a);
    auto g = table.getPointerHandleGuard(slot);
    EXPECT_FALSE(g.info()->m_initialized);
    EXPECT_TRUE(table.setInitialized(slot, true));
    EXPECT_TRUE(g.info()->m_initialized);
    EXPECT_FALSE(table.setInitialized(slot + 5, true));
}

TEST(FeatureHandleTest, SplitAndCompose) {
    struct Case {
        uint64_t handle;
        uint64_t effectSlot;
        uint64_t featureSlot;
    };
    const Case cases[] = {
        {0x0000000300000007ull, 7, 3},
        {5, 5, 5},  // below 2^32: the bare feature slot
        {0xffffffffull, 0xffffffffull, 0xffffffffull},
        {0x0000000100000000ull, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VQE::getEffectManageHandle(c.handle), c.effectSlot) << c.handle;
        EXPECT_EQ(VQE::getFeatureSlot(c.handle), c.featureSlot) << c.handle;
    }
    EXPECT_EQ(VQE::makeFeatureHandle(7, 3), 0x0000000300000007ull);
    EXPECT_EQ(VQE::makeFeatureHandle(0xAB00000007ull, 3), 0x0000000300000007ull);
}

TEST(HandlesManagerTest, ProcessWideTableExists) {
    ASSERT_NE(VQE::effectManagers, nullptr);
    EXPECT_FALSE(VQE::effectManagers->getPointerHandleGuard(0));
}

}  // namespace
