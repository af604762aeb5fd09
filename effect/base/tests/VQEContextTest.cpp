#include "effect/base/VQEContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEController.h"
#include "effect/base/VQEEffectBaseController.h"
#include "foundation/Performance/PerformanceCap.h"
#include "render_core/core/CBundle.h"

using VQE::VQEContext;
using VQE::VQEContextSetter;
using VQE::VQEEffectBaseController;

namespace {

VQEContext* onFreshThread() {
    VQEContext* seen = reinterpret_cast<VQEContext*>(1);
    std::thread([&] { seen = VQEContext::instance(); }).join();
    return seen;
}

}  // namespace

TEST(VQEContext, AThreadWithoutASetterHasNoContext) {
    EXPECT_EQ(nullptr, onFreshThread());
    EXPECT_EQ(nullptr, VQEContext::instance());
}

TEST(VQEContext, SettersNestAndRestoreInReverseOrder) {
    VQEContext a, b;
    {
        VQEContextSetter outer(&a);
        EXPECT_EQ(&a, VQEContext::instance());
        {
            VQEContextSetter inner(&b);
            EXPECT_EQ(&b, VQEContext::instance());
            {
                VQEContextSetter none(nullptr);
                EXPECT_EQ(nullptr, VQEContext::instance());
            }
            EXPECT_EQ(&b, VQEContext::instance());
        }
        EXPECT_EQ(&a, VQEContext::instance());
        EXPECT_EQ(nullptr, onFreshThread()) << "the current context is per thread";
    }
    EXPECT_EQ(nullptr, VQEContext::instance());
}

TEST(VQEContext, ThreadsSeeTheirOwnInstance) {
    constexpr int kThreads = 4;
    VQEContext contexts[kThreads];
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            VQEContextSetter setter(&contexts[i]);
            for (int k = 0; k < 1000; ++k)
                if (VQEContext::instance() != &contexts[i]) ++wrong;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, wrong.load());
}

TEST(VQEContext, EntriesByKind) {
    VQEContext ctx;
    int cap = 0, sys = 0, mgr = 0;
    ctx.registerCap("X", &cap);
    ctx.registerSystem("X", &sys);
    ctx.registerManager("X", &mgr);
    EXPECT_EQ(&cap, ctx.getCap("X"));
    EXPECT_EQ(&sys, ctx.getSystem("X"));
    EXPECT_EQ(&mgr, ctx.getManager("X")) << "each kind has its own names";
    int other = 0;
    ctx.registerCap("X", &other);
    EXPECT_EQ(&other, ctx.getCapAs<int>("X")) << "registering replaces";
    ctx.removeCap("X");
    ctx.removeCap("X");
    EXPECT_EQ(nullptr, ctx.getCap("X"));
    EXPECT_EQ(&sys, ctx.getSystem("X"));
}

TEST(VQEContext, LookupsOfAbsentNamesFindNothingAndChangeNothing) {
    VQEContext ctx;
    EXPECT_EQ(nullptr, ctx.getCap("missing"));
    EXPECT_EQ(nullptr, ctx.getManager("missing"));
    EXPECT_EQ(0.0f, ctx.getValueFloat("missing"));
    int v = 0;
    ctx.registerCap("missing", &v);
    EXPECT_EQ(&v, ctx.getCap("missing"));
    ctx.setValueFloat("scale", 1.5f);
    ctx.setValueFloat("scale", 2.5f);
    EXPECT_EQ(2.5f, ctx.getValueFloat("scale"));
}

// Lookups from many threads at once (absent names included) never write to
// the maps; the thread sanitizer run checks that this is race-free.
TEST(VQEContext, ConcurrentLookupsAreSafe) {
    VQEContext ctx;
    int v = 0;
    ctx.registerCap(VQE::kRenderCacheCap, &v);
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (ctx.getCap(VQE::kRenderCacheCap) == &v) ++found;
                if (ctx.getCap("absent_" + std::to_string((t * 2000 + i) % 97))) ++found;
                ctx.getValueFloat("absent");
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(4 * 2000, found.load());
}

TEST(VQEController, OwnsAContextThatKnowsItsOwner) {
    VQE::VQEController controller;
    ASSERT_NE(nullptr, controller.getContext());
    EXPECT_EQ(&controller, controller.getContext()->getController());
    VRC::CBundle bundle;
    EXPECT_EQ(12.5, controller.updateAlgorithmResult(bundle, 12.5));
    VQE::VQEController other;
    EXPECT_NE(controller.getContext(), other.getContext());
}

