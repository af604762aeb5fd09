// The hook filter and the segmentation-mask records as package scripts see them.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "effect/Features/GeneralEffect/GeneralEffectScript.h"
#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/core/Texture.h"

namespace {

using calv_lua_test::run;

class GeneralEffectScript : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() { VQE::registerGeneralEffectScriptClasses(); }
};

TEST_F(GeneralEffectScript, HookFilterMethods) {
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"h = Calvorine.HookFilter() return tostring(h ~= nil)", "true"},
        {"return tostring(Calvorine.HookFilter(false) ~= nil)", "true"},
        {"return h:getFloatData('none')", "0"},
        {"return #h:getFloatArray('none')", "0"},
        {"h:pushHookCommand('a', 0) h:pushHookCommand('b', 1001, 1, 2, {3, 4}, 'text') return 'ok'", "ok"},
        {"return tostring(h:getSegMaskInfo('none'))", "nil"},
        {"return tostring(Calvorine.castHookFilter(h) ~= nil)", "true"},
        {"return tostring(Calvorine.castHookFilter(nil))", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
    for (const char* code : {"return Calvorine.HookFilter(1)", "return h:pushHookCommand('a')",
                             "return h:pushHookCommand('a', 0, 1, 2, {'x'}, 't')", "return h:getFloatData(3)",
                             "return h:pushHookCommand('a', 0, 1, 2, 3, 't')"}) {
        EXPECT_EQ(run(L, code).rfind("<error", 0), 0u) << code;
    }
}

TEST_F(GeneralEffectScript, SegMaskInfoFieldsAndContourIndexing) {
    VQE::HookFilter hook;
    VRC::SharePtr<VQE::SegMaskInfo> info(new VQE::SegMaskInfo("mask"));
    VRC::SharePtr<VRC::Texture> texture(new VRC::Texture("maskTexture"));
    info->setTexture(texture.get(), VRC::PF_A8);
    info->setRegion(VQE::vqe_rectf_t{0.25f, 0.5f, 0.75f, 1.f});
    info->scaleX = 2.0;
    info->param3 = 4.5f;
    info->matrix[5] = 9.0;
    VQE::ContourInfo a;
    a.points = {VRC::Vec2(1.f, 2.f), VRC::Vec2(3.f, 4.f)};
    a.keypoint_position = {7, -1};
    a.skeleton_idx = 1;
    VQE::ContourInfo b;
    b.points = {VRC::Vec2(5.f, 6.f)};
    info->contours.push_back(a);
    info->contours.push_back(b);
    info->setValid(true);
    hook.setSegMaskInfo("mask", info.get());
    VQE::script::pushBaseLuaObject(L, &hook);
    lua_setglobal(L, "hook");

    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"s = Calvorine.castHookFilter(hook):getSegMaskInfo('mask') return s.rect[1] .. ' ' .. s.rect[4]", "0.25 1"},
        {"return s.scaleX .. ' ' .. s.param3 .. ' ' .. s.matrix[6]", "2 4.5 9"},
        {"return tostring(s:getTexture() ~= nil)", "true"},
        {"c = s.contours return c:size()", "2"},
        {"return c:__getitem(0).points[2].x .. ' ' .. c:get(0).keypoint_position[2]", "3 -1"},
        {"return c:__getitem(1).skeleton_idx", "0"},
        {"return #c:mergeContourPoints()", "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
    EXPECT_NE(run(L, "return c:__getitem(-1)").find("number must not be negative"), std::string::npos);
    EXPECT_NE(run(L, "return c:__getitem(2)").find("in vector::__getitem__()"), std::string::npos);
    EXPECT_EQ(run(L, "s.scaleX = 3 return s.scaleX").rfind("<error", 0), 0u);
    // A record invalidated afterwards is no longer handed out.
    info->setValid(false);
    EXPECT_EQ(run(L, "return tostring(Calvorine.castHookFilter(hook):getSegMaskInfo('mask'))"), "nil");
    // Other results under a name never read as a record.
    EXPECT_EQ(run(L, "return tostring(Calvorine.castHookFilter(hook):getSegMaskInfo('inputTexture_TImage'))"), "nil");
    run(L, "hook = nil s = nil c = nil collectgarbage()");
    hook.setSegMaskInfo("mask", nullptr);
}

}  // namespace
