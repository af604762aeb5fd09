// Hands found live reach a package script's hand-follow callback: an engine
// made through the C interface, the scripted hand module as its detector, a
// package asking for hands and recording what its callback is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "effect/algorithm/HandDetect/tests/HandModelFiles.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/testing/LogCapture.h"
#include "vision/api/testing/ScriptedHandModule.h"

namespace {

namespace fs = std::filesystem;
constexpr int kW = 64;
constexpr int kH = 48;

// A model folder whose hand files the scripted module accepts.
std::string handModelFolder() {
    const std::string root = platform::testing::scratchDir("hand_follow", "models");
    hand_test::writeHandModels(root);
    return root;
}

// Every call is one log line with its arguments, so a test reads them back.
const char* const kFollowScript = R"(
EventHandles = {
  handleHandFollowEvent = function(self, x, y, left, right, bottom, top, slot)
    Calvorine.LOG_LEVEL(6, string.format("follow|%d|%g|%g|%g|%g|%g|%g", slot, x, y, left, right, bottom, top))
  end,
}
)";

// A package asking for hands, with the recording script or without one.
std::string handPackage(const std::string& name = "package", bool withScript = true) {
    const fs::path root = platform::testing::scratchDir("hand_follow", name);
    std::ofstream(root / "config.json") << R"({"version": "9.6.0", "name": "hand_follow",
 "effect": {"requirement": {"handDetect": true}, "Link": []}})";
    if (withScript) std::ofstream(root / "event.lua") << kFollowScript;
    return root.string();
}

vision::HSHandInfo hand(int32_t id, float x9, float y9, AIRect rect) {
    vision::HSHandInfo entry{};
    entry.id = id;
    entry.rect = rect;
    entry.score = 0.9f;
    for (int p = 0; p < vision::HS_KEY_POINT_NUM; ++p) entry.key_points[p] = {float(p), float(p), 1};
    entry.key_points[9] = {x9, y9, 1};
    return entry;
}

class GlHandFollowApi : public api_test::GlLiveApiTest<kW, kH> {
protected:
    std::string modelFolder() override { return handModelFolder(); }
    // The callback lines of a log, in order.
    static std::vector<std::string> calls(const std::string& text) {
        std::vector<std::string> found;
        static const std::regex line("follow\\|[^\\n]*");
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) found.push_back(it->str());
        return found;
    }

    vision::testing::ScriptedHandModule m_module;
};

// Each frame's hand record calls the script once per slot: key point 9 and
// the box of a found hand at the frame's size, -100 everywhere for the empty
// slot.
TEST_F(GlHandFollowApi, EveryFrameCallsTheScriptPerSlotWithKeyPointNineAndTheBox) {
    // The module works at the engine's detection size; the box scales to
    // whole frame pixels (16, 15, 48, 45) however the engine rounds.
    m_module.hands = {hand(4, 400.f, 320.f, AIRect{214, 200, 640, 600})};
    ASSERT_EQ(vqe_effect_set_effect(m_handle, handPackage().c_str()), 0);
    frames(4);  // the effect loads and asks for hands
    int detectW = 0, detectH = 0;
    ASSERT_EQ(std::sscanf(m_module.last("HS_DoPredict").c_str(), "HS_DoPredict(handle=h%*d, format=%*d, width=%d, height=%d",
                          &detectW, &detectH),
              2)
        << m_module.last("HS_DoPredict");
    const float x9 = 400.f * kW / detectW, y9 = 320.f * kH / detectH;
    m_module.logging = false;
    {
        calv_test::LogCapture log;
        frames(3);
        const std::vector<std::string> seen = calls(log.text());
        ASSERT_GE(seen.size(), 4u) << log.text();
        ASSERT_EQ(seen.size() % 2, 0u) << log.text();
        for (size_t i = 0; i < seen.size(); i += 2) {
            float x = 0, y = 0;
            char box[64] = {};
            ASSERT_EQ(std::sscanf(seen[i].c_str(), "follow|0|%f|%f|%63s", &x, &y, box), 3) << seen[i];
            EXPECT_NEAR(x, x9, 1e-3f);
            EXPECT_NEAR(y, y9, 1e-3f);
            EXPECT_STREQ(box, "16|48|45|15") << "left, right, bottom, top";
            EXPECT_EQ(seen[i + 1], "follow|1|-100|-100|-100|-100|-100|-100");
        }
    }
    // Without hands both slots are empty.
    m_module.hands.clear();
    frames(2);
    calv_test::LogCapture log;
    frames(2);
    const std::vector<std::string> seen = calls(log.text());
    ASSERT_GE(seen.size(), 2u) << log.text();
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], "follow|" + std::to_string(i % 2) + "|-100|-100|-100|-100|-100|-100");
    CALV_EXPECT_NO_GL_ERROR();
}

// Once the package is switched away its effect is released: hands the next
// package still asks for reach no callback of the old one.
TEST_F(GlHandFollowApi, ASwitchedAwayPackageHearsNoMoreHands) {
    m_module.logging = false;
    m_module.hands = {hand(4, 400.f, 320.f, AIRect{214, 200, 640, 600})};
    ASSERT_EQ(vqe_effect_set_effect(m_handle, handPackage().c_str()), 0);
    {
        calv_test::LogCapture log;
        frames(4);
        ASSERT_FALSE(calls(log.text()).empty()) << log.text();
    }
    ASSERT_EQ(vqe_effect_set_effect(m_handle, handPackage("silent", false).c_str()), 0);
    frames(2);
    m_module.logging = true;
    m_module.clearCalls();
    calv_test::LogCapture log;
    frames(3);
    EXPECT_EQ(calls(log.text()), std::vector<std::string>{});
    EXPECT_GE(m_module.count("HS_DoPredict"), 3) << "hands are still detected";
}

}  // namespace
