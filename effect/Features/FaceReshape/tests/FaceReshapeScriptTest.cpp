// The reshape feature's script class: its five methods reach the feature,
// and the cast answers nil for other classes.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "effect/Features/FaceReshape/FaceReshapeFeature.h"
#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"

namespace {

class FaceReshapeScript : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() {
        VQE::registerEffectScriptClasses();
        VQE::VQEGlobalFeatureV2::registerScriptClass();
        VQE::FaceReshapeFeature::registerScriptClass();
    }
};

TEST_F(FaceReshapeScript, MethodsReachTheFeatureAndCastsAreChecked) {
    VQE::FaceReshapeFeature feature;
    VQE::script::pushInstance(L, VQE::script::scriptClassOf<VQE::FaceReshapeFeature>(), &feature, false);
    lua_setglobal(L, "reshape");
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"return reshape:setIntensityEyeAndCheek(0.25, 0.5)", "0"},
        {"return reshape:setIntensityByType(23, 0.75)", "0"},
        {"reshape:setFeatureEnable(3) return reshape:getFeatureEnable()", "3"},
        {"return tostring(Calvorine.castFaceReshapeFeature(reshape)):match('^%S+')", "FaceReshapeFeature"},
        {"return tostring(Calvorine.castFaceReshapeFeature(Calvorine.VQEGlobalFeatureV2()))", "nil"},
        {"return tostring(Calvorine.castFaceReshapeFeature(nil))", "nil"},
        {"return select(2, pcall(function() reshape:setIntensityByType('x', 1) end)) ~= nil", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(calv_lua_test::run(L, c.code), c.expected);
    }
    EXPECT_FLOAT_EQ(feature.getEyeIntensity(), 0.25f);
    EXPECT_FLOAT_EQ(feature.getCheekIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(feature.getPartIntensity(23), 0.75f);
    EXPECT_EQ(calv_lua_test::run(L, "return reshape:setIntensity(0.1)"), "0");
    EXPECT_FLOAT_EQ(feature.getCheekIntensity(), 0.1f);
}

}  // namespace
