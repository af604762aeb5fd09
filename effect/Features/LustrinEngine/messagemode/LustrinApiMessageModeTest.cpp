// The engine C interface in API-message mode: a program of its own, since
// the mode latches for the whole process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "effect/Features/LustrinEngine/tests/LustrinApiCalls.h"
#include "foundation/Message/MessageCenter.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Platform.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventCenter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {
namespace {

using testing::callEveryFunction;

class LustrinApiMessage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lustrinef_effect_set_api_message_enabled(true);
        lustrinef_effect_set_api_message_enabled(false);
    }
};

TEST_F(LustrinApiMessage, SecondSwitchCallIsIgnored) { EXPECT_TRUE(lustrinef_effect_get_api_message_enabled()); }

TEST_F(LustrinApiMessage, NullAndDestroyedHandlesAnswerAsNull) {
    const std::map<std::string, int>& expected = testing::nullHandleAnswers();
    bool ran = false;
    EXPECT_EQ(callEveryFunction(nullptr, &ran), expected);
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    lustrinef_effect_destroy(h);
    EXPECT_EQ(callEveryFunction(h, &ran), expected);
    EXPECT_FALSE(ran) << "nothing runs for a destroyed handle";
}

TEST_F(LustrinApiMessage, LiveHandleRendezvousAnswerZeroAndUpdateRuns) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    EXPECT_TRUE(static_cast<LustrinManager*>(h)->isApiMessageEnabled());
    bool ran = false;
    const std::map<std::string, int> r = callEveryFunction(h, &ran);
    EXPECT_EQ(r.at("init"), 0);
    EXPECT_EQ(r.at("process_texture"), 0) << "the processing result is not returned";
    EXPECT_EQ(r.at("process_nativeBuffer"), 0);
    EXPECT_EQ(r.at("on_touch_event"), 1);
    EXPECT_TRUE(ran);
    // An instance left alive keeps its message thread running through the
    // process's exit, where it races the static destructors.
    lustrinef_effect_destroy(h);
}

TEST_F(LustrinApiMessage, UnifiedShaderSwitchActsAtOnce) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    auto* manager = static_cast<LustrinManager*>(h);
    SharePtr<MessageCenter> center = manager->getMessageCenter();
    center->onPause();
    lustrinef_effect_set_unified_shader_enable(h, true);
    EXPECT_TRUE(manager->getQuorer()->isUnifiedShader());
    center->onResume();
    lustrinef_effect_destroy(h);
}

TEST_F(LustrinApiMessage, FullResumeWakesThePausedCentreBeforeQueueing) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    SharePtr<MessageCenter> center = static_cast<LustrinManager*>(h)->getMessageCenter();
    center->onPause();
    lustrinef_effect_onResume(h, 3);
    EXPECT_TRUE(center->isPaused()) << "other flags only queue";
    lustrinef_effect_onResume(h, -1);
    EXPECT_FALSE(center->isPaused());
    bool ran = false;
    lustrinef_effect_update(h, [&] { ran = true; });
    EXPECT_TRUE(ran);
    lustrinef_effect_destroy(h);
}

TEST_F(LustrinApiMessage, OrientationPostsAreSeenByTheNextRendezvous) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(h, 0, 0, "", "", 10), 0);
    for (int i = 1; i <= 1000; ++i) lustrinef_effect_set_device_orientation(h, i);
    int seen = 0;
    std::thread::id where;
    lustrinef_effect_update(h, [&] {
        seen = Platform::getDeviceOrientation();
        where = std::this_thread::get_id();
    });
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(where, std::this_thread::get_id()) << "after-functions run on the caller's thread";
    lustrinef_effect_destroy(h);
}

std::atomic<int> g_listenerCalls{0};
void countListener(void*, void*, int) { ++g_listenerCalls; }

