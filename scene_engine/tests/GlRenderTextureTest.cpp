// Drawable and render textures on a real OpenGL ES 3 context: colour format
// fallbacks over masked capability words, depth and stencil buffers by
// attachment type, framebuffer attachments read back from GL, sharing,
// ping-pong partners, MSAA, pixels, and retired handles in multi renderer
// device mode.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/DrawTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTarget.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/SceneOutputRT.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/tests/CountingInstance.h"

namespace calv_testing {
namespace {

using A = LTGRenderTextureAttachment;
using PF = LTGPixelFormat;

constexpr uint32_t kFloat = 1u << 15, kHalf = 1u << 16;
constexpr uint32_t kD16 = 1u << 0, kS8 = 1u << 1, kD24 = 1u << 2, kPacked = 1u << 3, kMsaa = 1u << 7;

// What GL holds at one attachment point of the render texture's framebuffer.
struct GlAttachment {
    GLint type = GL_NONE;
    GLint name = 0;
};

GlAttachment attachmentOf(handle_DeviceFramebuffer_t* fbo, GLenum point) {
    GlAttachment a;
    auto* f = reinterpret_cast<GL::Framebuffer*>(fbo);
    if (!f) return a;
    glBindFramebuffer(GL_FRAMEBUFFER, f->name);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &a.type);
    if (a.type != GL_NONE)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &a.name);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return a;
}

PF formatOf(DeviceTexture t) { return t.isNull() ? PF::Invalid : t.wrapper()->getPixelFormat(); }

// One engine instance with counting devices; the parameter is the multi
// renderer device mode.
class GlRenderTexture : public platform::testing::GlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_instance = std::make_unique<CountingInstance>(GetParam());
        m_quorer = m_instance->quorer;
        calls().clear();
    }
    void TearDown() override {
        m_instance->shutDown();
        EXPECT_EQ(deviceCounts().created, deviceCounts().destroyed);
        m_instance.reset();
        GlTest::TearDown();
    }
    std::map<std::string, int>& calls() { return deviceCounts().calls; }
    int count(const char* kind) { return deviceCounts().count(kind); }
    // The capability word with `hidden` cleared, for textures made afterwards
    // and for the next framebuffer builds.
    void hideCaps(uint32_t hidden) {
        deviceCounts().capMask = ~hidden;
        if (RendererDeviceManager* m = m_quorer->getRendererDeviceManager())
            for (RendererType t : {RendererType::GLES2, RendererType::GLES30})
                if (uint32_t* caps = m->getDeviceCaps(t)) {
                    if (!m_savedCaps.count(t)) m_savedCaps[t] = *caps;
                    *caps = m_savedCaps[t] & ~hidden;
                }
        if (RendererDevice* d = m_quorer->getRendererDevice()) d->getOrInitCaps();
    }
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(lustrin_create_object<T>());
    }
    SharePtr<RenderTexture> target(int w, int h, A attachment = A::NONE) {
        SharePtr<RenderTexture> rt = make<RenderTexture>();
        rt->setWidth(w);
        rt->setHeight(h);
        rt->setAttachmentType(attachment);
        return rt;
    }

    std::unique_ptr<CountingInstance> m_instance;
    Quorer* m_quorer = nullptr;
    std::map<RendererType, uint32_t> m_savedCaps;
};

INSTANTIATE_TEST_SUITE_P(Modes, GlRenderTexture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiOn" : "MultiOff"; });

TEST_P(GlRenderTexture, ColourFormatsFallBackByCapabilities) {
    struct Case {
        PF requested;
        uint32_t hidden;
        PF real;
    } cases[] = {
        {PF::RGBA32Sfloat, 0, PF::RGBA32Sfloat},         {PF::RGBA32Sfloat, kFloat, PF::RGBA16Sfloat},
        {PF::RGBA32Sfloat, kFloat | kHalf, PF::RGBA8Unorm}, {PF::RGBA16Sfloat, kFloat | kHalf, PF::RGBA8Unorm},
        {PF::R32Sfloat, kFloat, PF::R16Sfloat},           {PF::R32Sfloat, kFloat | kHalf, PF::R8Unorm},
        {PF::RG32Sfloat, kFloat, PF::RG16Sfloat},         {PF::RG32Sfloat, kFloat | kHalf, PF::RG8Unorm},
        {PF::RG16Sfloat, kHalf, PF::RG16Sfloat},          {PF::D24X8Unorm, kFloat | kHalf, PF::D24X8Unorm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.requested));
        hideCaps(c.hidden);
        SharePtr<DrawTexture> d = make<DrawTexture>();
        d->setColorFormat(c.requested);
        EXPECT_EQ(d->getRealColorFormat(), c.real);
        SharePtr<RenderTexture> rt = make<RenderTexture>();
        rt->setColorFormat(c.requested);
        EXPECT_EQ(rt->getRealColorFormat(), c.real);
    }
}

