// The 2D sticker V3 feature from a real package and its clip control as
// package scripts see it (real Lua): play, pause, seek, script quads,
// opacity, appear by index and the checked cast.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "effect/Features/2DStickerV3/Sticker2DV3Feature.h"
#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"
#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/base/Image2DManager.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"

namespace VQE {
namespace {

using calv_lua_test::run;

const char* kSticker = R"({"texturefiles": ["a.png", "b.png", "c.png"], "parts": {"e": {"c": {
  "textureIdx": {"type": "image", "range": [0, 2]},
  "width": 64, "height": 32, "transformType": "FOLLOW", "zorder": 0,
  "transformParams": {"relation": {"face106": 1}, "relationIndex": [0, 1, 2],
    "position": {"point0": {"point": [{"relationType": "face106", "relationRef": 0, "idx": "46", "weight": 1}],
                            "anchor": [0.5, 0.5]}},
    "scale": {"scaleX": {"start_idx": {"relationType": "face106", "relationRef": 0, "idx": "0"},
                         "end_idx": {"relationType": "face106", "relationRef": 0, "idx": "32"}, "factor": 1}}}}}}})";

class Sticker2DV3ScriptTest : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() {
        registerEffectScriptClasses();
        VQEGlobalFeatureV2::registerScriptClass();
        Sticker2DV3Feature::registerScriptClass();
        Sticker2DV3Feature::registerFeature();
    }
    void SetUp() override {
        calv_lua_test::LuaStateTest<>::SetUp();
        const auto dir = calv_lua_test::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        calv_lua_test::writeFile(dir / "sticker.json", kSticker);
        calv_lua_test::writeFile(dir / "content.json", R"({"tag": "s", "content": {"path": "sticker.json"}})");
        m_feature = std::make_unique<Sticker2DV3Feature>();
        ASSERT_EQ(m_feature->initWithFile(dir.string()), 0);
        m_filter = dynamic_cast<Sticker2DV3Filter*>(m_feature->getRenderProtocol());
        ASSERT_NE(m_filter, nullptr);
        script::pushBaseLuaObject(L, m_feature.get());
        lua_setglobal(L, "feature");
        ASSERT_EQ(run(L, "s = Calvorine.castSticker2DV3Feature(feature) return tostring(s ~= nil)"), "true");
    }
    void TearDown() override {
        lua_pushnil(L);
        lua_setglobal(L, "s");
        m_feature.reset();
    }
    ImageBaseProcessor* processor() { return m_filter->getImage2DManager()->getProcessor("s:e", "c"); }

    std::unique_ptr<Sticker2DV3Feature> m_feature;
    Sticker2DV3Filter* m_filter = nullptr;
};

TEST_F(Sticker2DV3ScriptTest, PlayPauseAndSeek) {
    ASSERT_NE(processor(), nullptr);
    EXPECT_FALSE(processor()->isAppear());
    EXPECT_EQ(run(L, "s:playClip('e', 'c', 7, 2) return 1"), "1");
    EXPECT_TRUE(processor()->isAppear());
    EXPECT_EQ(run(L, "s:resumeClip('e', 'c', false) return 1"), "1");
    EXPECT_NE(processor()->getPauseMask() & Sticker2DV3Filter::REASON_SCRIPT, 0u);
    EXPECT_EQ(run(L, "s:resumeClip('e', 'c', true) s:seek('e', 'c', 2) return 1"), "1");
    EXPECT_EQ(processor()->getPauseMask(), 0u);
    EXPECT_EQ(run(L, "return s:setClipFps('e', 'c', 10)"), "true");
    EXPECT_EQ(run(L, "return s:setClipFps('e', 'nope', 10)"), "false");
    EXPECT_EQ(run(L, "s:playClip(nil, 'c', 0, 1) return 1"), "1") << "a nil name is refused, not an error";
    EXPECT_EQ(run(L, "return select(2, pcall(function() s:playClip('e', 'c', 'x', 1) end)) ~= nil"), "true");
}

TEST_F(Sticker2DV3ScriptTest, ScriptQuads) {
    EXPECT_EQ(run(L, "s:setVertices('e', 'c', 2, 0.5, 0.5) local v = s:getVertices('e', 'c') "
                     "return #v .. ':' .. v[1].x .. ',' .. v[2].y .. ',' .. v[3].x .. ',' .. v[3].y .. ',' .. v[4].x"),
              "4:0,0,0.5,0.5,0");
    EXPECT_EQ(run(L, "s:setVertices('e', 'c', 4, 0.9, 0.9) return s:getVertices('e', 'c')[3].x"), "0.5");
    EXPECT_EQ(run(L, "local v = s:getVertices('e', 'unknown') return #v .. ':' .. v[1].x .. ',' .. v[4].y"), "4:-1,-1");
    EXPECT_EQ(run(L, "return #s:getVerticesByIndex('e', 'unknown', 0)"), "0");
    EXPECT_EQ(run(L, "s:unsetVertices('e', 'c') return 1"), "1");
}

