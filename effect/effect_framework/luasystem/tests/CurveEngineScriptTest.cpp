// Package scripts build curve-engine scenes through the module "Calvorine":
// entities, typed components, transforms, point sprites, animations, subtitle lines, animator animations and the animation factory; paths to
// GIFs and atlases are confined to the package; indices past the end answer nil.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Point2DSprite.h"
#include "curve_engine/src/foundation2D/viewer/View2D.h"
#include "curve_engine/src/foundation2D/viewer/Viewer2D.h"
#include "foundation/Lua/LuaSandbox.h"
#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/CurveEngineScriptClasses.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderObject.h"
#include "render_core/framework/geometry/Box2D.h"

namespace {

using calv_lua_test::run;

class CurveEngineScriptTest : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() { VQE::script::registerCalvorineBuiltins(); }
};

std::string& refusals() {
    static std::string lines;
    return lines;
}

}  // namespace

TEST_F(CurveEngineScriptTest, ScriptsBuildScenesWithTypedComponents) {
    const char* build = R"(
        local C = Calvorine
        scene = C.Scene2D.create({"SpriteSystem", "NoSuchSystem", "RenderSystem2D", "AnimSystem"})
        local root = scene:createEntity("root")
        local child = scene:createEntity("child")
        root:getTransform():addChild(child:getTransform())
        root:setOrderInLayer(2)
        child:setOrderInLayer(5)
        local r = child:addComponent("SpriteRenderer")
        r:setAtlasFrame(0)
        child:getTransform():setPosition(C.Vec2(10, 20))
        child:getTransform():setRotation(90)
        local p = root:addPoint2DSprite()
        p:setPoints({C.Vec2(0, 0), C.Vec2(1, 0), C.Vec2(0, 1)})
        local move = root:addComponent("Move2DAnimComponent")
        move:load({0, 0, 0, 1, 10, 10, 99})
        move.loop = true
        move:start()
        return child:getInheriteOrderInLayer()
    )";
    ASSERT_EQ(run(L, build), "2005");
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return scene:getEntity('child'):getTransform():getRotation()", "90"},
        {"return scene:getEntity('child'):getTransform():getPosition().y", "20"},
        {"return scene:getEntity('Child')", "nil"},
        {"return tostring(scene:getEntity('root'):getPoint2DSprite() ~= nil)", "true"},
        {"return scene:getEntity('root'):getComponent('Move2DAnimComponent'):getState()", "1"},
        {"return scene:getEntity('root'):getTransform():getChild(1)", "nil"},
        {"return scene:getEntity('root'):getTransform():getChildCount()", "1"},
        {"return scene:getEntity('child'):addComponent('Nope')", "nil"},
        {"return scene:getEntity('child'):removeComponent('Transform2D')", "false"},
        {"return scene:getEntity('child'):getComponent('SpriteRenderer'):getSprite() ~= nil", "true"},
        {"local c = scene:getEntity('child'):addComponent('Camera2D') c:setZoomX(720) return 1", "1"},
        {"return scene:getEntity('child'):getBoundingBox2D():isEnabled()", "false"},
        {"scene:getEntity('root'):getTransform():setPosition(5)",
         "<error: Error in Transform2D::setPosition (arg 2), expected 'VRC::Vec2' got 'number'>"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;

    CurveEngine::Scene2D* scene = calv_lua_test::globalObject<CurveEngine::Scene2D>(L, "scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSystems().size(), 3u);
    CurveEngine::Entity2D* root = scene->getEntity("root");
    ASSERT_NE(root, nullptr);
    auto* points = root->getComponent<CurveEngine::Point2DSprite>();
    ASSERT_NE(points, nullptr);
    ASSERT_NE(points->getPoints(), nullptr);
    EXPECT_EQ(points->getPoints()->getAttributeBuffer("attPosition")->getDataSize(), 3 * 2 * sizeof(float));
    // The scene runs the script's animation.
    scene->onUpdate(0.1);
    scene->onUpdate(0.5);
    EXPECT_EQ(run(L, "return scene:getTime()"), "0.6");

    // A removed entity held by a script stays safe to use.
    EXPECT_EQ(run(L, "held = scene:getEntity('child') scene:removeEntity('root') return held:getEntityName()"), "child");
    EXPECT_EQ(run(L, "return scene:getEntity('child')"), "nil");
}

TEST_F(CurveEngineScriptTest, PackagePathsAreConfined) {
    const auto pkg = calv_lua_test::scratchDir("curve_pkg");
    const auto outside = calv_lua_test::scratchDir("curve_outside");
    std::ofstream(pkg / "atlas.json") << R"({"frames":[{"filename":"a","frame":{"x":0,"y":0,"w":4,"h":4},)"
                                         R"("sourceSize":{"w":4,"h":4}}],"meta":{"size":{"w":4,"h":4}}})";
    std::ofstream(outside / "atlas.json") << R"({"frames":[]})";
    ASSERT_TRUE(VQE::LuaSandbox::addAllowedFolder(L, pkg.string()));
    refusals().clear();
    VQEBasic::VQELog::GetSingleton()->addLogFunc("curve_script_test", [](int, const char* text) {
        if (std::string(text).find("outside the package") != std::string::npos) refusals() += text;
        return 0;
    });
    const std::string inside = (pkg / "atlas.json").string(), away = (outside / "atlas.json").string();
    EXPECT_EQ(run(L, "a = Calvorine.AtlasProtocol() return a:setDataFilePath('" + inside + "')"), "true");
    EXPECT_EQ(run(L, "return a:getFrameSize(0).x"), "4");
    EXPECT_EQ(run(L, "return a:setDataFilePath('" + away + "')"), "false");
    EXPECT_EQ(run(L, "return a:setDataFilePath('" + (pkg / ".." / "curve_outside" / "atlas.json").string() + "')"),
              "false");
    EXPECT_EQ(run(L, "local s = Calvorine.Scene2D.create({}) local r = s:createEntity('g'):addComponent('SpriteRenderer') "
                     "return r:getSprite():setGifFile('" + (outside / "x.gif").string() + "', true)"),
              "-302");
    VQEBasic::VQELog::GetSingleton()->remvLogFunc("curve_script_test");
    EXPECT_NE(refusals().find("Sprite::setGifFile"), std::string::npos);
    EXPECT_NE(refusals().find("AtlasProtocol::setDataFilePath"), std::string::npos);
}

TEST_F(CurveEngineScriptTest, ViewIndicesPastTheEndAreRefused) {
    VRC::SharePtr<CurveEngine::Scene2D> scene(CurveEngine::Scene2D::create({"SpriteSystem", "RenderSystem2D"}));
    VRC::SharePtr<CurveEngine::Viewer2D> viewer(new CurveEngine::Viewer2D("viewer", nullptr, 64, 32));
    viewer->addView(new CurveEngine::View2D(scene.get(), nullptr));
    VQE::script::pushCurveViewer(L, viewer.get());
    lua_setglobal(L, "viewer");
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return viewer:getView(1)", "nil"},
        {"viewer:removeViews(3) return viewer:getViewCount()", "1"},
        {"return viewer:getView(0):getScene() ~= nil", "true"},
        {"return viewer:getWidth() .. 'x' .. viewer:getHeight()", "64x32"},
        {"return viewer:getView(-1)",
         "<error: Error in Viewer2D::getView (arg 2), expected 'unsigned int in 0..4294967295' got '-1'>"},
        {"viewer:removeViews(0) return viewer:getViewCount()", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
}

TEST_F(CurveEngineScriptTest, ScriptsReadSubtitleLinesAndLowerTheFlag) {
    ASSERT_EQ(run(L, R"(
        local e = Calvorine.Scene2D.create({}):createEntity("lyrics")
        srt = e:addSRTParserComponent()
        ent = e
        return srt:getSRTData()
    )"),
              "nil");
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {R"(return srt:setSRTInfo('{"header":{"title":"T"},"content":[{"text":"a","timeId":"1.5"},)"
         R"({"text":"b","timeId":"0"}]}'))",
         "true"},
        {"return srt:isDirty()", "true"},
        {"return ent:getSRTParserComponent():getSRTData():getSize()", "2"},
        {"return srt:getSRTData():getSize()", "2"},
        {"local l = srt:getSRTData():data(0) return l:getText() .. l:getStartTime() .. l:getIndex()", "a1.50"},
        {"return srt:getSRTData():data(1):getIndex()", "1"},
        {"return srt:getSRTData():data(2)", "nil"},
        {"return srt:getSRTData():data(-1)", "nil"},
        {"return srt:getSRTData():getHeaderItem('title')", "T"},
        {"return srt:getSRTData():getHeaderItem('none')", "nil"},
        {"return srt:getSRTData():getHeaderItem(nil)", "nil"},
        {"held = srt:getSRTData():data(0) srt:setDirty(false) return srt:isDirty()", "false"},
        {R"(return srt:setSRTInfo('{"header":{},"content":[]}'))", "true"},
        {"return srt:getSRTData():getSize() .. held:getText()", "0a"},
        {R"(return srt:setSRTInfo('{"header":{"n":1},"content":[]}'))", "false"},
        {"return srt:setSRTInfo(3)", "<error: Error in SRTParser::setSRTInfo (arg 2), expected 'std::string const &' got 'number'>"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
}

TEST_F(CurveEngineScriptTest, ScriptsBuildAndPlayAnimations) {
    ASSERT_EQ(run(L, R"(
        local C = Calvorine
        animScene = C.Scene2D.create({"Animation2DSystem"})
        local e = animScene:createEntity("mover")
        local ctl = e:addComponent("AnimatorComponent"):getController()
        local a = ctl:addAnimation("move")
        a:getActiveClip():setKeyStartEnd(0, 48)
        local p = a:addProperty(C.AnimationProperty.create("pos", 0))
        p:addKey(C.AnimationPropertyKey.createVec2(0, C.Vec2(0, 0)))
        p:addKey(C.AnimationPropertyKey.createVec2(24, C.Vec2(24, 48)))
        local r = a:addProperty(C.AnimationProperty.create("rot", 3))
        r:setCurve(0, C.Line2D_create(C.Vec2(0, 0), 10))
        ctl:playAnimation("move")
        return ctl:getAnimationState(a):getDuration()
    )"),
              "2");
    CurveEngine::Scene2D* scene = calv_lua_test::globalObject<CurveEngine::Scene2D>(L, "animScene");
    ASSERT_NE(scene, nullptr);
    scene->onUpdate(0.5);  // the posted PLAY starts here
    scene->onUpdate(0.5);  // frame 12
    CurveEngine::Entity2D* e = scene->getEntity("mover");
    EXPECT_EQ(e->getTransform()->getPosition(), VRC::Vec2(12, 24));
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return animScene:getEntity('mover'):getComponent('AnimatorComponent'):getController():getFps()", "24"},
        {"local c = animScene:getEntity('mover'):getComponent('AnimatorComponent') c:setFps(0) return c:getFps()",
         "24"},
        {"local c = animScene:getEntity('mover'):getComponent('AnimatorComponent') "
         "return c:getAnimationState('move'):isPlaying()",
         "true"},
        {"local c = animScene:getEntity('mover'):getComponent('AnimatorComponent') return c:getAnimation('none')",
         "nil"},
        {"local c = animScene:getEntity('mover'):getComponent('AnimatorComponent') c:playAnimation('none') return 1",
         "1"},
        {"return Calvorine.AnimationProperty.create('x', 9)",
         "<error: Error in AnimationProperty::create (arg 2), expected 'int in 0..7' got '9'>"},
        {"return Calvorine.Animation2D.create('a'):getAnimationClip(1)", "nil"},
        {"return Calvorine.Animation2D.create('a'):getAnimationClip(0):isValid()", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
    EXPECT_EQ(run(L, "animScene:getEntity('mover'):getComponent('AnimatorComponent'):pauseAnimation('move') return 1"),
              "1");
    scene->onUpdate(0.5);
    EXPECT_EQ(e->getTransform()->getPosition(), VRC::Vec2(12, 24));
}

TEST_F(CurveEngineScriptTest, ScriptsUseTheAnimationFactory) {
    ASSERT_EQ(run(L, R"(
        local C = Calvorine
        local F = C.AnimationFactory
        factoryScene = C.Scene2D.create({"Animation2DSystem"})
        local a = factoryScene:createEntity("f"):addComponent("AnimatorComponent")
        local move = F.createMoveToAnimation(a, "move", C.Vec2(0, 0), C.Vec2(100, 50), 2)
        a:playAnimation(move)
        F.createRotateByAnimation(a, "spin", 90, 0)
        a:playAnimation("spin")
        local bad = F.createMoveToAnimationWithKeys(a, "k", {0, 1}, {C.Vec2(0, 0), C.Vec2(1, 1), C.Vec2(2, 2)})
        local noSprite = F.createAlphaToAnimation(a, "fade", 1, 0, 1)
        local same = F.createScaleToAnimation(a, "s", 1, 2, 1) == nil
        return tostring(bad) .. tostring(noSprite) .. tostring(same)
    )"),
              "nilnilfalse");
    CurveEngine::Scene2D* scene = calv_lua_test::globalObject<CurveEngine::Scene2D>(L, "factoryScene");
    ASSERT_NE(scene, nullptr);
    scene->onUpdate(0.0);
    scene->onUpdate(1.0);
    CurveEngine::Entity2D* e = scene->getEntity("f");
    EXPECT_EQ(e->getTransform()->getPosition(), VRC::Vec2(50, 25));
    EXPECT_NEAR(e->getTransform()->getRotation(), 90.0f, 1e-3);
    EXPECT_EQ(run(L, "return Calvorine.AnimationFactory.createScaleToAnimationWithKeys("
                     "factoryScene:getEntity('f'):getComponent('AnimatorComponent'), 'k', {0}, {'x'})"),
              "<error: Error in AnimationFactory::createScaleToAnimationWithKeys (arg 4), expected 'table of float' got 'table'>");
    // The same refusals with a name too long for a short-string buffer: the
    // error's long jump must leave no list or name behind (shown by the leak checker).
    const std::string longName = std::string(64, 'n');
    EXPECT_EQ(run(L, "return (pcall(Calvorine.AnimationFactory.createRotateToAnimationWithKeys, "
                     "factoryScene:getEntity('f'):getComponent('AnimatorComponent'), '" + longName +
                         "', {0, 1}, {1, 'x'}))"),
              "false");
    EXPECT_EQ(run(L, "return (pcall(Calvorine.AnimationFactory.createMoveToAnimation, "
                     "factoryScene:getEntity('f'):getComponent('AnimatorComponent'), '" + longName +
                         "', Calvorine.Vec2(0, 0), 3, 1))"),
              "false");
}

TEST_F(CurveEngineScriptTest, SpriteManagerPathsAreConfined) {
    const auto pkg = calv_lua_test::scratchDir("curve_seq_pkg");
    const auto outside = calv_lua_test::scratchDir("curve_seq_outside");
    ASSERT_TRUE(VQE::LuaSandbox::addAllowedFolder(L, pkg.string()));
    refusals().clear();
    VQEBasic::VQELog::GetSingleton()->addLogFunc("curve_manager_test", [](int, const char* text) {
        if (std::string(text).find("SpriteManager::") != std::string::npos) refusals() += std::string(text) + "\n";
        return 0;
    });
    ASSERT_EQ(run(L, "mgrScene = Calvorine.Scene2D.create({}) return 1"), "1");
    struct Case {
        std::string code;
        const char* line;  // the log line the call leaves
    } cases[] = {
        {"return Calvorine.SpriteManager.createSequenceSpriteEntity(mgrScene, 's', '" + (pkg / "img_%s.png").string() +
             "', 3)",
         "cannot load the first image"},
        {"return Calvorine.SpriteManager.createSequenceSpriteEntity(mgrScene, 's', '" +
             (outside / "img_%s.png").string() + "', 3)",
         "outside the package"},
        {"return Calvorine.SpriteManager.createSequenceSpriteEntity(mgrScene, 's', '" + pkg.string() +
             "/%s/../../x.png', 3)",
         "refused"},
        {"return Calvorine.SpriteManager.createSprite2DEntity(mgrScene, 'i', '" + (outside / "a.png").string() + "')",
         "outside the package"},
        {"return Calvorine.SpriteManager.createFixedBgEntity(mgrScene, 'b', '" + (outside / "a.png").string() + "')",
         "outside the package"},
        {"return Calvorine.SpriteManager.createGifSpriteEntity(mgrScene, 'g', '" + (outside / "a.gif").string() + "')",
         "outside the package"},
        {"return Calvorine.SpriteManager.createAtlasSpriteEntity(mgrScene, 'a', '" + (outside / "a.png").string() +
             "', Calvorine.AtlasProtocol(), 0)",
         "outside the package"},
    };
    for (const Case& c : cases) {
        refusals().clear();
        EXPECT_EQ(run(L, c.code), "nil") << c.code;
        EXPECT_NE(refusals().find(c.line), std::string::npos) << c.code << "\n" << refusals();
    }
    VQEBasic::VQELog::GetSingleton()->remvLogFunc("curve_manager_test");
    EXPECT_EQ(run(L, "return mgrScene:getEntity('s')"), "nil");
}

TEST_F(CurveEngineScriptTest, ScriptsSetMagnifierParamsAndTheBoxFollows) {
    ASSERT_EQ(run(L, R"(
        local e = Calvorine.Scene2D.create({}):createEntity("mag")
        mag = e:addMagnifier2DComponent()
        ent = e
        return mag:getParams().borderWidth
    )"),
              "7");
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"local p = mag:getParams() return p.size.x .. ' ' .. p.zoomScale .. ' ' .. p.borderColor.w", "300 1.5 0.5"},
        {"local p = Calvorine.MagnifierParams() p.size = Calvorine.Vec2(100, 60) p.borderWidth = 5 "
         "p.extendValue = 2 mag:setParams(p) local b = ent:getBoundingBox2D():getOriginalBox2D() "
         "return b.m_max.x .. ' ' .. b.m_min.y",
         "57 -37"},
        {"return ent:getMagnifier2DComponent():getParams().borderWidth", "5"},
        {"return mag:getParams().outsideColor.w", "1"},
        {"mag:setBgTexture(nil) return 'ok'", "ok"},
        {"return (pcall(mag.setBgTexture, mag, 3))", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
}

TEST_F(CurveEngineScriptTest, ScriptsBuildGeneralEffectsAndReadShadersOnlyFromTheirPackage) {
    const auto pkg = calv_lua_test::scratchDir("curve_fx_pkg");
    const auto outside = calv_lua_test::scratchDir("curve_fx_outside");
    std::ofstream(pkg / "a.vs") << "void main() {}\n";
    std::ofstream(pkg / "a.fs") << "void main() { gl_FragColor = vec4(1.0); }\n";
    std::ofstream(outside / "b.fs") << "void main() {}\n";
    ASSERT_TRUE(VQE::LuaSandbox::addAllowedFolder(L, pkg.string()));
    ASSERT_EQ(run(L, R"(
        local C = Calvorine
        local e = C.Scene2D.create({"GeneralEffectSystem", "RenderSystem2D"}):createEntity("fx")
        fx = e:addGeneralEffectRenderer()
        ent = e
        local t = fx:addTechnique("main")
        fx:setActiveTechnique("main")
        fx:addRenderPipeline(1, 16, 16, 3, false)
        fx:addScreenRenderPipeline(2, C.Vec2(0.5, 0.5), 3, true)
        draw = t:addDraw("a", 1)
        pass = draw:getPass()
        draw:getAttr():setAttributeArray("attPosition", {C.Vec3(0, 0, 0), C.Vec3(1, 0, 0), C.Vec3(0, 1, 0)}, 1)
        draw:getAttr():setIndexArray({0, 1, 2}, 1)
        pass:setUniformFloatArray("w", {1, 2, 3})
        pass:setUniformMat4("m", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
        pass:setUniformRenderTexture("src", 2, 2, 2, 2, 1, 1, 1)
        return fx:getActiveTechnique():getName()
    )"),
              "main");
    struct Case {
        std::string code;
        std::string expected;
    } cases[] = {
        {"return ent:getGeneralEffectRenderer():getTechnique('main'):addDraw('a', 5):getRenderTargetId()", "1"},
        {"return pass:getName()", "a_pass"},
        {"return tostring(pass:addUniformType('u_mvp', 9)) .. tostring(pass:addUniformType('x', 15))", "truefalse"},
        {"return fx:getRenderPipeline(7)", "nil"},
        {"fx:getRenderPipeline(1):setClearType(3) return 'ok'", "ok"},
        {"fx:setBoundingBoxVerts({Calvorine.Vec2(-1, -2), Calvorine.Vec2(3, -2), Calvorine.Vec2(3, 4), "
         "Calvorine.Vec2(-1, 4)}) return fx:getBoundingbox().m_max.y",
         "4"},
        {"return ent:getBoundingBox2D():getOriginalBox2D().m_min.x", "-1"},
        {"pass:setDirty(false) pass:setShaderFilePath('" + (pkg / "a.vs").string() + "', '" +
             (outside / "b.fs").string() + "') return pass:isDirty()",
         "false"},
        {"pass:setShaderFilePath('" + (pkg / "a.vs").string() + "', '" + (pkg / "a.fs").string() +
             "') return pass:isDirty()",
         "true"},
        {"return (pcall(pass.setUniformVec2, pass, 'v', 3))", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
    // The box a script gets is its own copy holding exactly the reference that
    // the instance drops when collected (with none, the copy was never freed).
    ASSERT_EQ(run(L, "box = fx:getBoundingbox() return box.m_min.x"), "-1");
    VRC::Box2D* box = calv_lua_test::globalObject<VRC::Box2D>(L, "box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getRefCount(), 1);
}