TEST_P(GlRenderTexture, DrawTextureFollowsInternalFormatAndNotifiesOncePerChange) {
    SharePtr<DrawTexture> d = make<DrawTexture>();
    d->setInternalFormat(LTGInternalFormat::RGBA16F);
    d->setColorFormat(PF::RGBA8Unorm);  // already the current value
    EXPECT_EQ(d->getRealColorFormat(), PF::RGBA8Unorm);
    d->setColorFormat(PF::R8Unorm);
    d->setColorFormat(PF::RGBA8Unorm);
    EXPECT_EQ(d->getRealColorFormat(), PF::RGBA16Sfloat);

    int events = 0;
    d->addListener(1000, [](void* n, void*, int) { ++*static_cast<int*>(n); }, &events);
    d->setWidth(32);
    d->setWidth(32);
    EXPECT_EQ(events, 1);
    d->setBuiltInTextureType(LTGBuiltInTextureType::FILTER);
    EXPECT_TRUE(d->isNormal());
    d->setHeight(16);
    DeviceTexture h = d->getHandle();
    ASSERT_FALSE(h.isNull());
    EXPECT_EQ(h.wrapper()->getWidth(), 32);
    EXPECT_EQ(h.wrapper()->getHeight(), 16);
    EXPECT_EQ(d->getHandle(), h) << "no change, no renewal";
}

TEST_P(GlRenderTexture, NoAttachmentMakesOneColourTextureAndOneFramebuffer) {
    SharePtr<RenderTexture> rt = target(512, 512);
    handle_DeviceFramebuffer_t* fbo = rt->getFboHandle();
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(count("createTexture"), 1);
    EXPECT_EQ(count("createFramebuffer"), 1);
    EXPECT_EQ(formatOf(rt->getHandle()), PF::RGBA8Unorm);
    EXPECT_EQ(attachmentOf(fbo, GL_COLOR_ATTACHMENT0).type, GL_TEXTURE);
    EXPECT_EQ(attachmentOf(fbo, GL_COLOR_ATTACHMENT1).type, GL_NONE);
    EXPECT_EQ(attachmentOf(fbo, GL_DEPTH_ATTACHMENT).type, GL_NONE);
    EXPECT_EQ(attachmentOf(fbo, GL_STENCIL_ATTACHMENT).type, GL_NONE);
    EXPECT_FALSE(rt->isColorDirty() || rt->isDepthStencilDirty() || rt->isFramebufferDirty());
    rt->getFboHandle();
    EXPECT_EQ(count("createFramebuffer"), 1) << "nothing dirty, nothing rebuilt";
}

