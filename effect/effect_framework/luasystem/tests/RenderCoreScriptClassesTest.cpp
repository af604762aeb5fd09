// The render core's values, bundle and geometry, the chain node and the
// image-sequence manager as package scripts see them: tables of snippets run
// in a sandboxed state with the value or error text each must give, and the
// native side of what scripts hand over (lines, emissions, polygons, handles,
// bundle views, deleted nodes).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/ImageProcessor.h"
#include "effect/base/Image2DManager.h"
#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/ChainScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/RenderCoreScriptClasses.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/framework/geometry/Box2D.h"
#include "render_core/framework/geometry/Curve2D.h"
#include "render_core/framework/geometry/Polygon.h"

namespace {

using calv_lua_test::LuaStateTest;
using calv_lua_test::globalObject;
using calv_lua_test::run;

struct SnippetCase {
    const char* name;
    const char* code;
    const char* expect;  // the result text, or the start of "<error: ...>"
};

std::string caseName(const ::testing::TestParamInfo<SnippetCase>& info) { return info.param.name; }

void expectSnippet(lua_State* L, const SnippetCase& c) {
    const std::string got = run(L, std::string("local C = Calvorine\n") + c.code);
    const std::string expect = c.expect;
    if (expect.rfind("<error: ", 0) == 0)
        EXPECT_EQ(got.rfind(expect, 0), 0u) << c.code << "\n  gave " << got;
    else
        EXPECT_EQ(got, expect) << c.code;
}

// ------------------------------------------------------------ values

class ScriptValues : public LuaStateTest<::testing::TestWithParam<SnippetCase>> {};

TEST_P(ScriptValues, Snippet) { expectSnippet(L, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptValues,
    ::testing::Values(
        SnippetCase{"ColorFields", "local c = C.Color(0.5, 0.25, 1, 0) return c.r + c.g + c.b + c.a", "1.75"},
        SnippetCase{"ColorDefaultIsOpaqueBlack", "local c = C.Color() return c.r .. ' ' .. c.a", "0 1"},
        SnippetCase{"ColorWrite", "local c = C.Color() c.g = 0.5 return c.g", "0.5"},
        SnippetCase{"ColorWrongArity", "return C.Color(1, 2)",
                    "<error: Wrong arguments for overloaded function 'Color::Color'"},
        SnippetCase{"ColorFieldTypeChecked", "local c = C.Color() c.r = 'red'",
                    "<error: Error in Color::r (arg 2), expected 'float' got 'string'>"},
        SnippetCase{"ViewportFields", "local v = C.Viewport(1, -2, 30, 40) return v.m_left + v.m_bottom + v.m_width + v.m_height",
                    "69"},
        SnippetCase{"ViewportNegativeWidthRefused", "return C.Viewport(0, 0, -1, 5)",
                    "<error: Error in Viewport::Viewport (arg 4), expected 'unsigned int in 0..4294967295' got '-1'>"},
        SnippetCase{"ViewportFieldOutOfRange", "local v = C.Viewport() v.m_height = 2^40",
                    "<error: Error in Viewport::m_height (arg 2), expected 'unsigned int in 0..4294967295'"},
        SnippetCase{"ViewportFieldTruncates", "local v = C.Viewport() v.m_width = 7.9 return v.m_width", "7"},
        SnippetCase{"Vec2", "local v = C.Vec2(1, 2) v.x = 5 return v.x + v.y", "7"},
        SnippetCase{"Vec3", "return C.Vec3(1, 2, 3).z", "3"},
        SnippetCase{"Vec4", "return C.Vec4(1, 2, 3, 4).w", "4"},
        SnippetCase{"Vec4Default", "local v = C.Vec4() return v.x + v.y + v.z + v.w", "0"},
        SnippetCase{"VecNotANumber", "return C.Vec3(1, 'a', 3)",
                    "<error: Wrong arguments for overloaded function 'Vec3::Vec3'"},
        // Records are copied in and out: a later change of one copy is not seen by the other.
        SnippetCase{"CopiesAreIndependent",
                    "local a = C.Vec2(1, 2) local b = C.Box2D(a, C.Vec2(3, 4)) a.x = 9 local m = b.m_min m.y = 7 "
                    "return b.m_min.x .. ' ' .. b.m_min.y",
                    "1 2"},
        SnippetCase{"NoSuchField", "local v = C.Vec2() v.q = 1", "<error: Error in Vec2: no writable attribute 'q'>"}),
    caseName);

// ------------------------------------------------------------ CBundle

class ScriptBundle : public LuaStateTest<::testing::TestWithParam<SnippetCase>> {};

TEST_P(ScriptBundle, Snippet) { expectSnippet(L, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptBundle,
    ::testing::Values(
        SnippetCase{"SetIntTruncates", "local b = C.CBundle() b:SetInt('k', 3.9) return b:GetInt('k')", "3"},
        SnippetCase{"SetIntNegativeTruncatesTowardZero", "local b = C.CBundle() b:SetInt('k', -2.7) return b:GetInt('k')",
                    "-2"},
        SnippetCase{"SetIntOutOfRange", "local b = C.CBundle() b:SetInt('k', 2^40)",
                    "<error: Error in CBundle::SetInt (arg 3), expected 'int in -2147483648..2147483647'"},
        SnippetCase{"GetIntClampsDouble", "local b = C.CBundle() b:SetDouble('k', 1e20) return b:GetInt('k')",
                    "2147483647"},
        SnippetCase{"GetIntOfNaNIsZero", "local b = C.CBundle() b:SetDouble('k', 0/0) return b:GetInt('k')", "0"},
        SnippetCase{"MissingInt", "return C.CBundle():GetInt('none')", "0"},
        SnippetCase{"MissingFloat", "return C.CBundle():GetFloat('none')", "0"},
        SnippetCase{"MissingDouble", "return C.CBundle():GetDouble('none')", "0"},
        SnippetCase{"MissingBool", "return C.CBundle():GetBool('none')", "false"},
        SnippetCase{"MissingString", "return C.CBundle():GetString('none')", ""},
        SnippetCase{"MissingHandle", "return C.CBundle():GetHandle('none')", "nil"},
        SnippetCase{"MissingFloatArray", "return #C.CBundle():GetFloatArray('none')", "0"},
        SnippetCase{"MissingBundleIsEmpty",
                    "local v = C.CBundle():GetBundle('none') return tostring(v:ContainsKey('a')) .. v:GetInt('a')",
                    "false0"},
        SnippetCase{"FloatAndDouble",
                    "local b = C.CBundle() b:SetFloat('f', 0.5) b:SetDouble('d', 0.1) return b:GetFloat('f') + b:GetDouble('d')",
                    "0.6"},
        SnippetCase{"BoolAndString",
                    "local b = C.CBundle() b:SetBool('b', true) b:SetString('s', 'a\\0b') return tostring(b:GetBool('b')) .. #b:GetString('s')",
                    "true3"},
        // Getters check the stored kind: another kind reads like a missing key.
        SnippetCase{"StringReadAsInt", "local b = C.CBundle() b:SetString('k', '12') return b:GetInt('k')", "0"},
        SnippetCase{"NumberReadAsString", "local b = C.CBundle() b:SetInt('k', 12) return b:GetString('k')", ""},
        SnippetCase{"ContainsKey",
                    "local b = C.CBundle() b:SetInt('k', 1) return tostring(b:ContainsKey('k')) .. tostring(b:ContainsKey('x'))",
                    "truefalse"},
        SnippetCase{"FloatArrayIsACopy",
                    "local b = C.CBundle() local t = {1, 2.5} b:SetFloatArray('a', t) t[2] = 9 local out = b:GetFloatArray('a') "
                    "out[1] = 7 return #out .. ' ' .. b:GetFloatArray('a')[1] .. ' ' .. out[2]",
                    "2 1 2.5"},
        SnippetCase{"FloatArrayOfStringsRefused", "C.CBundle():SetFloatArray('a', {1, 'x'})",
                    "<error: Error in CBundle::SetFloatArray (arg 3), expected 'std::vector< float > const &' got 'table'>"},
        SnippetCase{"SetHandleNumberRefused", "C.CBundle():SetHandle('h', 5)",
                    "<error: Error in CBundle::SetHandle (arg 3), expected 'void *' got 'number'>"},
        SnippetCase{"SetHandleNilClears", "local b = C.CBundle() b:SetHandle('h', nil) return b:GetHandle('h')", "nil"},
        SnippetCase{"KeyMustBeString", "C.CBundle():GetInt(1)",
                    "<error: Error in CBundle::GetInt (arg 2), expected 'std::string const &' got 'number'>"},
        SnippetCase{"ArgCount", "C.CBundle():SetInt('k')", "<error: Error in CBundle::SetInt expected 3..3 args, got 2>"},
        SnippetCase{"SelfChecked", "local b = C.CBundle() b.GetInt(C.Vec2(), 'k')",
                    "<error: Error in CBundle::GetInt (arg 1), expected 'VRC::CBundle' got 'userdata'>"},
        // A view keeps its parent alive after the script dropped the parent.
        SnippetCase{"ViewOutlivesParentVariable",
                    "local v do local b = C.CBundle() v = b:GetBundle('n') end collectgarbage() collectgarbage() "
                    "return v:GetInt('a')",
                    "0"}),
    caseName);

class ScriptBundleNative : public LuaStateTest<> {};

// A handle stored by native code comes back identical through the script,
// which can neither read nor forge it.
TEST_F(ScriptBundleNative, HandleTravelsBetweenBundlesUnchanged) {
    int object = 42;
    VRC::CBundle source, target;
    source.SetHandle("h", &object);
    VQE::script::BundleLoan lentSource(&source), lentTarget(&target);
    lentSource.push(L);
    lua_setglobal(L, "src");
    lentTarget.push(L);
    lua_setglobal(L, "dst");
    EXPECT_EQ(run(L, "local h = src:GetHandle('h') dst:SetHandle('copy', h) return type(h)"), "userdata");
    EXPECT_EQ(target.GetHandle("copy"), &object);
    EXPECT_EQ(run(L, "return src:GetHandle('h') == dst:GetHandle('copy')"), "true");
}

TEST_F(ScriptBundleNative, LoanEndsWithItsScope) {
    VRC::CBundle bundle;
    {
        VQE::script::BundleLoan loan(&bundle);
        loan.push(L);
        lua_setglobal(L, "b");
        EXPECT_EQ(run(L, "b:SetInt('k', 5) view = b:GetBundle('n') return b:GetInt('k')"), "5");
        EXPECT_EQ(bundle.GetInt("k"), 5);
    }
    EXPECT_EQ(run(L, "return b:GetInt('k')"),
              "<error: Error in CBundle::GetInt (arg 1), expected 'VRC::CBundle' got 'userdata'>");
    EXPECT_EQ(run(L, "return view:GetInt('a')"),
              "<error: Error in CBundle::GetInt (arg 1), expected 'VRC::CBundle' got 'userdata'>");
}

// A view finds its key again on every use: removed reads empty, replaced reads
// the new bundle, and writes reach the nested bundle of the parent.
TEST_F(ScriptBundleNative, ViewFollowsItsKey) {
    VRC::CBundle root, nested;
    nested.SetInt("a", 1);
    root.SetBundle("n", nested);
    VQE::script::BundleLoan loan(&root);
    loan.push(L);
    lua_setglobal(L, "b");
    EXPECT_EQ(run(L, "v = b:GetBundle('n') v:SetInt('w', 2) return v:GetInt('a')"), "1");
    ASSERT_NE(root.GetBundle("n"), nullptr);
    EXPECT_EQ(root.GetBundle("n")->GetInt("w"), 2);

    root.Remove("n");
    EXPECT_EQ(run(L, "return tostring(v:ContainsKey('a')) .. v:GetInt('a') .. '[' .. v:GetString('a') .. ']'"),
              "false0[]");
    EXPECT_EQ(run(L, "v:SetInt('lost', 3) return v:GetInt('lost')"), "0");  // nowhere to write: logged
    EXPECT_FALSE(root.ContainsKey("n"));

    root.SetInt("n", 5);  // another kind under the key
    EXPECT_EQ(run(L, "return v:GetInt('a')"), "0");
    nested.SetInt("a", 8);
    root.SetBundle("n", nested);
    EXPECT_EQ(run(L, "return v:GetInt('a')"), "8");
}

TEST_F(ScriptBundleNative, CopyIsIndependent) {
    VRC::CBundle bundle;
    bundle.SetString("s", "x");
    VQE::script::pushBundleCopy(L, bundle);
    lua_setglobal(L, "b");
    EXPECT_EQ(run(L, "b:SetString('s', 'y') return b:GetString('s')"), "y");
    EXPECT_EQ(*bundle.GetString("s"), "x");
    lua_getglobal(L, "b");
    VRC::CBundle* seen = nullptr;
    ASSERT_TRUE(VQE::script::bundleArg(L, -1, &seen));
    lua_pop(L, 1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(*seen->GetString("s"), "y");
}

// ------------------------------------------------------------ geometry

class ScriptGeometry : public LuaStateTest<::testing::TestWithParam<SnippetCase>> {};

TEST_P(ScriptGeometry, Snippet) { expectSnippet(L, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptGeometry,
    ::testing::Values(
        SnippetCase{"BoxesSharingAnEdgeIntersect",
                    "local a = C.Box2D(C.Vec2(0, 0), C.Vec2(1, 1)) local b = C.Box2D(C.Vec2(1, 0), C.Vec2(2, 1)) "
                    "return a:intersects(b)",
                    "true"},
        SnippetCase{"BoxDoesNotContainItself", "local a = C.Box2D(C.Vec2(0, 0), C.Vec2(1, 1)) return a:contain(a)",
                    "false"},
        SnippetCase{"BoxContainsSmallerBox",
                    "local a = C.Box2D(C.Vec2(0, 0), C.Vec2(4, 4)) return a:contain(C.Box2D(C.Vec2(1, 1), C.Vec2(2, 2)))",
                    "true"},
        SnippetCase{"EmptyBoxIntersectsNothing",
                    "return C.Box2D():intersects(C.Box2D(C.Vec2(0, 0), C.Vec2(1, 1)))", "false"},
        SnippetCase{"ContainPointOnTheEdge", "return C.Box2D(C.Vec2(0, 0), C.Vec2(1, 1)):containPoint(C.Vec2(1, 0.5))",
                    "true"},
        SnippetCase{"BoxCornersAreFields",
                    "local b = C.Box2D() b.m_min = C.Vec2(1, 2) b.m_max = C.Vec2(3, 5) return b.m_max.y - b.m_min.x", "4"},
        SnippetCase{"BoxArgumentChecked", "return C.Box2D(C.Vec2(0, 0), C.Vec2(1, 1)):intersects(C.Vec2(0, 0))",
                    "<error: Error in Box2D::intersects (arg 2), expected 'VRC::Box2D' got 'userdata'>"},
        SnippetCase{"BoxConstructorChecked", "return C.Box2D(1, 2)",
                    "<error: Wrong arguments for overloaded function 'Box2D::Box2D'"},
        SnippetCase{"VertexForms",
                    "local a = C.Vertex(1, 2) local b = C.Vertex(a) local c = C.Vertex(C.Vec2(3, 4)) "
                    "return tostring(a ~= nil and b ~= nil and c ~= nil)",
                    "true"},
        SnippetCase{"VertexFromText", "return C.Vertex('a')",
                    "<error: Wrong arguments for overloaded function 'Vertex::Vertex'"},
        SnippetCase{"VerticalLineIsNil", "return C.Line2D_create(C.Vec2(1, 0), C.Vec2(1, 5))", "nil"},
        SnippetCase{"LineWrongArguments", "return C.Line2D_create(C.Vec2(1, 0), 'x')",
                    "<error: Wrong arguments for overloaded function 'Calvorine::Line2D_create'"},
        SnippetCase{"EmissionArgumentChecked", "return C.Line2DEmission_create(C.Vec2(), C.Vec2(), 'fast')",
                    "<error: Error in Calvorine::Line2DEmission_create (arg 3), expected 'float' got 'string'>"},
        SnippetCase{"CurvesAreCurve2D", "return tostring(C.Parabola2DEmission_create(C.Vec2(), C.Vec2(0, 1), 1, -10)):sub(1, 18)",
                    "Parabola2DEmission"},
        SnippetCase{"PolygonInsertAtFrontAndBack",
                    "local p = C.Polygon() p:insertVertex(C.Vertex(1, 1)) p:insertVertex(C.Vertex(2, 2), 0) "
                    "p:insertVertex(C.Vertex(3, 3), 2) p:reset() p:setDirty() p:setIndexDirty() return 'ok'",
                    "ok"},
        SnippetCase{"PolygonInsertNeedsAVertex", "C.Polygon():insertVertex(C.Vec2(1, 1))",
                    "<error: Error in Polygon::insertVertex (arg 2), expected 'VRC::Vertex' got 'userdata'>"},
        SnippetCase{"MeshTriangulation", "return tostring(C.MeshTriangulation()):sub(1, 17)", "MeshTriangulation"}),
    caseName);

class ScriptGeometryNative : public LuaStateTest<> {};

TEST_F(ScriptGeometryNative, LineThroughTwoPointsHasTheirSlope) {
    ASSERT_EQ(run(L, "line = Calvorine.Line2D_create(Calvorine.Vec2(0, 0), Calvorine.Vec2(2, 4)) "
                     "flat = Calvorine.Line2D_create(Calvorine.Vec2(0, 1), 0.5)"),
              "nil");
    VRC::Line2D* line = globalObject<VRC::Line2D>(L, "line");
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->getSlope(), 2.0f);
    EXPECT_FLOAT_EQ(line->formula(2.0f), 4.0f);
    VRC::Line2D* flat = globalObject<VRC::Line2D>(L, "flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_FLOAT_EQ(flat->formula(10.0f), 6.0f);
}

TEST_F(ScriptGeometryNative, EmissionsFollowTheirFormulas) {
    ASSERT_EQ(run(L, "par = Calvorine.Parabola2DEmission_create(Calvorine.Vec2(0, 0), Calvorine.Vec2(0, 1), 1, -10) "
                     "lin = Calvorine.Line2DEmission_create(Calvorine.Vec2(1, 1), Calvorine.Vec2(2, 0), 3)"),
              "nil");
    auto* par = globalObject<VRC::Parabola2DEmission>(L, "par");
    auto* lin = globalObject<VRC::Line2DEmission>(L, "lin");
    ASSERT_NE(par, nullptr);
    ASSERT_NE(lin, nullptr);
    EXPECT_FLOAT_EQ(par->formulaY(1.0), -4.0f);
    EXPECT_FLOAT_EQ(lin->formulaX(1.0), 7.0f);  // the direction is kept unnormalised
    // Both are curves of the geometry family.
    EXPECT_NE(globalObject<VRC::Curve2D>(L, "par"), nullptr);
}

TEST_F(ScriptGeometryNative, InsertPastTheEndIsAnErrorAndChangesNothing) {
    ASSERT_EQ(run(L, "poly = Calvorine.Polygon() poly:insertVertex(Calvorine.Vertex(0, 0)) "
                     "poly:insertVertex(Calvorine.Vertex(1, 0))"),
              "nil");
    for (const char* position : {"3", "-1", "1e10", "0/0"}) {
        EXPECT_EQ(run(L, std::string("poly:insertVertex(Calvorine.Vertex(5, 5), ") + position + ")")
                      .rfind("<error: Error in Polygon::insertVertex (arg 3), expected 'unsigned int in 0..2'", 0),
                  0u)
            << position;
    }
    VRC::Polygon* poly = globalObject<VRC::Polygon>(L, "poly");
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->getVertexCount(), 2u);
    EXPECT_EQ(run(L, "poly:insertVertex(Calvorine.Vertex(5, 6), 1)"), "nil");
    ASSERT_EQ(poly->getVertexCount(), 3u);
    EXPECT_FLOAT_EQ(poly->getVertex(1).m_position.y, 6.0f);
}

// A reference-counted object handed to a script holds one reference there:
// native code may drop its own, the script's stays valid until Lua collects it.
TEST_F(ScriptGeometryNative, SharedObjectLivesWhileTheScriptHoldsIt) {
    VRC::SharePtr<VRC::Polygon> poly(new VRC::Polygon());
    VQE::script::pushShared(L, poly.get());
    lua_setglobal(L, "poly");
    EXPECT_EQ(poly->getRefCount(), 2);
    VRC::Polygon* raw = poly.get();
    poly.reset();
    EXPECT_EQ(run(L, "poly:insertVertex(Calvorine.Vertex(1, 2)) return 'ok'"), "ok");
    EXPECT_EQ(raw->getVertexCount(), 1u);
    EXPECT_EQ(raw->getRefCount(), 1);
    // Collected with the last script reference (ASan sees any use after).
    EXPECT_EQ(run(L, "poly = nil collectgarbage() collectgarbage() return 'gone'"), "gone");
}

// Wrapping by class name: a reference-counted object takes the instance's own
// reference; a bundle is never taken for the bare pointer its name suggests.
TEST_F(ScriptGeometryNative, WrappingByNameHoldsAReferenceAndRefusesBundles) {
    VRC::SharePtr<VRC::Box2D> box(new VRC::Box2D(VRC::Vec2(0, 0), VRC::Vec2(2, 2)));
    LuaPlus::LuaObject wrapped = GetEffectLuaObject(L, "Box2D", box.get());
    ASSERT_TRUE(wrapped.IsUserData());
    wrapped.Push();
    lua_setglobal(L, "box");
    wrapped.Reset();
    EXPECT_EQ(box->getRefCount(), 2);
    box.reset();
    EXPECT_EQ(run(L, "collectgarbage() return box:containPoint(Calvorine.Vec2(1, 1))"), "true");

    VRC::CBundle bundle;
    EXPECT_TRUE(GetEffectLuaObject(L, "CBundle", &bundle).IsNil());
}

// ------------------------------------------------------------ VQEProtocol without drawing

class ScriptChainNode : public LuaStateTest<> {};

TEST_F(ScriptChainNode, MethodsReachTheNodeAndADeletedNodeIsAnError) {
    auto node = std::make_unique<protocol_test::ProbeNode>("first", nullptr);
    protocol_test::ProbeNode second("second", nullptr);
    VQE::script::pushBaseLuaObject(L, node.get());
    lua_setglobal(L, "node");
    VQE::script::pushBaseLuaObject(L, &second);
    lua_setglobal(L, "second");
    EXPECT_EQ(run(L, "return tostring(node):sub(1, 11)"), "VQEProtocol");
    EXPECT_EQ(run(L, "node:setEnable(false) return node:isEnable()"), "false");
    EXPECT_FALSE(node->isEnable());
    EXPECT_EQ(run(L, "node:addTarget(second, 2) node:insertRequiresInputsIndex(3) "
                     "node:setInputRenderCache('mask', 1) node:setNeedBlend(false) return 'ok'"),
              "ok");
    ASSERT_EQ(node->getAllTargets().size(), 1u);
    EXPECT_EQ(node->getTargetIndexes()[0], 2);
    EXPECT_EQ(node->getRequiresInputsIndex().count(3), 1u);
    EXPECT_FALSE(node->isNeedBlend());
    EXPECT_EQ(run(L, "node:setViewport(Calvorine.Viewport(0, 0, 16, 8)) local v = node:getViewport() "
                     "return v.m_width .. 'x' .. v.m_height"),
              "16x8");
    EXPECT_EQ(run(L, "return node:getOutputTexture()"), "nil");
    EXPECT_EQ(run(L, "return node:getInputTextureFromMap(0)"), "nil");
    EXPECT_EQ(run(L, "node:addTarget(second, 2^33)"),
              "<error: Error in VQEProtocol::addTarget (arg 3), expected 'int in -2147483648..2147483647' got "
              "'8589934592'>");
    EXPECT_EQ(run(L, "node:addTarget(Calvorine.Vec2(), 0)"),
              "<error: Error in VQEProtocol::addTarget (arg 2), expected 'VQE::VQEProtocol' got 'userdata'>");
    // No loops: a node cannot feed itself, directly or through its targets.
    for (const char* loop : {"node:addTarget(node, 0)", "second:addTarget(node, 0)"}) {
        EXPECT_EQ(run(L, loop),
                  "<error: Error in VQEProtocol::addTarget (arg 2): the target feeds this node already, a loop would "
                  "never end>")
            << loop;
    }
    EXPECT_TRUE(second.getAllTargets().empty());
    EXPECT_EQ(node->getAllTargets().size(), 1u);
    EXPECT_EQ(run(L, "node:removeAllTargets() return 'ok'"), "ok");
    EXPECT_TRUE(node->getAllTargets().empty());

    // Deleted by native code without a word to the script: the instance is cut loose.
    node.reset();
    EXPECT_EQ(run(L, "return node:isEnable()"),
              "<error: Error in VQEProtocol::isEnable (arg 1), expected 'VQE::VQEProtocol' got 'userdata'>");
    EXPECT_EQ(run(L, "second:removeAllTargets() return 'ok'"), "ok");  // the other node is untouched
}

// Wrapped while a coroutine ran, cut loose after the coroutine is gone: the
// state is reached through its main thread (ASan sees a dead thread's use).
TEST_F(ScriptChainNode, NodeWrappedInACoroutineIsCutLooseAfterIt) {
    auto node = std::make_unique<protocol_test::ProbeNode>("n", nullptr);
    lua_State* co = lua_newthread(L);
    VQE::script::pushBaseLuaObject(co, node.get());
    lua_xmove(co, L, 1);
    lua_setglobal(L, "node");
    lua_pop(L, 1);  // the thread
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(run(L, "node:setNeedBlend(true) return 'ok'"), "ok");
    node.reset();
    EXPECT_EQ(run(L, "return node:isEnable()"),
              "<error: Error in VQEProtocol::isEnable (arg 1), expected 'VQE::VQEProtocol' got 'userdata'>");
}

// A node that outlives the script state is simply forgotten by it.
TEST(ScriptChainNodeState, NodeOutlivingItsStateIsForgotten) {
    protocol_test::ProbeNode node("n", nullptr);
    {
        LuaScriptsMgr mgr;
        ASSERT_TRUE(mgr.Init());
        VQE::script::pushBaseLuaObject(mgr.getState(), &node);
        lua_setglobal(mgr.getState(), "node");
    }
    // Destroying the node now must not touch the closed state (ASan).
}

// ------------------------------------------------------------ Image2DManager

class ScriptImage2DManager : public LuaStateTest<::testing::TestWithParam<SnippetCase>> {};

TEST_P(ScriptImage2DManager, Snippet) { expectSnippet(L, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptImage2DManager,
    ::testing::Values(
        SnippetCase{"UnknownPairAnswersFalse",
                    "local m = C.Image2DManager() return tostring(m:play('k', 'n', 1)) .. tostring(m:reset('k', 'n')) .. "
                    "tostring(m:gotoFrame('k', 'n', 2)) .. tostring(m:appear('k', 'n', true))",
                    "falsefalsefalsefalse"},
        SnippetCase{"CountOutOfRange", "C.Image2DManager():addProcessor('k', 'n', -1, {'a_%d.png'}, 30)",
                    "<error: Error in Image2DManager::addProcessor (arg 4), expected 'int in 0..100000' got '-1'>"},
        SnippetCase{"HugeCountRefused", "C.Image2DManager():addProcessor('k', 'n', 1e9, {'a_%d.png'}, 30)",
                    "<error: Error in Image2DManager::addProcessor (arg 4), expected 'int in 0..100000'"},
        SnippetCase{"PathsMustBeStrings", "C.Image2DManager():addProcessor('k', 'n', 1, {1}, 30)",
                    "<error: Error in Image2DManager::addProcessor (arg 5), expected 'std::vector< std::string > const &' "
                    "got 'table'>"},
        SnippetCase{"PathLeavingThePackageRefused",
                    "local m = C.Image2DManager() return tostring(m:addProcessor('k', 'n', 0, {'../../etc/passwd'}, 30)) .. "
                    "tostring(m:play('k', 'n', 1))",
                    "nilfalse"},
        SnippetCase{"AbsolutePathRefused",
                    "return C.Image2DManager():addProcessor('k', 'n', 0, {'/etc/passwd'}, 30)", "nil"},
        SnippetCase{"ConstructorTakesNothingButAnEffect", "return C.Image2DManager(1)",
                    "<error: Wrong arguments for overloaded function 'Image2DManager::Image2DManager'"},
        SnippetCase{"KeyMustBeString", "C.Image2DManager():play(1, 'n', 1)",
                    "<error: Error in Image2DManager::play (arg 2), expected 'std::string const &' got 'number'>"}),
    caseName);

class ScriptImage2DManagerNative : public LuaStateTest<> {};

TEST_F(ScriptImage2DManagerNative, ScriptMadeManagerPlaysASequence) {
    ASSERT_EQ(run(L, "mgr = Calvorine.Image2DManager() "
                     "return tostring(mgr:addProcessor('sticker', 'walk', 3, {'frames/img_%d.png'}, 30) ~= nil) .. "
                     "tostring(mgr:play('sticker', 'walk', 2)) .. tostring(mgr:setFps('sticker', 'walk', 15)) .. "
                     "tostring(mgr:setHideWhenPlayEnd('sticker', 'walk', true)) .. "
                     "tostring(mgr:playFromTo('sticker', 'walk', 0, 2, 1, false)) .. "
                     "tostring(mgr:resume('sticker', 'walk', false, 1)) .. tostring(mgr:gotoFrame('sticker', 'walk', 1)) .. "
                     "tostring(mgr:play('sticker', 'run', 1))"),
              "truetruetruetruetruetruetruefalse");
    VQE::Image2DManager* mgr = globalObject<VQE::Image2DManager>(L, "mgr");
    ASSERT_NE(mgr, nullptr);
    auto* player = dynamic_cast<VQE::ImageProcessor*>(mgr->getProcessor("sticker", "walk"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getImagePaths(),
              (std::vector<std::string>{"frames/img_0.png", "frames/img_1.png", "frames/img_2.png"}));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FLOAT_EQ(player->getFps(), 15.0f);
    EXPECT_NE(player->getPauseMask(), 0u);

    EXPECT_EQ(run(L, "return mgr:updateProcessorImagePaths('sticker', 'walk', 2, {'b_%d.png'})"), "true");
    EXPECT_EQ(player->getImagePaths(), (std::vector<std::string>{"b_0.png", "b_1.png"}));
    EXPECT_EQ(run(L, "mgr:removeProcessor('sticker', 'walk') return mgr:reset('sticker', 'walk')"), "false");
    // Owned by the script: collected with it (LeakSanitizer).
    EXPECT_EQ(run(L, "mgr = nil collectgarbage() return 'ok'"), "ok");
}

TEST_F(ScriptImage2DManagerNative, EffectManagerIsLentAndCutLoose) {
    auto mgr = std::make_unique<VQE::Image2DManager>(nullptr);
    mgr->setEffectRootDir("/pkg");
    VQE::script::pushBaseLuaObject(L, mgr.get());
    lua_setglobal(L, "mgr");
    // Paths inside the effect folder are taken, others refused.
    EXPECT_EQ(run(L, "return tostring(mgr:addProcessor('k', 'n', 0, {'a.png', 'b.png'}, 30) ~= nil) .. "
                     "tostring(mgr:addProcessor('k', 'm', 2, {'/pkg/../etc/f_%d'}, 30))"),
              "truenil");
    mgr.reset();
    EXPECT_EQ(run(L, "return mgr:play('k', 'n', 1)"),
              "<error: Error in Image2DManager::play (arg 1), expected 'VQE::Image2DManager' got 'userdata'>");
}

}  // namespace
