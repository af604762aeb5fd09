// The effect manager, the image-sequence player, the general-effect and
// makeup features and the hand module's result as package scripts see them.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/ImageProcessor.h"
#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"
#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/base/EffectManager.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/Image2DManager.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "vision/api/HandApi.h"

namespace {

using calv_lua_test::globalObject;
using calv_lua_test::run;

// A whole effect manager and a script state that sees it as `effect`.
class GlEffectManagerScript : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        em_test::GlEffectManagerFixture::SetUp();
        VQE::FeatureRegisterConfig::registerFeatures();
        scripts = std::make_unique<LuaScriptsMgr>();
        ASSERT_TRUE(scripts->Init());
        L = scripts->getState();
        VQE::script::pushBaseLuaObject(L, manager.get());
        lua_setglobal(L, "effect");
    }
    void TearDown() override {
        scripts.reset();
        em_test::GlEffectManagerFixture::TearDown();
    }
    template <class T, class As>
    void setGlobal(const char* name, T* object) {
        VQE::script::pushInstance(L, VQE::script::scriptClassOf<As>(), static_cast<As*>(object), false);
        lua_setglobal(L, name);
    }

    std::unique_ptr<LuaScriptsMgr> scripts;
    lua_State* L = nullptr;
};

TEST_F(GlEffectManagerScript, CastsAnswerObjectsOfTheirClassAndNilForOthers) {
    VQE::GeneralEffectFeature general;
    VQE::FaceMakeupV2Feature makeup;
    setGlobal<VQE::GeneralEffectFeature, VQE::VQEBaseFeature>("general", &general);
    setGlobal<VQE::FaceMakeupV2Feature, VQE::VQEBaseFeature>("makeup", &makeup);
    setGlobal<VQE::EffectManager, VQE::LuaEventBase>("host", manager.get());
    const std::pair<const char*, const char*> cases[] = {
        {"return tostring(Calvorine.castEffectManager(effect)):match('^%S+')", "EffectManager"},
        {"return tostring(Calvorine.castEffectManager(host)):match('^%S+')", "EffectManager"},
        {"return Calvorine.castEffectManager(nil)", "nil"},
        {"return Calvorine.castEffectManager(general)", "nil"},
        {"return Calvorine.castEffectManager(Calvorine.BaseLuaObject())", "nil"},
        {"return tostring(Calvorine.castGeneralEffectFeature(general)):match('^%S+')", "GeneralEffectFeature"},
        {"return Calvorine.castGeneralEffectFeature(makeup)", "nil"},
        {"return tostring(Calvorine.castFaceMakeupV2Feature(makeup)):match('^%S+')", "FaceMakeupV2Feature"},
        {"return Calvorine.castFaceMakeupV2Feature(general)", "nil"},
        // The makeup class carries the feature-base methods.
        {"return type(Calvorine.castFaceMakeupV2Feature(makeup).addTimer)", "function"},
        {"return Calvorine.castGeneralEffectFeature(general):getFeatureEnable()", "0"},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(run(L, code), expected) << code;
}

// The record the frame-grab filter keeps reaches the script through the
// effect and through a hook filter, as the same object.
TEST_F(GlEffectManagerScript, RenderCacheSegMaskInfoIsTheCachedRecord) {
    VQE::RenderCache* cache = manager->getRenderCache();
    ASSERT_NE(cache, nullptr);
    VRC::SharePtr<VRC::Texture> texture(new VRC::Texture("maskTexture"));
    VRC::SharePtr<VQE::SegMaskInfo> record(new VQE::SegMaskInfo("mask"));
    record->setTexture(texture.get(), VRC::PF_A8);
    record->setValid(true);
    cache->setRenderResult("mask", record);
    VQE::HookFilter hook;
    hook.setEffectInterface(manager.get());
    setGlobal<VQE::HookFilter, VQE::HookFilter>("hook", &hook);

    EXPECT_EQ(run(L, "viaEffect = Calvorine.castEffectManager(effect):getRenderCacheSegMaskInfo('mask') "
                     "viaHook = hook:getSegMaskInfo('mask') return 'ok'"),
              "ok");
    EXPECT_EQ(globalObject<VQE::SegMaskInfo>(L, "viaEffect"), record.get());
    EXPECT_EQ(globalObject<VQE::SegMaskInfo>(L, "viaHook"), record.get());
    EXPECT_EQ(run(L, "return Calvorine.castEffectManager(effect):getRenderCacheSegMaskInfo('other')"), "nil");
    EXPECT_EQ(run(L, "viaEffect = nil viaHook = nil collectgarbage() return 'ok'"), "ok");
    cache->removeRenderResult("mask");
}

// A script-made manager given the effect loads frames through the effect's
// image cache; the player addProcessor answers plays them.
TEST_F(GlEffectManagerScript, AddProcessorAnswersAPlayerThatPlaysTheSequence) {
    const auto dir = calv_lua_test::scratchDir("script_sequence");
    const std::vector<std::vector<unsigned char>> frames = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(platform::testing::writePng((dir / ("f_" + std::to_string(i) + ".png")).string(),
                                                frames[i].data(), 1, 1));
    manager->getRenderManager()->initRenderEngine();  // as the first frame does
    ASSERT_EQ(run(L, "mgr = Calvorine.Image2DManager(Calvorine.castEffectManager(effect)) return 'ok'"), "ok");
    VQE::Image2DManager* images = globalObject<VQE::Image2DManager>(L, "mgr");
    ASSERT_NE(images, nullptr);
    images->setEffectRootDir(dir.string());
    ASSERT_EQ(run(L, "player = mgr:addProcessor('k', 'seq', 3, {'f_%d.png'}, 10) "
                     "return tostring(player):match('^%S+')"),
              "ImageProcessor");
    EXPECT_EQ(globalObject<VQE::ImageProcessor>(L, "player"),
              dynamic_cast<VQE::ImageProcessor*>(images->getProcessor("k", "seq")));
    VRC::RenderEngine* engine = manager->getRenderManager()->getRenderEngine();
    auto pixelOf = [&](const char* code) {
        EXPECT_EQ(run(L, std::string("frame = ") + code + " return tostring(frame ~= nil)"), "true") << code;
        VRC::Texture* texture = globalObject<VRC::Texture>(L, "frame");
        std::vector<unsigned char> px(4, 0);
        if (texture) engine->getRenderDevice()->readPixels(VRC::Viewport(0, 0, 1, 1), VRC::PF_RGBA8, px.data(), texture);
        return px;
    };
    EXPECT_EQ(run(L, "player:setAppear(true) player:setPlay(1) return player:isPlaying()"), "true");
    EXPECT_EQ(pixelOf("player:getFrame(false)"), frames[0]);
    EXPECT_EQ(run(L, "player:stepBy(0.1) return player:getCurFrameIndex()"), "1");
    EXPECT_EQ(pixelOf("player:getFrame(false)"), frames[1]);
    EXPECT_EQ(run(L, "player:gotoFrame(2) return player:getCurFrameIndex()"), "2");
    EXPECT_EQ(pixelOf("player:getFrame(false)"), frames[2]);
    EXPECT_EQ(run(L, "player:setReset() return player:getCurFrameIndex()"), "0");
    EXPECT_EQ(run(L, "frame = nil player = nil mgr = nil collectgarbage() return 'ok'"), "ok");
}

TEST_F(GlEffectManagerScript, HandResultListsTheModulesHands) {
    vision::HSHandResult result{};
    result.hand_count = 1;
    result.p_hands[0].id = 7;
    result.p_hands[0].rect = AIRect{10, 20, 30, 40};
    result.p_hands[0].key_points[9] = ZVKeyPoint{12.5f, 33.f, true};
    result.p_hands[0].action = 3;
    VQE::script::pushInstance(L, VQE::script::scriptClassOf<vision::HSHandResult>(), &result, false);
    lua_setglobal(L, "hands");
    EXPECT_EQ(run(L, "local h = hands.p_hands[0] return hands.hand_count .. ' ' .. hands.p_hands:size() .. ' ' .. "
                     "h.id .. ' ' .. h.action .. ' ' .. h.rect.left .. ' ' .. h.rect.bottom .. ' ' .. "
                     "h.key_points[9].x .. ' ' .. tostring(h.key_points[9].is_detect)"),
              "1 2 7 3 10 40 12.5 true");
    EXPECT_EQ(run(L, "return Calvorine.HandResult().hand_count"), "0");
}

}  // namespace