TEST_P(GlRenderTexture, BuffersFollowAttachmentTypeAndCapabilities) {
    struct Case {
        A attachment;
        uint32_t hidden;
        PF depth;
        PF stencil;
        bool packed;
    } cases[] = {
        {A::DEPTH, 0, PF::D16Unorm, PF::Invalid, false},
        {A::DEPTH16, kD16, PF::D24X8Unorm, PF::Invalid, false},
        {A::DEPTH24, 0, PF::D24X8Unorm, PF::Invalid, false},
        {A::DEPTH24, kD24, PF::D24UnormS8Uint, PF::D24UnormS8Uint, true},
        {A::STENCIL8, 0, PF::Invalid, PF::S8Uint, false},
        {A::STENCIL8, kS8, PF::D24UnormS8Uint, PF::D24UnormS8Uint, true},
        {A::DEPTH24_STENCIL8, 0, PF::D24UnormS8Uint, PF::D24UnormS8Uint, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attachment));
        hideCaps(c.hidden);
        SharePtr<RenderTexture> rt = target(64, 32, c.attachment);
        handle_DeviceFramebuffer_t* fbo = rt->getFboHandle();
        ASSERT_NE(fbo, nullptr);
        EXPECT_EQ(formatOf(rt->getDepthBuffer()), c.depth);
        EXPECT_EQ(formatOf(rt->getStencilBuffer()), c.stencil);
        EXPECT_EQ(rt->getDepthBuffer() == rt->getStencilBuffer(), c.packed);
        EXPECT_EQ(attachmentOf(fbo, GL_DEPTH_ATTACHMENT).type != GL_NONE, c.depth != PF::Invalid);
        EXPECT_EQ(attachmentOf(fbo, GL_STENCIL_ATTACHMENT).type != GL_NONE, c.stencil != PF::Invalid);
        glBindFramebuffer(GL_FRAMEBUFFER, reinterpret_cast<GL::Framebuffer*>(fbo)->name);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

TEST_P(GlRenderTexture, UnservableDepthStencilAssertsKeepsFlagsAndRetries) {
    hideCaps(kPacked);
    SharePtr<RenderTexture> rt = target(16, 16, A::DEPTH_STENCIL);
    {
        EngineLogCapture log;
        rt->getFboHandle();
        EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);
    }
    EXPECT_TRUE(rt->isDepthStencilDirty());
    EXPECT_TRUE(rt->isFramebufferDirty());
    EXPECT_EQ(count("createFramebuffer"), 0);
    hideCaps(0);
    handle_DeviceFramebuffer_t* fbo = rt->getFboHandle();
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(formatOf(rt->getDepthBuffer()), PF::D24UnormS8Uint);
    EXPECT_NE(attachmentOf(fbo, GL_STENCIL_ATTACHMENT).type, GL_NONE);
}

TEST_P(GlRenderTexture, RefusalsLogAndChangeNothing) {
    EngineLogCapture log;
    SharePtr<RenderTexture> normal = target(32, 32);
    DeviceTexture own = normal->getHandle();
    SharePtr<RenderTexture> other = target(8, 8);
    normal->setHandle(other->getHandle());
    EXPECT_EQ(log.count("calling setHandle() on normal RenderTexture is not allowed!"), 1);
    EXPECT_EQ(normal->getHandle(), own);

    DeviceTextureManager* names = m_quorer->getDeviceTextureManager();
    ASSERT_NE(names, nullptr);
    ASSERT_TRUE(names->registerTexture("#beauty", other->getHandle()));
    SharePtr<RenderTexture> builtin = make<RenderTexture>();
    builtin->setBuiltInTextureType(LTGBuiltInTextureType::BEAUTY);
    EXPECT_EQ(builtin->getHandle(), other->getHandle()) << "picked up by name";
    EXPECT_EQ(builtin->getWidth(), 8);
    builtin->setWidth(100);
    EXPECT_EQ(log.count("resizing non-normal RenderTexture is not allowed!"), 1);
    EXPECT_EQ(builtin->getWidth(), 8);
    builtin->setShared(true);
    EXPECT_EQ(log.count("setShared non-normal RenderTexture is not allowed!"), 1);
    builtin->setColorFormat(PF::RGBA16Sfloat);
    EXPECT_EQ(log.count("change non-normal RenderTexture is not allowed!"), 1);
    names->unregisterTexture("#beauty", other->getHandle());
}

TEST_P(GlRenderTexture, SetHandleReattachesAtTheSameSizeAndRebuildsAtAnother) {
    m_quorer->m_renderTargetSharingEnabled = true;
    SharePtr<RenderTexture> lender = target(64, 64);
    SharePtr<RenderTexture> bigger = target(128, 96);
    SharePtr<RenderTexture> rt = target(64, 64, A::DEPTH24);
    rt->setShared(true);
    ASSERT_TRUE(rt->getShared());
    rt->setHandle(lender->getHandle());
    ASSERT_NE(rt->getFboHandle(), nullptr);
    SharePtr<RenderTexture> partner = make<RenderTexture>();
    rt->setPingpongRT(partner.get());
    calls().clear();

    SharePtr<RenderTexture> twin = target(64, 64);
    rt->setHandle(twin->getHandle());
    EXPECT_TRUE(rt->isColorAttachmentChanged());
    handle_DeviceFramebuffer_t* fbo = rt->getFboHandle();
    EXPECT_EQ(count("createFramebuffer"), 0);
    EXPECT_EQ(count("attachColor"), 1);
    EXPECT_NE(attachmentOf(fbo, GL_COLOR_ATTACHMENT0).name, 0);

    rt->setHandle(bigger->getHandle());
    EXPECT_EQ(rt->getWidth(), 128);
    EXPECT_EQ(rt->getHeight(), 96);
    EXPECT_EQ(partner->getWidth(), 128);
    EXPECT_EQ(partner->getHeight(), 96);
    EXPECT_TRUE(rt->isDepthStencilDirty());
    rt->getFboHandle();
    EXPECT_EQ(count("createFramebuffer"), 1);
}

