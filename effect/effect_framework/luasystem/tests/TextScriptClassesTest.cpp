// The text records in scripts: a style filled in by a script reaches the text
// creator with its own copies of the names, and layout records read back.

#include <gtest/gtest.h>

#include <cstdlib>

#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/TextScriptClasses.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/framework/text/TextCreator.h"

namespace {

using VQE::ScriptTextLayoutParam;
using calv_lua_test::run;

class TextScriptClassesTest : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() { VQE::script::registerCalvorineBuiltins(); }
};

TEST_F(TextScriptClassesTest, StyleFieldsReadAndWriteUnderTheirRecordNames) {
    run(L, "p = Calvorine.VQETextLayoutParam()");
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return p.lineSpacingMult", "1"},
        {"return tostring(p.familyName)", "nil"},
        {"p.fontSize = 48.5 return p.fontSize", "48.5"},
        {"p.textColor = 4278190208 return p.textColor", "4278190208"},  // 0xFF000080
        {"p.shadowColor = 255 return p.shadowColor", "255"},
        {"p.lineWidth = 320.7 return p.lineWidth", "320"},
        {"p.lineBreakMode = 4 p.maxLine = 1 return p.lineBreakMode + p.maxLine", "5"},
        {"p.familyName = 'DejaVu Serif' return p.familyName", "DejaVu Serif"},
        {"p.fontPath = 'fonts/' return p.fontPath", "fonts/"},
        {"p.fontPath = nil return tostring(p.fontPath)", "nil"},
        {"p.fontSize = 'big'",
         "<error: Error in VQETextLayoutParam::fontSize (arg 2), expected 'float' got 'string'>"},
        {"p.familyName = 5",
         "<error: Error in VQETextLayoutParam::familyName (arg 2), expected 'char const *' got 'number'>"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
}

TEST_F(TextScriptClassesTest, AScriptStyleRendersAndItsRecordsReadBack) {
    ASSERT_EQ(run(L, "p = Calvorine.VQETextLayoutParam() p.fontSize = 32 p.textColor = 4294967295 "
                     "p.familyName = 'DejaVu Sans' return 1"),
              "1");
    ScriptTextLayoutParam* style = calv_lua_test::globalObject<ScriptTextLayoutParam>(L, "p");
    ASSERT_NE(style, nullptr);
    // A copy keeps names of its own.
    ScriptTextLayoutParam copy = *style;
    run(L, "p.familyName = 'No Such Family'");
    const VQE::VQETextLayoutParam* record = copy.record();
    ASSERT_NE(record->familyName, nullptr);
    EXPECT_STREQ(record->familyName, "DejaVu Sans");
    EXPECT_STREQ(style->record()->familyName, "No Such Family");

    VQE::VQETextBitmapResult result;
    ASSERT_EQ(VQE::TextCreator::generateBitmapUTF8("AB", 2, record, &result, VQE::VQETextBitmapAtlasAlpha), 0);
    ASSERT_EQ(result.charLayoutCount, 2);
    // Records go to scripts as owned copies.
    VQE::script::ScriptValue<VQE::VQECharLayoutInfo>::push(L, result.charLayouts[1]);
    lua_setglobal(L, "info");
    std::free(result.bitmap);
    delete[] result.charLayouts;
    EXPECT_EQ(run(L, "return info.charId .. ' ' .. info.charCode .. ' ' .. tostring(info.isEmoji)"), "1 66 false");
    EXPECT_EQ(run(L, "return info.texture_right > info.texture_left and info.advance > 0"), "true");
    EXPECT_EQ(run(L, "local c = Calvorine.VQECharLayoutInfo() c.baseline = 3 return c.baseline + c.charId"), "3");
}

}  // namespace
