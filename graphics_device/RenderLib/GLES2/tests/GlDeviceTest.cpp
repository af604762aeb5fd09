// The shared GL device on real EGL contexts: lending contexts to threads,
// nested binds, the pool limit, requests on the main context, and the
// per-thread last fence.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "graphics_device/RenderLib/GLES2/FenceGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "platform/gl/GLContext.h"
#include "platform/metal/Device.h"
#include "platform/metal/Texture.h"

namespace {

using LustrinEngine::GL::Device;
using LustrinEngine::GL::Fence;
using LustrinEngine::GL::FenceGLES2;
using platform::GLContext;

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display";
        m_device = std::make_unique<Device>();
    }
    // Runs `body` on a new thread that starts without any current context.
    template <class F>
    static void onThread(F body) {
        std::thread(body).join();
    }
    std::unique_ptr<Device> m_device;
};

TEST_F(GlDeviceTest, ConstructionMakesFiveContextsAndTheGles3CacheAndLeavesTheCallerAsItWas) {
    EXPECT_EQ(GLContext::current(), nullptr);
    EXPECT_EQ(m_device->getVersion(), 300);
    ASSERT_NE(m_device->mainContext(), nullptr);
    for (int i = 0; i < Device::POOL_SIZE; ++i) {
        ASSERT_NE(m_device->pooledContext(i), nullptr);
        EXPECT_EQ(m_device->pooledContext(i)->shareGroup(), m_device->mainContext()->shareGroup());
    }
    EXPECT_NE(dynamic_cast<LustrinEngine::ContextGLES30*>(m_device->getStubContext()), nullptr);
    EXPECT_TRUE(m_device->shouldSinkContext());
}

TEST_F(GlDeviceTest, NestedBindsChangeTheContextOnceEachWayAndFlushAtEveryUnbind) {
    gles_testing::RecordingGL::Scope recording;
    std::vector<GLContext*> seen;
    onThread([&] {
        m_device->bind(false);
        seen.push_back(GLContext::current());
        m_device->bind(true);  // nested: only counts, even when asking for the main context
        seen.push_back(GLContext::current());
        m_device->unbind();
        seen.push_back(GLContext::current());
        EXPECT_EQ(gles_testing::RecordingGL::named("glFlush(").size(), 1u);
        m_device->unbind();
        seen.push_back(GLContext::current());
        m_device->unbind();  // no record left: nothing
    });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], m_device->pooledContext(0));
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(seen[3], nullptr);
    EXPECT_EQ(gles_testing::RecordingGL::named("glFlush(").size(), 2u);
}

TEST_F(GlDeviceTest, BindingRestoresTheCallersOwnContext) {
    onThread([&] {
        auto own = GLContext::create(platform::GLApi::ES3);
        ASSERT_TRUE(own);
        ASSERT_TRUE(GLContext::setCurrent(own.get()));
        EXPECT_FALSE(m_device->shouldSinkContext());
        m_device->bindMainContext();
        EXPECT_EQ(GLContext::current(), m_device->mainContext());
        EXPECT_TRUE(m_device->shouldSinkContext());
        m_device->unbindMainContext();
        EXPECT_EQ(GLContext::current(), own.get());
        GLContext::setCurrent(nullptr);
    });
}