TEST_P(GlRenderTexture, TenColourTexturesGiveEightAttachments) {
    SharePtr<RenderTexture> rt = target(32, 32);
    Vector list;
    std::vector<SharePtr<DrawTexture>> keep;
    for (int i = 0; i < 10; ++i) {
        keep.push_back(make<DrawTexture>());
        list.pushBack(Variant(keep.back().get()));
    }
    rt->setColorTextures(list);
    EXPECT_EQ(keep[9]->getWidth(), 32) << "listed textures take the target's size";
    handle_DeviceFramebuffer_t* fbo = rt->getFboHandle();
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(rt->packageRenderTargetDesc()->colorCount, 8);
    EXPECT_FALSE(keep[6]->getHandle().isNull());
    GLint most = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &most);
    for (int i = 0; i < std::min(most, 8); ++i)
        EXPECT_EQ(attachmentOf(fbo, GLenum(GL_COLOR_ATTACHMENT0 + i)).type, GL_TEXTURE) << i;
}

TEST_P(GlRenderTexture, ClearTypesRaiseTheAttachment) {
    struct Case {
        A before;
        LTGCameraClearType clear;
        A after;
    } cases[] = {
        {A::NONE, LTGCameraClearType::COLOR_DEPTH, A::DEPTH24},
        {A::NONE, LTGCameraClearType::COLOR, A::NONE},
        {A::STENCIL8, LTGCameraClearType::DEPTH, A::DEPTH24},
        {A::DEPTH16, LTGCameraClearType::DEPTH, A::DEPTH16},
        {A::DEPTH24, LTGCameraClearType::COLOR_DEPTH_STENCIL, A::DEPTH24_STENCIL8},
        {A::DEPTH_STENCIL, LTGCameraClearType::DEPTH_STENCIL, A::DEPTH_STENCIL},
    };
    for (const Case& c : cases) {
        SharePtr<RenderTexture> rt = target(4, 4, c.before);
        rt->syncAttachmentTypeWithClearType(c.clear);
        EXPECT_EQ(rt->getAttachmentType(), c.after) << int(c.before) << " " << int(c.clear);
    }
}

TEST_P(GlRenderTexture, PingPongPartnersShareDepthBuffers) {
    m_quorer->m_renderTargetSharingEnabled = true;
    SharePtr<RenderTexture> rt = target(40, 30, A::DEPTH24);
    rt->setShared(true);
    RenderTexture* partner = rt->createPingpongRT(rt.get());
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(rt->createPingpongRT(rt.get()), partner);
    EXPECT_FALSE(rt->getShared());
    EXPECT_EQ(partner->getWidth(), 40);
    EXPECT_EQ(partner->getAttachmentType(), A::DEPTH24);
    EXPECT_EQ(rt->getMirrorRT(), partner);
    EXPECT_EQ(partner->getMirrorRT(), rt.get());
    ASSERT_NE(rt->getFboHandle(), nullptr);
    ASSERT_NE(partner->getFboHandle(), nullptr);
    EXPECT_FALSE(rt->getDepthBuffer().isNull());
    EXPECT_EQ(rt->getDepthBuffer(), partner->getDepthBuffer());
    EXPECT_EQ(count("createTexture"), 3) << "two colour textures, one depth buffer";
    rt->setWidth(80);
    EXPECT_EQ(partner->getWidth(), 80);
    rt->getFboHandle();
    partner->getFboHandle();
    EXPECT_EQ(rt->getDepthBuffer(), partner->getDepthBuffer());
    EXPECT_EQ(rt->getDepthBuffer().wrapper()->getWidth(), 80);
}

