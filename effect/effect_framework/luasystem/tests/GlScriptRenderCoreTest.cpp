// Script classes over real GL objects: a texture's size and frames, a texture
// kept by a script after native code let it go, a material uniform set by a
// script and seen by the next draw, and a script switching a chain node off
// (the frame passes through, read back) and calling it after it was deleted.

#include <lua.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureRelease.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexIndexSource.h"

namespace {

using calv_lua_test::run;

class GlScriptRenderCore : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_scripts = std::make_unique<LuaScriptsMgr>();
        ASSERT_TRUE(m_scripts->Init());
        L = m_scripts->getState();
    }
    // The state closes first: what scripts still hold is released on this context.
    void TearDown() override {
        m_scripts.reset();
        chain_test::GlEngineTest::TearDown();
    }
    std::unique_ptr<LuaScriptsMgr> m_scripts;
    lua_State* L = nullptr;
};

TEST_F(GlScriptRenderCore, TextureSizeAndFrames) {
    VRC::SharePtr<VRC::Texture> texture = empty(64, 48);
    ASSERT_TRUE(texture);
    VQE::script::pushShared(L, texture.get());
    lua_setglobal(L, "tex");
    EXPECT_EQ(run(L, "return tex:getWidth() .. 'x' .. tex:getHeight()"), "64x48");

    EXPECT_EQ(run(L, "tex:addUVFrame(0, Calvorine.Vec4(0, 0, 1, 1)) tex:addUVFrame(65535, Calvorine.Vec4(0.25, 0.5, 1, 1))"),
              "nil");
    const VRC::Texture::Frame f = texture->getFrame(0);
    EXPECT_FLOAT_EQ(f.left, 0.0f);
    EXPECT_FLOAT_EQ(f.top, 1.0f);
    EXPECT_FLOAT_EQ(f.right, 1.0f);
    EXPECT_FLOAT_EQ(f.bottom, 0.0f);
    EXPECT_FLOAT_EQ(texture->getFrame(65535).top, 0.5f);

    // Indexes beyond the native unsigned short are refused, never wrapped onto frame 0.
    for (const char* index : {"65536", "-1"}) {
        EXPECT_EQ(run(L, std::string("tex:addUVFrame(") + index + ", Calvorine.Vec4(9, 9, 9, 9))")
                      .rfind("<error: Error in Texture::addUVFrame (arg 2), expected 'unsigned short in 0..65535'", 0),
                  0u)
            << index;
    }
    EXPECT_FLOAT_EQ(texture->getFrame(0).top, 1.0f);
    EXPECT_EQ(run(L, "tex:addUVFrame(1, Calvorine.Vec2(1, 1))"),
              "<error: Error in Texture::addUVFrame (arg 3), expected 'VRC::Vec4' got 'userdata'>");
    CALV_EXPECT_NO_GL_ERROR();
}

// Native code drops its reference; the script's keeps the texture (and its GL
// storage) valid until the state closes, which releases it (LeakSanitizer).
TEST_F(GlScriptRenderCore, TextureKeptByTheScriptOutlivesNativeRelease) {
    VRC::SharePtr<VRC::Texture> texture = empty(64, 48);
    VQE::script::pushShared(L, texture.get());
    lua_setglobal(L, "kept");
    texture.reset();
    EXPECT_EQ(run(L, "collectgarbage() return kept:getWidth()"), "64");
    m_scripts.reset();
    CALV_EXPECT_NO_GL_ERROR();
}

// The state closes on a thread without the GL context (the app's): the
// texture's last reference is dropped on the GL thread, at its next render.
TEST_F(GlScriptRenderCore, TextureOfAStateClosedOnAnotherThreadGoesOnTheGlThread) {
    VRC::SharePtr<VRC::Texture> texture = empty(8, 8);
    const GLuint name = texture->getTextureId();
    ASSERT_NE(name, 0u);
    VQE::script::pushShared(L, texture.get());
    lua_setglobal(L, "held");
    texture.reset();  // the script holds the last reference
    std::thread app([this] { m_scripts.reset(); });
    app.join();
    EXPECT_EQ(VRC::pendingTextureReleases(), 1u);
    EXPECT_TRUE(glIsTexture(name));
    m_engine->render();
    EXPECT_EQ(VRC::pendingTextureReleases(), 0u);
    EXPECT_FALSE(glIsTexture(name));
    CALV_EXPECT_NO_GL_ERROR();
}

// The same for a material: its textures go on the GL thread with it.
TEST_F(GlScriptRenderCore, MaterialOfAStateClosedOnAnotherThreadGoesOnTheGlThread) {
    VRC::SharePtr<VRC::Texture> texture = empty(8, 8);
    const GLuint name = texture->getTextureId();
    ASSERT_NE(name, 0u);
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState("held"));
    ASSERT_TRUE(state->addUniform(VRC::TextureState::create(texture.get(), "uTexture")));
    VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
    technique->addRenderState(state.get());
    VRC::SharePtr<VRC::Material> material(new VRC::Material());
    material->addTechnique(technique.get());
    VQE::script::pushShared(L, material.get());
    lua_setglobal(L, "held");
    // The script holds the last reference of the material, and so of the texture.
    texture.reset();
    state.reset();
    technique.reset();
    material.reset();
    std::thread app([this] { m_scripts.reset(); });
    app.join();
    EXPECT_EQ(VRC::pendingTextureReleases(), 1u);
    EXPECT_TRUE(glIsTexture(name));
    m_engine->render();
    EXPECT_EQ(VRC::pendingTextureReleases(), 0u);
    EXPECT_FALSE(glIsTexture(name));
    CALV_EXPECT_NO_GL_ERROR();
}

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 vUV;\n"
    "void main() { vUV = attUV; gl_Position = vec4(attPosition.xy, 0.0, 1.0); }\n";
