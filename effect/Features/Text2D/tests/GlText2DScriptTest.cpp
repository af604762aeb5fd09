// The 2D text features as package scripts see them (real Lua): commands with
// strings, code-point tables and layouts, the entity texts and budget, the
// keyboard messages, and the V2 layouts.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Text2D/Text2DFeature.h"
#include "effect/Features/Text2D/Text2DFilter.h"
#include "effect/Features/Text2D/Text2DV2Feature.h"
#include "effect/Features/Text2D/Text2DV2Filter.h"
#include "effect/Features/Text2D/tests/Text2DTestSupport.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/util/message/MainRunLoop.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

using calv_lua_test::run;
using text2d_test::textureResult;

struct Message {
    unsigned id;
    long first, second;
    std::string text;
};

class RecordingReceiver : public VRC::Receiver {
public:
    // Only the keyboard messages: other tests may have left messages queued.
    bool Update(unsigned int id, long first, long second, const char* text) override {
        if (id == 32 || id == 33) got.push_back({id, first, second, text ? text : ""});
        return false;
    }
    std::vector<Message> got;
};

int recordLayout(void* user, unsigned char** bitmap, int* w, int* h, int* n, const char* text, int length,
                 vqe_text_layout_st layout) {
    auto* seen = static_cast<std::vector<std::string>*>(user);
    seen->push_back(std::string(text, static_cast<size_t>(length)) + " " + std::to_string(layout.charSize) + " " +
                    (layout.familyName ? layout.familyName : "-") + " " + (layout.isPlaceholder ? "p" : "-"));
    *bitmap = static_cast<unsigned char*>(std::calloc(16, 1));
    *w = 2;
    *h = 2;
    *n = 1;
    return 0;
}

int recordCodePoints(void* user, unsigned char** bitmap, int* w, int* h, int* n, const uint32_t* text, int length,
                     vqe_text_layout_st layout) {
    auto* seen = static_cast<std::vector<std::string>*>(user);
    std::string s;
    for (int i = 0; i < length; ++i) s += std::to_string(text[i]) + ",";
    seen->push_back(s + " " + std::to_string(layout.charSize));
    *bitmap = static_cast<unsigned char*>(std::calloc(4, 1));
    *w = 2;
    *h = 2;
    *n = 1;
    return 0;
}

template <class Feature, class Filter>
class ScriptFixture : public calv_lua_test::LuaStateTest<text2d_test::GlTextFilterTest<Filter>> {
protected:
    using Base = calv_lua_test::LuaStateTest<text2d_test::GlTextFilterTest<Filter>>;
    static void SetUpTestSuite() {
        VQE::registerEffectScriptClasses();
        Feature::registerScriptClass();
    }
    void SetUp() override {
        text2d_test::GlTextFilterTest<Filter>::SetUp();
        Base::SetUp();
        feature = std::make_unique<Feature>();
        feature->attachProtocol(this->filter);
        VQE::script::pushBaseLuaObject(this->L, feature.get());
        lua_setglobal(this->L, "f");
    }
    void TearDown() override {
        lua_pushnil(this->L);
        lua_setglobal(this->L, "f");
        lua_gc(this->L, LUA_GCCOLLECT, 0);
        feature.reset();
        this->filter = nullptr;
        text2d_test::GlTextFilterTest<Filter>::TearDown();
    }
    std::unique_ptr<Feature> feature;
};

class GlText2DScriptTest : public ScriptFixture<VQE::Text2DFeature, VQE::Text2DFilter> {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_EQ(text.setGenerateBitmapFunc(recordLayout, recordCodePoints, &seen), 0);
    }
    std::vector<std::string> seen;
};