TEST_P(GlRenderTexture, MultisamplingWithoutSupportUnsharesAlongThePartners) {
    m_quorer->m_renderTargetSharingEnabled = true;
    hideCaps(kMsaa);
    SharePtr<RenderTexture> rt = target(16, 16);
    SharePtr<RenderTexture> partner = target(16, 16);
    rt->setShared(true);
    partner->setShared(true);
    rt->setPingpongRT(partner.get());
    EngineLogCapture log;
    rt->setMSAAMode(LTGMSAAMode::_4X);
    EXPECT_EQ(log.count("multisampled_render_to_texture is not supported, set m_shared to false!"), 2);
    EXPECT_FALSE(rt->getShared());
    EXPECT_EQ(partner->getMSAAMode(), LTGMSAAMode::_4X);
    EXPECT_FALSE(partner->getShared());
}

// The framebuffer bound for drawing.
void bindTarget(RenderTexture* rt) {
    auto* f = reinterpret_cast<GL::Framebuffer*>(rt->getFboHandle());
    ASSERT_NE(f, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, f->name);
    glViewport(0, 0, rt->getWidth(), rt->getHeight());
}

TEST_P(GlRenderTexture, ClearedTargetReadsBackItsColour) {
    SharePtr<RenderTexture> rt = target(64, 64);
    bindTarget(rt.get());
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Vector4f p = rt->getPixel(10, 20);
    EXPECT_NEAR(p.x, 0.2f, 1.0f / 255);
    EXPECT_NEAR(p.y, 0.4f, 1.0f / 255);
    EXPECT_NEAR(p.z, 0.6f, 1.0f / 255);
    EXPECT_NEAR(p.w, 1.0f, 1.0f / 255);
    Vector4f clamped = rt->getPixel(-5, 1000);
    EXPECT_NEAR(clamped.x, 0.2f, 1.0f / 255);
}

// Two overlapping quads, the nearer drawn first: with the depth test the
// nearer one's colour stays.
TEST_P(GlRenderTexture, PackedDepthTextureKeepsTheNearerQuad) {
    SharePtr<RenderTexture> rt = target(32, 32);
    SharePtr<DrawTexture> depth = make<DrawTexture>();
    depth->setColorFormat(PF::D24UnormS8Uint);
    SharePtr<DrawTexture> stencil = make<DrawTexture>();
    rt->setStencilTexture(stencil.get());
    rt->setDepthTexture(depth.get());
    EXPECT_EQ(rt->getStencilTexture(), nullptr) << "a packed depth texture is the stencil too";
    EXPECT_TRUE(rt->depthStencilFromTextures());
    handle_DeviceFramebuffer_t* fbo = rt->getFboHandle();
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(depth->getWidth(), 32);
    EXPECT_NE(attachmentOf(fbo, GL_DEPTH_ATTACHMENT).type, GL_NONE);
    EXPECT_NE(attachmentOf(fbo, GL_STENCIL_ATTACHMENT).type, GL_NONE);

    bindTarget(rt.get());
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 32);
    // Drawn as scissored clears would bypass the test, so draw real quads.
    const char* vs = "attribute vec3 p; void main(){ gl_Position = vec4(p, 1.0); }";
    const char* fs = "precision mediump float; uniform vec4 c; void main(){ gl_FragColor = c; }";
    auto compile = [](GLenum kind, const char* src) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint prog = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glBindAttribLocation(prog, 0, "p");
    glLinkProgram(prog);
    glUseProgram(prog);
    auto quad = [&](float z, float r, float g) {
        const float pts[] = {-1, -1, z, 1, -1, z, -1, 1, z, 1, 1, z};
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, pts);
        glEnableVertexAttribArray(0);
        glUniform4f(glGetUniformLocation(prog, "c"), r, g, 0, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    };
    quad(-0.5f, 1, 0);  // near, red
    quad(0.5f, 0, 1);   // far, green
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteProgram(prog);
    glDeleteShader(v);
    glDeleteShader(f);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Vector4f p = rt->getPixel(16, 16);
    EXPECT_NEAR(p.x, 1.0f, 1.0f / 255);
    EXPECT_NEAR(p.y, 0.0f, 1.0f / 255);
}

