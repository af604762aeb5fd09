// The instance's capability set: every capability the engine has is entered
// under its name with the type its readers cast to, and withdrawn again.

#include <gtest/gtest.h>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/Mosa/Cap/AssetSystem.h"
#include "effect/Mosa/Cap/AudioProcessCap.h"
#include "effect/Mosa/Cap/MusicBeatCap.h"
#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/Mosa/Cap/JNImageProcessCap.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/Mosa/Cap/ResourceCap.h"
#include "effect/Mosa/Cap/TextCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffectBaseController.h"
#include "effect/effect_framework/res/VQEAssetLoaderInterface.h"
#include "foundation/Performance/PerformanceCap.h"

using VQE::VQEContext;
using VQE::VQEEffectBaseController;

namespace {

// Whether the slot's name resolves in the context.
bool resolves(VQEContext& ctx, int slot) {
    const auto& info = VQEEffectBaseController::slotInfo(slot);
    return info.kind == VQEEffectBaseController::EntryKind::System ? ctx.getSystem(info.name) != nullptr
                                                                   : ctx.getCap(info.name) != nullptr;
}

TEST(CapabilitySet, EveryCapabilityTheEngineHasIsEnteredAsItsReadersType) {
    auto* controller = new VQEEffectBaseController();
    VQEContext& ctx = *controller->getContext();
    EXPECT_EQ(ctx.getCapAs<VQE::RenderCacheCap>(VQE::kRenderCacheCap),
              controller->slotObject(VQEEffectBaseController::kRenderCacheSlot));
    EXPECT_EQ(ctx.getCapAs<VQE::ResourceCap>(VQE::kResourceCap),
              controller->slotObject(VQEEffectBaseController::kResourceSlot));
    EXPECT_EQ(ctx.getCapAs<VQE::TextCap>(VQE::kTextCap), controller->slotObject(VQEEffectBaseController::kTextSlot));
    EXPECT_EQ(ctx.getSystemAs<VQE::AssetSystem>(VQE::kAssetSystemCap),
              controller->slotObject(VQEEffectBaseController::kAssetSystemSlot));
    EXPECT_EQ(ctx.getCapAs<VQE::JNImageProcessCap>(VQE::kJNImageProcessCap),
              controller->slotObject(VQEEffectBaseController::kJNImageProcessSlot));
    EXPECT_NE(ctx.getCapAs<LustrinEngine::PerformanceCap>(VQE::kPerformanceCap), nullptr);
    EXPECT_EQ(ctx.getCapAs<VQE::ImageAlgorithmCap>(VQE::kImageAlgorithmCap),
              controller->slotObject(VQEEffectBaseController::kImageAlgorithmSlot));
    for (int slot : {VQEEffectBaseController::kImageAlgorithmSlot, VQEEffectBaseController::kRenderCacheSlot, VQEEffectBaseController::kResourceSlot,
                     VQEEffectBaseController::kTextSlot, VQEEffectBaseController::kAssetSystemSlot,
                     VQEEffectBaseController::kJNImageProcessSlot, VQEEffectBaseController::kPerformanceSlot})
        EXPECT_TRUE(resolves(ctx, slot)) << VQEEffectBaseController::slotInfo(slot).name;
    EXPECT_EQ(ctx.getCapAs<VQE::DuetCapInterface>(VQE::kDuetCap),
              controller->slotObject(VQEEffectBaseController::kDuetSlot));
    EXPECT_NE(ctx.getCapAs<VQE::DuetCapInterface>(VQE::kDuetCap), nullptr);
    EXPECT_EQ(ctx.getCapAs<VQE::DeviceInfoCapInterface>(VQE::kDeviceInfoCap),
              controller->slotObject(VQEEffectBaseController::kDeviceInfoSlot));
    EXPECT_NE(ctx.getCapAs<VQE::DeviceInfoCapInterface>(VQE::kDeviceInfoCap), nullptr);
    EXPECT_EQ(ctx.getCapAs<VQE::AudioProcessCap>(VQE::kAudioProcessCap),
              controller->slotObject(VQEEffectBaseController::kAudioProcessSlot));
    EXPECT_EQ(ctx.getCapAs<VQE::MusicBeatCap>(VQE::kMusicBeatCap),
              controller->slotObject(VQEEffectBaseController::kMusicBeatSlot));
    for (int slot : {VQEEffectBaseController::kAudioProcessSlot, VQEEffectBaseController::kMusicBeatSlot})
        EXPECT_TRUE(resolves(ctx, slot)) << VQEEffectBaseController::slotInfo(slot).name;
    EXPECT_EQ(ctx.getCap("NoSuchCap"), nullptr);
    EXPECT_EQ(ctx.getCap("NoSuchCap"), nullptr) << "a lookup of an absent name inserts nothing";
    // That every name is withdrawn before any object is deleted, and audio
    // first, is the base controller's own test (with probe objects).
    controller->preDestruct();
    EXPECT_EQ(ctx.getCap(VQE::kAudioProcessCap), nullptr);
    delete controller;
}

TEST(CapabilitySet, TheTypeTableFixesTheTypeOfEachEngineName) {
    using VQE::contextTypeTag;
    EXPECT_TRUE(VQEContext::entryTypeMatches(VQE::kRenderCacheCap, contextTypeTag<VQE::RenderCacheCap>()));
    EXPECT_FALSE(VQEContext::entryTypeMatches(VQE::kRenderCacheCap, contextTypeTag<VQE::TextCap>()));
    EXPECT_TRUE(VQEContext::entryTypeMatches(VQE::kAssetSystemCap, contextTypeTag<VQE::AssetSystem>()));
    EXPECT_FALSE(VQEContext::entryTypeMatches(VQE::kAssetSystemCap, contextTypeTag<VQE::VQEAssetLoaderInterface>()))
        << "the asset system is read as the system, not as its loader";
    EXPECT_TRUE(VQEContext::entryTypeMatches("SomethingElse", contextTypeTag<int>())) << "unknown names are free";
}

TEST(CapabilitySet, TheAssetSystemMakesItsLoaderInInit) {
    VQEEffectBaseController controller;
    auto* assets = controller.getContext()->getSystemAs<VQE::AssetSystem>(VQE::kAssetSystemCap);
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->getAssetLoader(), nullptr);
    ASSERT_EQ(assets->init(), 0);
    VQE::VQEAssetLoaderInterface* first = assets->getAssetLoader();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getAssetStatus("none"), 0);
    ASSERT_EQ(assets->init(), 0) << "a second init replaces the loader";
    EXPECT_NE(assets->getAssetLoader(), nullptr);
    assets->emptyTrash();
    EXPECT_EQ(assets->release(), 0);
    EXPECT_EQ(assets->getAssetLoader(), nullptr);
    assets->emptyTrash();  // nothing to clean, no loader: fine
}