TEST_F(Sticker2DV3ScriptTest, AlphaAndAppearByIndex) {
    EXPECT_EQ(run(L, "return s:setClipAlpha('e', 'c', -2)"), "false");
    auto* param = static_cast<vqe_filter_2dsticker_v3_st*>(m_filter->getParam());
    EXPECT_FLOAT_EQ(param->findClip("e", "c")->alphaFactor, 0.f);
    EXPECT_FALSE(processor()->isAppear());
    EXPECT_EQ(run(L, "s:appearClipByIndex('e', 'c', 1, true) return 1"), "1");
    EXPECT_TRUE(processor()->isAppear());
}

TEST_F(Sticker2DV3ScriptTest, CastAndFeatureClass) {
    VQEGlobalFeatureV2 other;
    script::pushBaseLuaObject(L, &other);
    lua_setglobal(L, "other");
    EXPECT_EQ(run(L, "return tostring(Calvorine.castSticker2DV3Feature(other))"), "nil");
    EXPECT_EQ(run(L, "return tostring(Calvorine.castSticker2DV3Feature(nil))"), "nil");
    lua_pushnil(L);
    lua_setglobal(L, "other");
    EXPECT_EQ(run(L, "return feature:initWithConfig()"), "-1");
    EXPECT_EQ(run(L, "return tostring(feature:getRenderProtocol() ~= nil)"), "true");
    EXPECT_EQ(m_feature->getType(), "2DStickerV3");
}

TEST(Sticker2DV3FeatureTest, WithoutAFilterEveryOperationAnswersTheDefault) {
    Sticker2DV3Feature feature;
    EXPECT_EQ(feature.getVertices("e", "c"), std::vector<VRC::Vec2>(4, VRC::Vec2(-1, -1)));
    EXPECT_TRUE(feature.getVerticesByIndex("e", "c", 0).empty());
    EXPECT_FALSE(feature.setClipAlpha("e", "c", 1.f));
    EXPECT_FALSE(feature.setClipRenderCache("e", "c", "k"));
    feature.playClip("e", "c", 0, 1.f);
    EXPECT_EQ(feature.initWithConfig(nullptr), -1);
    EXPECT_STREQ(feature.getClassName(), "Sticker2DV3Feature");
}

}  // namespace
}  // namespace VQE

namespace VQE {
namespace {

std::string packageDir() { return std::string(CALV_SOURCE_DIR) + "/effect/Features/2DStickerV3/resources/sticker_v3/"; }

// The example package: its clips load through the feature and its script
// plays, pauses and moves them.
class Sticker2DV3PackageScriptTest : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() {
        registerEffectScriptClasses();
        Sticker2DV3Feature::registerScriptClass();
        Sticker2DV3Feature::registerFeature();
    }
};

TEST_F(Sticker2DV3PackageScriptTest, ExamplePackagePlaysPausesAndMovesItsClips) {
    Sticker2DV3Feature feature;
    ASSERT_EQ(feature.initWithFile(packageDir() + "sticker"), 0);
    auto* filter = dynamic_cast<Sticker2DV3Filter*>(feature.getRenderProtocol());
    ASSERT_NE(filter, nullptr);
    auto* param = static_cast<vqe_filter_2dsticker_v3_st*>(filter->getParam());
    ASSERT_NE(param->findClip("screen", "banner"), nullptr);
    EXPECT_EQ(param->findClip("screen", "shared")->type, "texture");
    EXPECT_EQ(param->findClip("face", "mask")->transformParams.stretchType, 1);
    EXPECT_EQ(param->findClip("hands", "ribbon")->idx, (std::vector<int32_t>{2, 3}));
    Image2DManager* images = filter->getImage2DManager();
    ASSERT_NE(images, nullptr);

    std::ifstream in(packageDir() + "sticker/event.lua");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(luaL_dostring(L, text.str().c_str()), 0) << lua_tostring(L, -1);
    script::pushBaseLuaObject(L, &feature);
    lua_setglobal(L, "feature");
    EXPECT_EQ(run(L, "EventHandles.onStart(feature) return 1"), "1");
    for (const auto& key : {std::make_pair("screen", "banner"), std::make_pair("face", "mask"),
                            std::make_pair("hands", "ribbon"), std::make_pair("screen", "shared")}) {
        ImageBaseProcessor* p = images->getProcessor(std::string("sticker_v3:") + key.first, key.second);
        ASSERT_NE(p, nullptr) << key.second;
        EXPECT_TRUE(p->isAppear()) << key.second;
    }
    ImageBaseProcessor* banner = images->getProcessor("sticker_v3:screen", "banner");
    EXPECT_EQ(run(L, "EventHandles.onUpdate(feature, 1) return 1"), "1");
    EXPECT_EQ(banner->getPauseMask(), 0u);
    EXPECT_EQ(filter->getVertices("screen", "shared")[1].x, 0.9f);
    EXPECT_EQ(run(L, "EventHandles.onUpdate(feature, 2.5) return 1"), "1");  // 3.5 s: paused, quad released
    EXPECT_NE(banner->getPauseMask() & Sticker2DV3Filter::REASON_SCRIPT, 0u);
    lua_pushnil(L);
    lua_setglobal(L, "feature");
}

}  // namespace
}  // namespace VQE