TEST_P(GlRenderTexture, MultisampledTargetGetsAMultisampleTwin) {
    SharePtr<RenderTexture> rt = target(32, 32, A::DEPTH24);
    ASSERT_NE(rt->getFboHandle(), nullptr);
    rt->setMSAAMode(LTGMSAAMode::_4X);
    EXPECT_TRUE(rt->isFramebufferDirty());
    auto* f = reinterpret_cast<GL::Framebuffer*>(rt->getFboHandle());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->twin, nullptr);
    EXPECT_EQ(f->mode, LTGMSAAMode::_4X);
    GlAttachment colour = attachmentOf(reinterpret_cast<handle_DeviceFramebuffer_t*>(f->twin), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(colour.type, GL_RENDERBUFFER);
    GLint samples = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(colour.name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_GE(samples, 4);
}

TEST_P(GlRenderTexture, ResizesBalanceCreationsAndDestructions) {
    {
        SharePtr<RenderTexture> rt = target(16, 16, A::DEPTH24);
        for (int i = 0; i < 100; ++i) {
            rt->setWidth(16 + i % 7);
            ASSERT_NE(rt->getFboHandle(), nullptr);
        }
        rt->releaseHandles();
    }
    EXPECT_EQ(count("createTexture"), count("destroyTexture"));
    EXPECT_EQ(count("createFramebuffer"), count("destroyFramebuffer"));
    EXPECT_GT(count("createFramebuffer"), 50);
}

TEST_P(GlRenderTexture, TheInstanceMakesARenderTextureManager) {
    RenderTextureManager* m = m_quorer->getRenderTextureManager();
    ASSERT_NE(m, nullptr);
    SharePtr<RenderTexture> rt = m->createRenderTexture();
    ASSERT_TRUE(rt);
    EXPECT_EQ(m->size(), 0u);
    EXPECT_EQ(rt->getType(), LTGTextureType::TEXTURERENDERING);
}

}  // namespace
}  // namespace calv_testing

namespace calv_testing {
namespace {

TEST_P(GlRenderTexture, RenderTargetsAreMadeByConstructionOnlyAndHoldTheirTexture) {
    ObjectManager* m = m_quorer->getObjectManager();
    EXPECT_EQ(m->createObject(Name("TextureRenderTarget"), 0), nullptr);
    EXPECT_EQ(m->createObject(Name("BufferRenderTarget"), 0), nullptr);
    SharePtr<TextureRenderTarget> target(new TextureRenderTarget());
    EXPECT_TRUE(target->isInstanceOf(Name("RenderTarget")));
    SharePtr<RenderTexture> rt(lustrin_create_object<RenderTexture>());
    const int before = rt->getRefCount();
    target->setTexture(rt.get());
    EXPECT_EQ(rt->getRefCount(), before + 1);
    target->setTexture(nullptr);
    EXPECT_EQ(rt->getRefCount(), before);
    EXPECT_EQ(target->getTexture(), nullptr);
}

}  // namespace
}  // namespace calv_testing