TEST_F(LustrinApiMessage, EventCallbacksAndEventsGoThroughTheMessageThread) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(h, 0, 0, "", "", 10), 0);
    int user = 0;
    lustrinef_effect_add_event_callback(h, &countListener, &user);
    bool listed = false;
    lustrinef_effect_update(h, [&] {
        EventCenter* events = static_cast<LustrinManager*>(h)->getQuorer()->getEventCenter();
        listed = events && events->hasListener(&countListener, &user);
    });
    EXPECT_TRUE(listed);
    lustrinef_effect_remove_event_callback(h, &countListener, &user);
    lustrinef_effect_update(h, [&] {
        EventCenter* events = static_cast<LustrinManager*>(h)->getQuorer()->getEventCenter();
        listed = events && events->hasListener(&countListener, &user);
    });
    EXPECT_FALSE(listed);
    // Events are made inside an engine instance.
    lustrinef_effect_set_thread_quorer(h);
    SharePtr<Event> event(Event::create(10008));
    QuorerManager::instance()->setThreadQuorer(nullptr);
    ASSERT_TRUE(event);
    lustrinef_effect_post_event(h, event.get());
    lustrinef_effect_script_manager_deinit(h);
    lustrinef_effect_update(h, [] {});
    lustrinef_effect_destroy(h);
}

TEST_F(LustrinApiMessage, AlgorithmAndFinderArriveThroughTheMessageThread) {
    lustrinef_algorithm_handle_t algorithm = nullptr;
    ASSERT_EQ(lustrinef_algorithm_create(&algorithm), 0);
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    EXPECT_EQ(lustrinef_effect_attach_algorithm(h, algorithm), 0);
    {
        // The record lives on this stack only while the call posts.
        int user = 0;
        EXPECT_EQ(lustrinef_effect_attach_resource_finder(h, &user, nullptr, nullptr), 0);
        lustrinef_effect_update(h, [&] {
            EXPECT_EQ(static_cast<LEAlgorithmManager*>(algorithm)->getResourceFinder().userData, &user);
            EXPECT_EQ(static_cast<LustrinManager*>(h)->getQuorer()->getLEAlgorithmManager(), algorithm);
        });
    }
    lustrinef_algorithm_destroy(algorithm);
    lustrinef_effect_destroy(h);
}

TEST_F(LustrinApiMessage, DestroyFromManyThreadsFreesOnce) {
    lustrinef_effect_handle_t h = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&h, nullptr, nullptr, 64, 32, false, nullptr), 0);
    const int before = QuorerManager::instance()->getQuorerCount();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([h] {
            lustrinef_effect_set_device_orientation(h, 1);
            lustrinef_effect_destroy(h);
            lustrinef_effect_set_device_orientation(h, 2);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(QuorerManager::instance()->getQuorerCount(), before - 1);
}

}  // namespace
}  // namespace LustrinEngine

// ---- on a real GL context: rendezvous calls render on the caller's context.

namespace LustrinEngine {
namespace {

class GlLustrinApiMessage : public platform::testing::GlTest {
protected:
    static void SetUpTestSuite() { lustrinef_effect_set_api_message_enabled(true); }
};

TEST_F(GlLustrinApiMessage, FramesRenderOnTheCallersContextAfterEveryEarlierPost) {
    const int w = 4, h = 4;
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, w, h, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 10), 0);
    lustrinef_effect_onLoad(engine);
    std::vector<unsigned char> red(w * h * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    GLuint tex[2];
    glGenTextures(2, tex);
    for (GLuint t : tex) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, t == tex[0] ? red.data() : nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int i = 1; i <= 1000; ++i) lustrinef_effect_set_device_orientation(engine, i);
    int seen = 0;
    lustrinef_effect_update(engine, [&] { seen = Platform::getDeviceOrientation(); });
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(lustrinef_effect_process_texture(engine, &tex[0], &tex[1], 0.5), 0);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex[1], 0);
    const std::vector<unsigned char> pixels = readPixels(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    // Destroy unloads at a rendezvous here, not on the context-less message thread.
    lustrinef_effect_destroy(engine);
    glDeleteTextures(2, tex);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
}  // namespace LustrinEngine