TEST_F(GlText2DScriptTest, CommandsTakeStringsCodePointTablesAndLayouts) {
    EXPECT_EQ(run(L, "return f:pushCommandGenerateUTF8('a', 'hi', 0.05, 0, 0.5, 1, 0, 0, 0)"), "1");
    EXPECT_EQ(run(L, "return f:pushCommandGenerate('b', {72, 105, 33}, 2, 0.1, 0, 0.5, 1, 0, 0, 0)"), "1");
    EXPECT_EQ(run(L, "local l = Calvorine.vqe_text_layout() l.charSize = 33 l.familyName = 'Serif' "
                     "l.isPlaceholder = true return f:pushCommandGenerate('c', 'yo', l)"),
              "1");
    EXPECT_EQ(seen, std::vector<std::string>({"hi 36 - -", "72,105, 72", "yo 33 Serif p"}));
    EXPECT_NE(textureResult(*effect.cache, "c"), nullptr);
    EXPECT_EQ(run(L, "return f:pushCommandMove('a', 'z') + f:pushCommandRemove('a')"), "2");
    EXPECT_TRUE(effect.cache->hasRenderCache("z"));
    EXPECT_FALSE(effect.cache->hasRenderCache("a"));
    EXPECT_EQ(run(L, "f:updateFontPath() f:updateFontPath('x.ttf', 0) return 1"), "1");
    // A length past the table, a non-number in it, or a pointer-like argument is a script error.
    for (const char* bad : {"f:pushCommandGenerate('b', {72}, 2, 0.1, 0, 0.5, 1, 0, 0, 0)",
                            "f:pushCommandGenerate('b', {72, 'x'}, 2, 0.1, 0, 0.5, 1, 0, 0, 0)",
                            "f:pushCommandGenerate('b', 12345, 1, 0.1, 0, 0.5, 1, 0, 0, 0)",
                            "f:pushCommandGenerate('b', 'x', {})"})
        EXPECT_EQ(run(L, std::string("return pcall(function() ") + bad + " end)"), "false") << bad;
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(GlText2DScriptTest, EntityTextsAreListedByGuidAndCountAgainstTheBudget) {
    EXPECT_EQ(run(L, "local c = f:getLuaTextContent() c:setTextContent(9, 'nine', 30) "
                     "c:setTextContent(2, 'two', 10) c:setTextContent(9, 'NINE', 30) "
                     "c:setTextContent(4, 'four', 15) "
                     "return c:getEntityCount() .. ' ' .. c:getEntityGUID(0) .. c:getEntityGUID(1) .. "
                     "c:getEntityGUID(2) .. ' ' .. c:getTextContent(9)"),
              "3 924 NINE");
    EXPECT_EQ(run(L, "return table.concat(f:getTextContent(), ',')"), "two,four,NINE");
    EXPECT_EQ(feature->getTextContent(), std::vector<std::string>({"two", "four", "NINE"}));
    EXPECT_EQ(run(L, "return f:getTextMaxCount()"), "0") << "30 + 10 + 15 against 50";
    EXPECT_EQ(run(L, "local c = f:getLuaTextContent() c:setTextContent(2, nil, 0) c:removeTextContent(4) "
                     "return f:getTextMaxCount() .. ' ' .. c:getEntityCount() .. ' ' .. tostring(c:getTextContent(2))"),
              "20 1 nil");
    EXPECT_EQ(run(L, "f:setMaxCount(100) f:setLanguage('en-US') return f:getTextMaxCount() .. f:getLanguage()"),
              "70en-US");
    EXPECT_TRUE(feature->getLuaTextContent()->isChanged());
}

TEST_F(GlText2DScriptTest, TheContentOutlivesItsFeatureInTheScript) {
    ASSERT_EQ(run(L, "kept = f:getLuaTextContent() kept:setTextContent(1, 'x', 3) return 1"), "1");
    feature.reset();
    filter = nullptr;
    EXPECT_EQ(run(L, "return kept:getTextContent(1)"), "x");
    lua_pushnil(L);
    lua_setglobal(L, "kept");
}

TEST_F(GlText2DScriptTest, KeyboardRequestsReachTheAppAsMessages32And33) {
    VRC::MainRunLoop::instance().bindCurrentThread();
    ASSERT_TRUE(VRC::MessageCenter::init());
    VRC::MainRunLoop::instance().pump();
    RecordingReceiver app;
    ASSERT_TRUE(VRC::MessageCenter::attachAllMsgsReceiver(&app));
    EXPECT_EQ(run(L, "f:showInputKeyboard(3, 140, 'name') f:hideInputKeyboard(1, 2, '') return 1"), "1");
    VRC::MainRunLoop::instance().pump();
    VRC::MessageCenter::detachAllMsgsReceiver(&app);
    VRC::MessageCenter::uninit();
    VRC::MainRunLoop::instance().pump();
    VRC::MainRunLoop::instance().unbindThread();
    ASSERT_EQ(app.got.size(), 2u);
    EXPECT_EQ(app.got[0].id, 32u);
    EXPECT_EQ(app.got[0].first, 3);
    EXPECT_EQ(app.got[0].second, 140);
    EXPECT_EQ(app.got[0].text, "name");
    EXPECT_EQ(app.got[1].id, 33u);
}

class GlText2DV2ScriptTest : public ScriptFixture<VQE::Text2DV2Feature, VQE::Text2DV2Filter> {};

TEST_F(GlText2DV2ScriptTest, LayoutsAreReadThroughLuaTextLayoutInfo) {
    EXPECT_EQ(run(L, "p = Calvorine.VQETextLayoutParam() p.fontSize = 20 "
                     "return f:generateBitmapUTF8('a', 'Hi', p, 3)"),
              "true");
    EXPECT_EQ(run(L, "local l = f:getTextLayoutWithKey('a') "
                     "return l:getCount() .. ' ' .. l:getLineCount() .. ' ' .. l:getCharLayout(1).charCode .. ' ' "
                     ".. tostring(l:getCharLayout(l:getCount()))"),
              "2 0 105 nil");
    EXPECT_EQ(run(L, "return f:generateBitmapUTF32('a', {65, 66, 67}, 3, p, 5)"), "true");
    EXPECT_EQ(run(L, "return f:getTextLayoutWithKey('a'):getCount()"), "3");
    EXPECT_EQ(run(L, "return tostring(f:moveRenderCache('a', 'b')) .. tostring(f:getTextLayoutWithKey('b'))"),
              "truenil");
    EXPECT_EQ(run(L, "return tostring(f:removeRenderCache('a')) .. f:getTextLayoutWithKey('a'):getCount()"),
              "true3");
    EXPECT_TRUE(effect.cache->hasRenderCache("b"));
    EXPECT_FALSE(effect.cache->hasRenderCache("a"));
    EXPECT_EQ(run(L, "return pcall(function() f:generateBitmapUTF8('a', 'Hi', 7, 0) end)"), "false");
}

}  // namespace