namespace calv_testing {
namespace {

TEST_P(GlRenderTexture, SceneOutputAnswersNeutrallyWithoutAnOutput) {
    SharePtr<SceneOutputRT> out = make<SceneOutputRT>();
    EXPECT_EQ(out->getType(), LTGTextureType::TEXTURERENDERING);
    EXPECT_FALSE(out->isNormal());
    EXPECT_FALSE(out->getShared());
    EXPECT_EQ(out->getFboHandle(), nullptr);
    EXPECT_TRUE(out->getHandle().isNull());
    EXPECT_EQ(int(out->getFilterMin()), -1);
    EXPECT_EQ(out->getWrapMode_S(), LTGWrapMode::CLAMP);
    EXPECT_EQ(int(out->getColorFormat()), 0);
    EXPECT_EQ(out->getColorTextures().size(), 0);
    EXPECT_EQ(out->createPingpongRT(out.get()), nullptr);
    out->setWidth(99);
    EXPECT_EQ(out->getWidth(), 0) << "its own setters do nothing";
    out->syncAttachmentTypeWithClearType(LTGCameraClearType::COLOR_DEPTH);
    EXPECT_EQ(out->getAttachmentType(), A::NONE);
    SharePtr<Scene> scene = make<Scene>();
    out->setScene(scene.get());
    EXPECT_EQ(out->getFboHandle(), nullptr) << "a scene without an output";
    out->setScene(nullptr);
}

TEST_P(GlRenderTexture, SceneOutputForwardsToTheCurrentOutput) {
    SharePtr<Scene> scene = make<Scene>();
    SharePtr<SceneOutputRT> out = make<SceneOutputRT>();
    out->setScene(scene.get());
    SharePtr<RenderTexture> first = target(720, 1280);
    scene->setOutputRenderTexture(first.get());
    EXPECT_EQ(out->getWidth(), 720);
    EXPECT_EQ(out->getHeight(), 1280);
    EXPECT_TRUE(out->isNormal());
    handle_DeviceFramebuffer_t* fbo = out->getFboHandle();
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(fbo, first->getFboHandle());
    EXPECT_EQ(out->getHandle(), first->getHandle());

    out->syncAttachmentTypeWithClearType(LTGCameraClearType::COLOR);
    EXPECT_EQ(first->getAttachmentType(), A::DEPTH24);
    EXPECT_EQ(out->getAttachmentType(), A::DEPTH24);
    EXPECT_EQ(attachmentOf(out->getFboHandle(), GL_DEPTH_ATTACHMENT).type, GL_RENDERBUFFER);

    SharePtr<RenderTexture> second = target(360, 640);
    scene->setOutputRenderTexture(second.get());
    EXPECT_EQ(out->getWidth(), 360);
    EXPECT_EQ(out->getFboHandle(), second->getFboHandle());
    out->setScene(nullptr);
}

}  // namespace
}  // namespace calv_testing

namespace calv_testing {
namespace {

TEST_P(GlRenderTexture, DepthFormatsOnGles2AndWorkWithoutADeviceWaits) {
    SharePtr<DrawTexture> d = make<DrawTexture>();
    d->setRendererType(RendererType::GLES2);
    d->setColorFormat(PF::D32Sfloat);
    EXPECT_EQ(d->getRealColorFormat(), PF::D24X8Unorm);
    d->setColorFormat(PF::D32SfloatS8Uint);
    EXPECT_EQ(d->getRealColorFormat(), PF::D24UnormS8Uint);

    // Off the render thread no device is reachable: nothing is made and
    // every flag stays for the next request.
    SharePtr<RenderTexture> rt = target(16, 16, A::DEPTH24);
    SharePtr<DrawTexture> drawn = make<DrawTexture>();
    drawn->setWidth(8);
    handle_DeviceFramebuffer_t* offThread = reinterpret_cast<handle_DeviceFramebuffer_t*>(1);
    DeviceTexture drawnOff;
    std::thread([&] {
        QuorerSetter setter(m_quorer);
        offThread = rt->getFboHandle();
        drawnOff = drawn->getHandle();
    }).join();
    EXPECT_EQ(offThread, nullptr);
    EXPECT_TRUE(drawnOff.isNull());
    EXPECT_TRUE(rt->isColorDirty() && rt->isDepthStencilDirty() && rt->isFramebufferDirty());
    EXPECT_EQ(count("createTexture") + count("createFramebuffer"), 0);
    EXPECT_NE(rt->getFboHandle(), nullptr);
    EXPECT_FALSE(rt->getDepthBuffer().isNull());
    EXPECT_FALSE(drawn->getHandle().isNull());
}

}  // namespace
}  // namespace calv_testing

namespace calv_testing {
namespace {

TEST_P(GlRenderTexture, Depth24OnTheMetalStandInIsD32Sfloat) {
    SharePtr<RenderTexture> rt = make<RenderTexture>();
    rt->setRendererType(RendererType::Metal);
    rt->setWidth(32);
    rt->setHeight(32);
    rt->setAttachmentType(A::DEPTH24);
    // In multi mode the capabilities come from the manager's table for the type.
    if (GetParam()) *m_quorer->getRendererDeviceManager()->getDeviceCaps(RendererType::Metal) |= kD24;
    ASSERT_TRUE(textureDeviceCaps(RendererType::Metal) & kD24);
    ASSERT_NE(rt->getFboHandle(), nullptr);
    EXPECT_EQ(formatOf(rt->getDepthBuffer()), PF::D32Sfloat);
    EXPECT_EQ(rt->getDepthBuffer().wrapper()->getRendererType(), RendererType::Metal);
}

}  // namespace
}  // namespace calv_testing