const char* kValue =
    "precision mediump float;\n"
    "varying vec2 vUV;\n"
    "uniform float uValue;\n"
    "void main() { gl_FragColor = vec4(uValue, vUV.x * 0.0, 0.0, 1.0); }\n";

TEST_F(GlScriptRenderCore, MaterialFloatReachesTheNextDraw) {
    VRC::SharePtr<VRC::Program> program = m_engine->getProgramManager()->createProgram("value", kVertex, kValue);
    ASSERT_TRUE(program);
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState("value"));
    state->m_program = program;
    state->addUniform(VRC::ShaderUniform::create("uValue", 0.0f));
    VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
    technique->addRenderState(state.get());
    VRC::SharePtr<VRC::Material> material(new VRC::Material());
    material->addTechnique(technique.get());
    VRC::SharePtr<VRC::VertexIndexSource> quad = m_engine->getVertexIndexSourceManager()->createVertexIndexSource(
        {VRC::Vec3(-1, -1, 0), VRC::Vec3(1, -1, 0), VRC::Vec3(1, 1, 0), VRC::Vec3(-1, 1, 0)}, {0, 1, 2, 0, 2, 3},
        {VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(1, 1), VRC::Vec2(0, 1)}, {}, {});

    // One draw of the material's first pass into a fresh 4x4 target; its red byte.
    auto drawRed = [&]() {
        VRC::SharePtr<VRC::Texture> target = empty(4, 4);
        VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt());
        pipeline->m_colorTarget =
            VRC::SharePtr<VRC::RenderTarget>(m_engine->createTextureTarget("", target.get(), false, VRC::Color()));
        pipeline->m_viewport = VRC::Viewport(0, 0, 4, 4);
        m_engine->getRenderDevice()->prepare();
        VRC::RenderCommand command(material->getTechnique(size_t{0})->getRenderState(size_t{0}), quad.get(),
                                   pipeline.get());
        m_engine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
        m_engine->render();
        return static_cast<int>(read(target.get())[0]);
    };
    EXPECT_EQ(drawRed(), 0);

    VQE::script::pushShared(L, material.get());
    lua_setglobal(L, "material");
    EXPECT_EQ(run(L, "return tostring(Calvorine.Material_setFloat(material, 'uValue', 0.5)) .. ' ' .. "
                     "tostring(Calvorine.Material_setFloat(material, 'uMissing', 1)) .. ' ' .. "
                     "Calvorine.Material_getFloat(material, 'uValue') .. ' ' .. "
                     "Calvorine.Material_getFloat(material, 'uMissing')"),
              "true false 0.5 0");
    EXPECT_NEAR(drawRed(), 128, 1);
    EXPECT_EQ(run(L, "return Calvorine.Material_setFloat(material, 'uValue', 'half')"),
              "<error: Error in Calvorine::Material_setFloat (arg 3), expected 'float' got 'string'>");
    EXPECT_EQ(run(L, "return Calvorine.Material_getFloat(Calvorine.Vec2(), 'uValue')"),
              "<error: Error in Calvorine::Material_getFloat (arg 1), expected 'VRC::Material' got 'userdata'>");
    CALV_EXPECT_NO_GL_ERROR();
}

const VRC::Vec4 kTint(0.5f, 1.0f, 0.25f, 1.0f);

TEST_F(GlScriptRenderCore, ScriptSwitchesANodeOffAndTheFramePassesThrough) {
    constexpr unsigned W = 16, H = 8;
    const auto src = chain_test::pattern(W, H);
    auto input = upload(src, W, H);
    auto tint = std::make_unique<chain_test::TintFilter>(kTint);
    VQE::VQEImageProcessFilter next;
    prepare(*tint, "tint", W, H);
    prepare(next, "next", W, H);
    tint->addTarget(&next, 0);

    VQE::script::pushBaseLuaObject(L, tint.get());
    lua_setglobal(L, "tint");
    VQE::script::pushBaseLuaObject(L, &next);
    lua_setglobal(L, "next");
    VRC::CBundle bundle;

    // Switched on: the next node sees the tinted pattern.
    tint->setInputTexture(input.get(), 0);
    tint->processNewFrame(bundle, 0);
    ASSERT_NE(next.getOutputTexture(), nullptr);
    expectImage(read(next.getOutputTexture()), chain_test::tinted(src, kTint), W, H, 2, "script_node_on");

    // Switched off by the script: the input passes through unchanged.
    EXPECT_EQ(run(L, "tint:setEnable(false) return tint:isEnable()"), "false");
    tint->setInputTexture(input.get(), 0);
    tint->processNewFrame(bundle, 0);
    expectImage(read(next.getOutputTexture()), src, W, H, 2, "script_node_off");
    EXPECT_EQ(run(L, "local t = next:getOutputTexture() return t:getWidth() .. 'x' .. t:getHeight()"), "16x8");
    EXPECT_EQ(run(L, "return next:getInputTextureFromMap(0):getWidth()"), "16");

    // Deleted by native code: the script's next call is an error, not a use after free.
    tint.reset();
    EXPECT_EQ(run(L, "tint:setEnable(true)"),
              "<error: Error in VQEProtocol::setEnable (arg 1), expected 'VQE::VQEProtocol' got 'userdata'>");
    EXPECT_EQ(run(L, "next:removeAllTargets() return 'ok'"), "ok");
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