namespace {

// Stands in for every capability: notes its creation and, when deleted, how
// many of the controller's names still resolved at that moment.
struct Probe {
    struct Journal {
        std::vector<int> created, deleted;
        std::vector<int> namesLeftAtDelete;
    };
    Probe(int s, Journal* j, VQEContext** c) : slot(s), journal(j), context(c) { journal->created.push_back(slot); }
    ~Probe() {
        int left = 0;
        for (int i = 0; i < VQEEffectBaseController::kSlotCount; ++i) left += resolves(*context, i) ? 1 : 0;
        journal->deleted.push_back(slot);
        journal->namesLeftAtDelete.push_back(left);
    }
    static bool resolves(VQEContext* ctx, int slot) {
        const auto& info = VQEEffectBaseController::slotInfo(slot);
        return info.kind == VQEEffectBaseController::EntryKind::System ? ctx->getSystem(info.name) != nullptr
                                                                       : ctx->getCap(info.name) != nullptr;
    }
    int slot;
    Journal* journal;
    VQEContext** context;
};

class ProbedController : public VQEEffectBaseController {
public:
    ProbedController(Probe::Journal* journal, VQEContext** context)
        : VQEEffectBaseController([journal, context](int slot) { return ownUnchecked(new Probe(slot, journal, context)); }) {
        *context = getContext();
    }
};

}  // namespace

TEST(VQEEffectBaseController, SlotsCarryTheEngineNames) {
    const char* expected[] = {"RenderCacheCap", "ResourceCap",     "TextCap",         "DuetCap",
                              "ImageAlgorithmCap", "AudioProcessCap", "MusicBeatCap",  "DeviceInfoCap",
                              "AssetSystemCap", "JNImageProcessCap", "PerformanceCap"};
    for (int i = 0; i < VQEEffectBaseController::kSlotCount; ++i) {
        EXPECT_STREQ(expected[i], VQEEffectBaseController::slotInfo(i).name);
        EXPECT_EQ(i == VQEEffectBaseController::kAssetSystemSlot ? VQEEffectBaseController::EntryKind::System
                                                                  : VQEEffectBaseController::EntryKind::Capability,
                  VQEEffectBaseController::slotInfo(i).kind);
    }
}

TEST(VQEEffectBaseController, EveryNameResolvesWhileAliveAndNoneDuringTeardown) {
    Probe::Journal journal;
    VQEContext* context = nullptr;
    {
        ProbedController controller(&journal, &context);
        for (int i = 0; i < VQEEffectBaseController::kSlotCount; ++i) {
            EXPECT_TRUE(Probe::resolves(context, i)) << VQEEffectBaseController::slotInfo(i).name;
            EXPECT_EQ(controller.slotObject(i), VQEEffectBaseController::slotInfo(i).kind ==
                                                        VQEEffectBaseController::EntryKind::System
                                                    ? context->getSystem(VQEEffectBaseController::slotInfo(i).name)
                                                    : context->getCap(VQEEffectBaseController::slotInfo(i).name));
        }
        EXPECT_EQ(nullptr, context->getSystem("RenderCacheCap")) << "capabilities are not systems";
    }
    std::vector<int> order;
    for (int i = 0; i < VQEEffectBaseController::kSlotCount; ++i) order.push_back(i);
    EXPECT_EQ(order, journal.created);
    std::vector<int> reverse(order.rbegin(), order.rend());
    EXPECT_EQ(reverse, journal.deleted) << "deleted in reverse order of creation";
    EXPECT_EQ(std::vector<int>(VQEEffectBaseController::kSlotCount, 0), journal.namesLeftAtDelete)
        << "every name is withdrawn before any object goes";
}

TEST(VQEEffectBaseController, PreDestructStopsAudioFirst) {
    Probe::Journal journal;
    VQEContext* context = nullptr;
    {
        ProbedController controller(&journal, &context);
        controller.preDestruct();
        EXPECT_EQ(nullptr, context->getCap(VQE::kAudioProcessCap));
        EXPECT_EQ(nullptr, controller.slotObject(VQEEffectBaseController::kAudioProcessSlot));
        EXPECT_EQ(std::vector<int>{VQEEffectBaseController::kAudioProcessSlot}, journal.deleted);
        EXPECT_EQ(std::vector<int>{VQEEffectBaseController::kSlotCount - 1}, journal.namesLeftAtDelete);
        EXPECT_NE(nullptr, context->getCap(VQE::kPerformanceCap));
    }
    EXPECT_EQ(static_cast<size_t>(VQEEffectBaseController::kSlotCount), journal.deleted.size())
        << "audio is not deleted twice";
}

TEST(VQEEffectBaseController, DefaultCapabilitiesAreEntered) {
    VQEEffectBaseController controller;
    VQEContext* ctx = controller.getContext();
    auto* perf = ctx->getCapAs<LustrinEngine::PerformanceCap>(VQE::kPerformanceCap);
    ASSERT_NE(nullptr, perf);
    EXPECT_NE(nullptr, perf->getStatisticsFrameCost(0));
    EXPECT_EQ(perf, controller.slotObject(VQEEffectBaseController::kPerformanceSlot));
    // Slots whose capability is not made are simply absent.
    for (int i = 0; i < VQEEffectBaseController::kSlotCount; ++i) {
        if (!controller.slotObject(i)) {
            EXPECT_FALSE(Probe::resolves(ctx, i)) << i;
        }
    }
    EXPECT_EQ(nullptr, controller.slotObject(-1));
    EXPECT_EQ(nullptr, controller.slotObject(VQEEffectBaseController::kSlotCount));
}