TEST_F(GlDeviceTest, AFifthPoolUserWaitsAndGetsTheContextThatComesBack) {
    constexpr int holders = Device::POOL_SIZE;
    std::vector<std::promise<void>> release(holders);
    std::vector<std::promise<GLContext*>> got(holders);
    std::vector<std::thread> threads;
    for (int i = 0; i < holders; ++i) {
        threads.emplace_back([&, i] {
            m_device->bind(false);
            got[i].set_value(GLContext::current());
            release[i].get_future().wait();
            m_device->unbind();
        });
    }
    std::vector<GLContext*> held;
    for (auto& g : got) held.push_back(g.get_future().get());
    for (GLContext* c : held) EXPECT_NE(c, nullptr);

    std::atomic<bool> fifthBound{false};
    std::promise<GLContext*> fifthGot;
    std::thread fifth([&] {
        m_device->bind(false);
        fifthBound = true;
        fifthGot.set_value(GLContext::current());
        m_device->unbind();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fifthBound.load());

    release[2].set_value();
    EXPECT_EQ(fifthGot.get_future().get(), held[2]);
    fifth.join();
    for (int i = 0; i < holders; ++i)
        if (i != 2) release[i].set_value();
    for (auto& t : threads) t.join();
}

TEST_F(GlDeviceTest, RequestOnTheMainContextThreadRunsDirectly) {
    onThread([&] {
        m_device->bind(true);
        GLContext* inside = nullptr;
        // Locking the held main-context mutex again would hang here.
        m_device->requestAsync([&] { inside = GLContext::current(); });
        EXPECT_EQ(inside, m_device->mainContext());
        EXPECT_EQ(GLContext::current(), m_device->mainContext());
        m_device->unbind();
        EXPECT_EQ(GLContext::current(), nullptr);
    });
}

TEST_F(GlDeviceTest, RequestFromAnotherThreadRunsOnTheMainContextAndGivesTheCallersContextBack) {
    struct Case {
        const char* name;
        bool pooled;
        bool own;
    };
    for (const Case& c : {Case{"pooled", true, false}, Case{"own context", false, true}, Case{"none", false, false}}) {
        SCOPED_TRACE(c.name);
        onThread([&] {
            std::unique_ptr<GLContext> own;
            if (c.own) {
                own = GLContext::create(platform::GLApi::ES3);
                GLContext::setCurrent(own.get());
            }
            if (c.pooled) m_device->bind(false);
            GLContext* before = GLContext::current();
            GLContext* inside = nullptr;
            m_device->requestSync([&] { inside = GLContext::current(); });
            EXPECT_EQ(inside, m_device->mainContext());
            EXPECT_EQ(GLContext::current(), before);
            if (c.pooled) {
                // The thread's record is its pooled one again: unbinding releases it.
                m_device->unbind();
                EXPECT_EQ(GLContext::current(), nullptr);
            }
            GLContext::setCurrent(nullptr);
        });
    }
}

TEST_F(GlDeviceTest, RequestsFromManyThreadsNeverOverlap) {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                m_device->requestAsync([&] {
                    const int now = ++inside;
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    std::this_thread::yield();
                    --inside;
                });
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(most.load(), 1);
}

TEST_F(GlDeviceTest, LastFenceBelongsToTheThreadThatSubmittedIt) {
    onThread([&] { EXPECT_EQ(m_device->getLastFence(), nullptr); });

    auto first = std::make_shared<FenceGLES2>();
    std::weak_ptr<Fence> firstWatch = first;
    m_device->updateLastFence(first);
    EXPECT_EQ(m_device->getLastFence(), first);
    onThread([&] { EXPECT_EQ(m_device->getLastFence(), nullptr); });

    // A newer fence replaces the thread's entry; the older one is no longer kept.
    auto second = std::make_shared<FenceGLES2>();
    m_device->updateLastFence(second);
    first.reset();
    EXPECT_TRUE(firstWatch.expired());
    EXPECT_EQ(m_device->getLastFence(), second);
    m_device->updateLastFence(nullptr);
    EXPECT_EQ(m_device->getLastFence(), nullptr);
}

TEST_F(GlDeviceTest, FencePlacedOnOneContextIsWaitedOnFromAnother) {
    auto fence = std::make_shared<FenceGLES2>();
    std::promise<void> waiting;
    std::thread waiter([&] {
        m_device->bind(false);
        EXPECT_FALSE(fence->done());  // not placed yet
        waiting.set_value();
        fence->wait();  // blocks until placed, then until signalled
        EXPECT_TRUE(fence->done());
        m_device->unbind();
    });
    waiting.get_future().wait();
    onThread([&] {
        m_device->bind(false);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        fence->adhere();
        glFlush();
        m_device->unbind();
    });
    waiter.join();
    m_device->requestSync([&] { fence.reset(); });  // the sync object goes with a context current
}

}  // namespace

namespace {

// A texture made on the GL device's main context is a texture of the default
// Metal device too: both live in the process-wide share group.
TEST_F(GlDeviceTest, MainContextSharesTheProcessGroupWithTheDefaultMetalDevice) {
    platform::mtl::Device* metal = platform::mtl::Device::systemDefault();
    ASSERT_NE(metal, nullptr);
    ASSERT_NE(platform::GLShareGroup::processGroup(), nullptr);
    EXPECT_EQ(m_device->mainContext()->shareGroup(), platform::GLShareGroup::processGroup());
    EXPECT_EQ(metal->shareGroup(), platform::GLShareGroup::processGroup());

    const unsigned char pixel[4] = {10, 20, 30, 40};
    GLuint name = 0;
    m_device->requestSync([&] {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glFinish();
    });
    platform::mtl::GlFormat gl;
    gl.internalFormat = GL_RGBA;
    gl.format = GL_RGBA;
    gl.type = GL_UNSIGNED_BYTE;
    gl.bytesPerPixel = 4;
    platform::mtl::Texture* view =
        platform::mtl::Texture::wrapGl(metal, name, platform::mtl::PixelFormatRGBA8Unorm, 1, 1, gl, [] {});
    ASSERT_NE(view, nullptr);
    unsigned char read[4] = {};
    EXPECT_TRUE(view->getBytes(read, 4, platform::mtl::Region::make2D(0, 0, 1, 1), 0));
    view->release();
    EXPECT_EQ(std::vector<unsigned char>(read, read + 4), std::vector<unsigned char>(pixel, pixel + 4));
    m_device->requestSync([&] { glDeleteTextures(1, &name); });
}

}  // namespace
