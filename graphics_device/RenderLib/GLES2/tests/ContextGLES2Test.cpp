// The state cache on a real context, with every GL call recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

using namespace LustrinEngine;
using gles_testing::RecordingGL;

class GlContextGLES2 : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        cache = std::make_unique<ContextGLES2>();
    }
    std::unique_ptr<ContextGLES2> cache;
};

struct SkipCase {
    const char* name;
    std::function<void(ContextGLES2&)> setup;  // not recorded
    std::function<void(ContextGLES2&)> act;    // recorded
    const char* call;                          // prefix of the GL call counted
    size_t expected;
};

TEST_F(GlContextGLES2, SkipsOnlyCallsThatChangeNothing) {
    const SkipCase cases[] = {
        {"first viewport reaches GL once", [](ContextGLES2&) {},
         [](ContextGLES2& c) {
             c.stub_glViewport(0, 0, 0, 0);
             c.stub_glViewport(0, 0, 0, 0);
         },
         "glViewport(", 1},
        {"polygon offset change reaches GL once", [](ContextGLES2& c) { c.stub_glPolygonOffset(1, 5); },
         [](ContextGLES2& c) {
             c.stub_glPolygonOffset(1, 2);
             c.stub_glPolygonOffset(1, 2);
         },
         "glPolygonOffset(", 1},
        {"blend colour change reaches GL", [](ContextGLES2& c) { c.stub_glBlendColor(1, 0, 0, 0); },
         [](ContextGLES2& c) { c.stub_glBlendColor(1, 1, 1, 1); }, "glBlendColor(", 1},
        {"colour masks that pack alike are skipped", [](ContextGLES2& c) { c.stub_glColorMask(1, 0, 0, 0); },
         [](ContextGLES2& c) { c.stub_glColorMask(2, 0, 0, 0); }, "glColorMask(", 0},
        {"first colour mask reaches GL although unknown packs as all on", [](ContextGLES2&) {},
         [](ContextGLES2& c) { c.stub_glColorMask(1, 1, 1, 1); }, "glColorMask(", 1},
        {"front-and-back stencil func is dropped", [](ContextGLES2&) {},
         [](ContextGLES2& c) { c.stub_glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 0xFF); },
         "glStencil", 0},
        {"front-and-back stencil op and mask are dropped", [](ContextGLES2&) {},
         [](ContextGLES2& c) {
             c.stub_glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
             c.stub_glStencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
         },
         "glStencil", 0},
        {"stencil faces are cached apart", [](ContextGLES2& c) { c.stub_glStencilMaskSeparate(GL_FRONT, 7); },
         [](ContextGLES2& c) {
             c.stub_glStencilMaskSeparate(GL_BACK, 7);
             c.stub_glStencilMaskSeparate(GL_FRONT, 7);
         },
         "glStencilMaskSeparate(", 1},
        {"toggle of an unknown capability makes no call", [](ContextGLES2&) {},
         [](ContextGLES2& c) { c.toggle(GL_RASTERIZER_DISCARD, 1); }, "glEnable(", 0},
        {"toggle blend twice makes one call", [](ContextGLES2&) {},
         [](ContextGLES2& c) {
             c.toggle(GL_BLEND, 1);
             c.toggle(GL_BLEND, 1);
         },
         "glEnable(", 1},
        {"bindings are never skipped", [](ContextGLES2& c) { c.stub_glBindBuffer(GL_ARRAY_BUFFER, 0); },
         [](ContextGLES2& c) { c.stub_glBindBuffer(GL_ARRAY_BUFFER, 0); }, "glBindBuffer(", 1},
    };
    for (const SkipCase& k : cases) {
        SCOPED_TRACE(k.name);
        ContextGLES2 c;
        k.setup(c);
        RecordingGL::Scope rec;
        k.act(c);
        EXPECT_EQ(RecordingGL::named(k.call).size(), k.expected) << ::testing::PrintToString(RecordingGL::calls());
    }
    glDisable(GL_BLEND);
    glStencilMask(0xFFFFFFFF);
    glColorMask(1, 1, 1, 1);
}

TEST_F(GlContextGLES2, RenderbufferIsSyncedOnlyWithTheBindingBlock) {
    {
        RecordingGL::Scope rec;
        cache->syncState(STATE_RENDERBUFFER);
        EXPECT_TRUE(RecordingGL::calls().empty()) << ::testing::PrintToString(RecordingGL::calls());
    }
    RecordingGL::Scope rec;
    cache->syncState(STATE_RENDERBUFFER | STATE_BUFFERS);
    EXPECT_EQ(RecordingGL::named("glGetIntegerv(" + std::to_string(GL_RENDERBUFFER_BINDING)).size(), 1u);
}

TEST_F(GlContextGLES2, TablesStopAtTheirLimitsAndHigherUnitsBindUncached) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_EQ(cache->maxTextureUnits(), std::min(units, 12));
    EXPECT_LE(cache->maxVertexAttribs(), 16);
    {
        RecordingGL::Scope rec;
        cache->syncState(STATE_TEXTURES);
        // One activation per cached unit plus the return to the remembered unit.
        EXPECT_EQ(RecordingGL::named("glActiveTexture(").size(), static_cast<size_t>(cache->maxTextureUnits() + 1));
    }
    if (units > 20) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        const ContextGLES2::State before = cache->state();
        RecordingGL::Scope rec;
        cache->stub_glBindSampledTexture(20, GL_TEXTURE_2D, tex);
        EXPECT_EQ(RecordingGL::named("glBindTexture(").size(), 1u);
        EXPECT_EQ(std::memcmp(before.textures, cache->state().textures, sizeof(before.textures)), 0);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), tex);
        cache->stub_glBindTexture(GL_TEXTURE_2D, 0);
        cache->setActiveTexture(GL_TEXTURE0);
        glDeleteTextures(1, &tex);
    }
}

TEST_F(GlContextGLES2, SecondPushIsRefusedAndPopWithoutPushDoesNothing) {
    {
        RecordingGL::Scope rec;
        cache->popState();
        EXPECT_TRUE(RecordingGL::calls().empty());
    }
    glViewport(1, 2, 3, 4);
    cache->syncState(STATE_VIEWPORT);
    cache->pushState(STATE_VIEWPORT);
    cache->stub_glViewport(5, 6, 7, 8);
    cache->pushState(STATE_VIEWPORT);  // refused: the host's level stays
    cache->popState();
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 1);
    EXPECT_EQ(vp[3], 4);
    EXPECT_FALSE(cache->hasSavedLevel());
}

TEST_F(GlContextGLES2, ResetAllForgetsEverythingAndBindsProgramZero) {
    cache->stub_glViewport(0, 0, 8, 8);
    cache->resetState(STATE_ALL | STATE_PROGRAM);
    EXPECT_EQ(cache->state().program, 0u);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    RecordingGL::Scope rec;
    cache->stub_glViewport(0, 0, 8, 8);
    EXPECT_EQ(RecordingGL::named("glViewport(").size(), 1u);
}

TEST_F(GlContextGLES2, ResetOfBlendKeepsTheCacheTruthful) {
    cache->toggle(GL_BLEND, 1);
    cache->resetState(STATE_BLEND);
    GLboolean on = glIsEnabled(GL_BLEND);
    EXPECT_FALSE(on);
    RecordingGL::Scope rec;
    cache->toggle(GL_BLEND, 1);  // must reach GL: GL has blending off
    EXPECT_EQ(RecordingGL::named("glEnable(").size(), 1u);
    glDisable(GL_BLEND);
}

}  // namespace