TEST(CapabilitySet, TheResourceFinderLivesFromInitToRelease) {
    VQE::ResourceCap cap;
    EXPECT_EQ(cap.getResourceFinder(), nullptr);
    auto finder = [](void*, const char*, const char*) -> char* { return nullptr; };
    int first = 0, second = 0;
    ASSERT_EQ(cap.init(&first, finder, nullptr), 0);
    auto held = cap.getResourceFinder();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(cap.init(&second, finder, nullptr), 0);
    EXPECT_EQ(cap.getResourceFinder(), held) << "a second init keeps the first finder";
    EXPECT_EQ(cap.release(), 0);
    EXPECT_EQ(cap.getResourceFinder(), nullptr);
    EXPECT_NE(held, nullptr) << "a reader that holds the finder keeps it alive";
}

TEST(CapabilitySet, TheJNStoreStartsEmpty) {
    VQE::JNImageProcessCap cap;
    ASSERT_NE(cap.getCache(), nullptr);
    EXPECT_EQ(cap.getCache()->face, nullptr);
    EXPECT_TRUE(cap.getCache()->textures.empty());
    EXPECT_TRUE(cap.getCache()->texturesByIndex.empty());
    EXPECT_TRUE(cap.getCache()->points.empty());
    EXPECT_TRUE(cap.getCache()->flag);
}

}  // namespace
