// The adapter bound to the real engine: handles really live and die in the
// engine's handle table, and commands reach the engine and carry its answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "effect/api/vqe_effect_api.h"
#include "extension/CalvorineEngine.h"
#include "extension/ExtensionErrors.h"
#include "extension/GHExtensionDelegate.h"
#include "platform/gl/GLContext.h"

using namespace tavro::rtc::extension;

namespace {

constexpr int kUnknownHandle = -6;  // the C interface's answer for a destroyed handle

class GlCalvorineEngine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display on this machine";
    }
    void TearDown() override { platform::GLContext::setCurrent(nullptr); }

    int send(GHExtensionDelegate& d, const char* key, const std::string& value) {
        return d.SetProperty(key, value.c_str(), value.size() + 1);
    }
    // A harmless call that tells whether the engine still knows the handle.
    static int probe(EffectHandle handle) { return engine().vqe_effect_ai_set_width_height(handle, 64, 48); }
    static CalvorineEngine& engine() { return calvorineEngine(); }
};

TEST_F(GlCalvorineEngine, StartStopAndRestartCreateAndDestroyRealHandles) {
    GHExtensionDelegate delegate(&engine());
    ASSERT_EQ(delegate.OnStart(), kExtOk);
    const EffectHandle first = delegate.handle();
    ASSERT_NE(first, 0);
    EXPECT_EQ(probe(first), 0);
    EXPECT_EQ(send(delegate, "vqe_effect_ai_init", R"({"strModelDir": "/nonexistent", "deviceName": "test"})"),
              kExtOk);

    // A second start replaces the handle; the first one is gone from the engine.
    ASSERT_EQ(delegate.OnStart(), kExtOk);
    const EffectHandle second = delegate.handle();
    EXPECT_NE(second, first);
    EXPECT_EQ(probe(first), kUnknownHandle);
    EXPECT_EQ(probe(second), 0);

    EXPECT_EQ(delegate.OnStop(), kExtOk);
    EXPECT_EQ(probe(second), kUnknownHandle) << "stop destroyed the engine";
}

TEST_F(GlCalvorineEngine, CommandsAnswerWhatTheEngineAnswers) {
    GHExtensionDelegate delegate(&engine());
    ASSERT_EQ(delegate.OnStart(), kExtOk);
    ASSERT_EQ(send(delegate, "vqe_effect_ai_init", R"({"strModelDir": "/nonexistent", "deviceName": "test"})"),
              kExtOk);
    const std::string filters = std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/";
    EXPECT_EQ(send(delegate, "vqe_effect_ai_set_color_filter_v2", R"({"strPath": ")" + filters + R"(warm"})"),
              kExtOk);
    EXPECT_EQ(send(delegate, "vqe_effect_ai_set_intensity", R"({"fIntensity": 0.5})"), kExtOk);
    EXPECT_EQ(send(delegate, "vqe_effect_ai_set_orientation", R"({"orientation": 0})"), kExtOk);
    // An effect package that is not there is the engine's failure, not a success.
    EXPECT_EQ(send(delegate, "vqe_effect_ai_set_effect", R"({"strPath": "/nonexistent/effect"})"),
              kExtEngineCallFailed);
    // Composer commands reach the engine's composer, and its refusals come back.
    EXPECT_EQ(send(delegate, "vqe_effect_ai_composer_set_mode", R"({"mode": 1, "orderType": 0})"), kExtOk);
    EXPECT_EQ(send(delegate, "vqe_effect_ai_composer_set_mode", R"({"mode": 2, "orderType": 0})"),
              kExtEngineCallFailed);
    EXPECT_EQ(send(delegate, "vqe_effect_ai_composer_set_nodes", R"(["/p/a", "/p/b;t;0.5"])"), kExtOk);
    EXPECT_EQ(send(delegate, "vqe_effect_ai_composer_update_node",
                   R"({"nodePath": "/p/a", "nodeTag": "t", "value": 0.5})"),
              kExtOk);
    char* nodes = nullptr;
    ASSERT_EQ(::vqe_effect_composer_get_node_paths(reinterpret_cast<vqe_effect_handle_t>(delegate.handle()), &nodes),
              0);
    ASSERT_NE(nodes, nullptr);
    EXPECT_STREQ(nodes, "/p/a,/p/b;t");
    std::free(nodes);
    delegate.OnStop();
}

TEST_F(GlCalvorineEngine, BufferCallsOnADestroyedHandleLeaveTheBufferAlone) {
    GHExtensionDelegate delegate(&engine());
    ASSERT_EQ(delegate.OnStart(), kExtOk);
    const EffectHandle handle = delegate.handle();
    ASSERT_EQ(delegate.OnStop(), kExtOk);

    auto context = platform::GLContext::create(platform::GLApi::ES3);
    ASSERT_TRUE(context && platform::GLContext::setCurrent(context.get()));
    unsigned char rgba[16 * 8 * 4];
    std::memset(rgba, 0x5A, sizeof rgba);
    EXPECT_EQ(engine().vqe_effect_ai_process_buffer(handle, rgba, kEnginePixelRgba, 16, 8, 64, rgba,
                                                    kEnginePixelRgba, 1.0),
              -1);
    EXPECT_EQ(engine().vqe_effect_ai_algorithm_buffer(handle, rgba, kEnginePixelRgba, 16, 8, 64, 1.0),
              kUnknownHandle);
    for (unsigned char b : rgba) ASSERT_EQ(b, 0x5A);
}

}  // namespace
