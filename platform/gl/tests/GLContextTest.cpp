#include "platform/gl/GLContext.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

#include <EGL/egl.h>

#include <thread>

using platform::GLApi;
using platform::GLContext;

namespace {

class GlContextTest : public platform::testing::GlTest {};

TEST_F(GlContextTest, ClearColourRendersIntoTextureFramebuffer) {
    Target t = makeTarget(8, 4);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> actual = readPixels(t.width, t.height);
    std::vector<unsigned char> expected;
    for (int i = 0; i < t.width * t.height; ++i) expected.insert(expected.end(), {255, 128, 0, 255});
    auto r = platform::testing::compareRgba(actual, expected, t.width, t.height, 1, "clear_colour");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << ", see " << r.actualPath;
    destroyTarget(t);
}

TEST_F(GlContextTest, CurrentContextIsPerThread) {
    EXPECT_EQ(GLContext::current(), m_context.get());
    GLContext* seenOnOtherThread = m_context.get();
    std::thread([&] { seenOnOtherThread = GLContext::current(); }).join();
    EXPECT_EQ(seenOnOtherThread, nullptr);
}

TEST_F(GlContextTest, SharedContextOnSecondThreadSeesTexture) {
    // Make a 1x1 green texture here, then read it from a context of the same group.
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const unsigned char green[4] = {0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glFinish();

    unsigned char seen[4] = {0, 0, 0, 0};
    bool isTexture = false;
    std::thread([&] {
        auto shared = GLContext::create(GLApi::ES3, m_context->shareGroup());
        ASSERT_NE(shared, nullptr);
        ASSERT_TRUE(GLContext::setCurrent(shared.get()));
        isTexture = glIsTexture(tex) == GL_TRUE;
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
        GLContext::setCurrent(nullptr);
    }).join();

    EXPECT_TRUE(isTexture);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 255);
    EXPECT_EQ(seen[3], 255);
    glDeleteTextures(1, &tex);
}

TEST(GlContextVersion, AnswersTheApiAskedFor) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    for (GLApi api : {GLApi::ES2, GLApi::ES3}) {
        auto ctx = GLContext::create(api);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->api(), api);
        EXPECT_EQ(ctx->getVersion(), static_cast<int>(api));
        ASSERT_TRUE(GLContext::setCurrent(ctx.get()));
        // Mesa gives an ES 3.x context for both requests; the object still answers what was asked.
        EXPECT_NE(glGetString(GL_VERSION), nullptr);
        GLContext::setCurrent(nullptr);
    }
}

TEST(GlContextLifetime, DestroyingCurrentContextUnbindsIt) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    auto ctx = GLContext::create(GLApi::ES3);
    ASSERT_TRUE(GLContext::setCurrent(ctx.get()));
    ctx.reset();
    EXPECT_EQ(GLContext::current(), nullptr);
}

TEST(GlContextLifetime, ShareGroupOutlivesTheContextThatMadeIt) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    auto first = GLContext::create(GLApi::ES3);
    auto group = first->shareGroup();
    ASSERT_TRUE(GLContext::setCurrent(first.get()));
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    GLContext::setCurrent(nullptr);
    first.reset();

    auto second = GLContext::create(GLApi::ES3, group);
    ASSERT_TRUE(GLContext::setCurrent(second.get()));
    EXPECT_TRUE(glIsTexture(tex));
    glDeleteTextures(1, &tex);
    GLContext::setCurrent(nullptr);
}

// A host program that loads the engine as a library keeps its own copy of this
// class: its context reaches this copy only as the thread's EGL context.
TEST(GlContextAdoption, AContextMadeCurrentElsewhereIsAdoptedRestoredAndNeverDestroyed) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
    auto owner = GLContext::create(GLApi::ES3);
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(eglMakeCurrent(owner->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, owner->eglContext()));
    GLContext* adopted = GLContext::current();
    ASSERT_NE(adopted, nullptr);
    EXPECT_NE(adopted, owner.get());
    EXPECT_EQ(adopted->eglContext(), owner->eglContext());
    EXPECT_EQ(adopted->api(), GLApi::ES3);
    EXPECT_EQ(GLContext::current(), adopted) << "one wrapper while the same context stays current";
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);

    // A context made in the adopted group sees the owner's objects, and the
    // adopted context comes back when the engine restores it.
    {
        auto member = GLContext::create(GLApi::ES3, adopted->shareGroup());
        ASSERT_NE(member, nullptr);
        GLContext* previous = GLContext::current();
        ASSERT_TRUE(GLContext::setCurrent(member.get()));
        EXPECT_TRUE(glIsTexture(tex));
        ASSERT_TRUE(GLContext::setCurrent(previous));
        EXPECT_EQ(eglGetCurrentContext(), owner->eglContext());
        EXPECT_EQ(GLContext::current(), adopted);
    }
    // The owner unbinds it behind this copy's back: nothing is current any more.
    eglMakeCurrent(owner->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EXPECT_EQ(GLContext::current(), nullptr);
    // Another context made current elsewhere replaces the wrapper; neither
    // the old wrapper nor its group destroyed the owner's context.
    auto other = GLContext::create(GLApi::ES3);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(eglMakeCurrent(other->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, other->eglContext()));
    ASSERT_NE(GLContext::current(), nullptr);
    EXPECT_EQ(GLContext::current()->eglContext(), other->eglContext());
    ASSERT_TRUE(GLContext::setCurrent(owner.get()));
    EXPECT_TRUE(glIsTexture(tex));
    glDeleteTextures(1, &tex);
    GLContext::setCurrent(nullptr);
}

}  // namespace
