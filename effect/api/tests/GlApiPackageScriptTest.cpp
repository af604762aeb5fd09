// A package's "event.lua" runs through the C interface: the instance is the
// script host, the script gets onStart once when its effect is ready and its
// frame callback with every frame after that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "render_core/testing/LogCapture.h"

namespace {

constexpr int kW = 32;
constexpr int kH = 24;

const char* const kRecordingScript = R"(
local starts, updates = 0, 0
EventHandles = {
  onStart = function(self)
    starts = starts + 1
    Calvorine.LOG_LEVEL(6, "package script onStart " .. starts)
  end,
  onUpdate = function(self, t)
    updates = updates + 1
    Calvorine.LOG_LEVEL(6, "package script onUpdate " .. updates)
  end,
}
)";

class GlApiPackageScript : public api_test::GlApiEngineTest<kW, kH> {
protected:
    void frames(int n) {
        std::vector<unsigned char> out(m_input.size());
        for (int i = 0; i < n; ++i) {
            m_time += 0.033;
            ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
        }
    }
    const std::vector<unsigned char> m_input = calv_test::makeTestFrame(kW, kH, 1);
    double m_time = 0.0;
};

TEST_F(GlApiPackageScript, OnStartOnceAndTheFrameCallbackEveryFrame) {
    const std::string package = api_test::makeFilterPackage("scripted", kRecordingScript);
    calv_test::LogCapture log;
    ASSERT_EQ(vqe_effect_set_effect(m_handle, package.c_str()), 0);
    frames(3);  // loads the effect; it starts once ready
    ASSERT_EQ(log.count("package script onStart 1"), 1) << log.text();
    const int before = log.count("package script onUpdate");
    EXPECT_GT(before, 0) << "the frame callback runs from the frame the effect started";
    frames(5);
    EXPECT_EQ(log.count("package script onUpdate"), before + 5);
    EXPECT_TRUE(log.contains("package script onUpdate " + std::to_string(before + 5)));
    EXPECT_FALSE(log.contains("package script onStart 2"));
    CALV_EXPECT_NO_GL_ERROR();
}

// A package script that never returns from its frame callback costs one
// bounded call: the frame still answers, the script is disabled, and later
// frames run without it.
TEST_F(GlApiPackageScript, AScriptThatLoopsIsEndedAndDisabled) {
    const std::string package = api_test::makeFilterPackage("looping", R"(
EventHandles = { onUpdate = function(self, t)
  Calvorine.LOG_LEVEL(6, "looping script entered")
  while true do end
end }
)");
    calv_test::LogCapture log;
    ASSERT_EQ(vqe_effect_set_effect(m_handle, package.c_str()), 0);
    frames(3);
    EXPECT_EQ(log.count("looping script entered"), 1) << log.text();
    EXPECT_TRUE(log.contains("disabled: it ran past its instruction budget")) << log.text();
    frames(3);
    EXPECT_EQ(log.count("looping script entered"), 1);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
