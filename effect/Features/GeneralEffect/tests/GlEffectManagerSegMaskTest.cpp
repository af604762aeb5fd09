// The effect manager's lookup of segmentation-mask records in its render cache.

#include <gtest/gtest.h>

#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderCache.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "render_core/core/Texture.h"

namespace {

using GlEffectManagerSegMask = em_test::GlEffectManagerFixture;

TEST_F(GlEffectManagerSegMask, OnlyValidRecordsWithATextureAreFound) {
    VQE::RenderCache* cache = manager->getRenderCache();
    ASSERT_NE(cache, nullptr);
    VRC::SharePtr<VQE::SegMaskInfo> info(new VQE::SegMaskInfo("mask"));
    cache->setRenderResult("mask", info);
    cache->setRenderResult("plain", new VQE::RCResultTexture("plain", VQE::vqe_rectf_t{}, 1.f, 1.f));

    EXPECT_EQ(manager->getRenderCacheSegMaskInfo("mask"), nullptr);  // invalid
    VRC::SharePtr<VRC::Texture> texture(new VRC::Texture("maskTexture"));
    info->setTexture(texture.get(), VRC::PF_A8);
    EXPECT_EQ(manager->getRenderCacheSegMaskInfo("mask"), nullptr);  // still invalid
    info->setValid(true);
    EXPECT_EQ(manager->getRenderCacheSegMaskInfo("mask"), info.get());
    EXPECT_EQ(manager->getRenderCacheSegMaskInfo("plain"), nullptr);
    EXPECT_EQ(manager->getRenderCacheSegMaskInfo("none"), nullptr);
    cache->removeRenderResult("mask");
    cache->removeRenderResult("plain");
}

// A hook filter looks in its own results first, then in the render cache of
// its effect, where the frame-grab filter keeps the records; never a copy.
TEST_F(GlEffectManagerSegMask, HookFiltersFindTheGrabFiltersRecordInTheRenderCache) {
    VQE::RenderCache* cache = manager->getRenderCache();
    ASSERT_NE(cache, nullptr);
    VRC::SharePtr<VRC::Texture> texture(new VRC::Texture("maskTexture"));
    VRC::SharePtr<VQE::SegMaskInfo> cached(new VQE::SegMaskInfo("mask"));
    cached->setTexture(texture.get(), VRC::PF_A8);
    cached->setValid(true);
    cache->setRenderResult("mask", cached);

    VQE::HookFilter hook;
    EXPECT_EQ(hook.getSegMaskInfo("mask"), nullptr) << "a hook outside an effect sees no render cache";
    hook.setEffectInterface(manager.get());
    EXPECT_EQ(hook.getSegMaskInfo("mask"), cached.get());
    EXPECT_EQ(hook.getSegMaskInfo("other"), nullptr);

    VRC::SharePtr<VQE::SegMaskInfo> own(new VQE::SegMaskInfo("mask"));
    own->setTexture(texture.get(), VRC::PF_A8);
    own->setValid(true);
    hook.setSegMaskInfo("mask", own.get());
    EXPECT_EQ(hook.getSegMaskInfo("mask"), own.get()) << "the hook's own results come first";
    own->setValid(false);
    EXPECT_EQ(hook.getSegMaskInfo("mask"), cached.get());
    cached->setValid(false);
    EXPECT_EQ(hook.getSegMaskInfo("mask"), nullptr);
    cache->removeRenderResult("mask");
}

}  // namespace
