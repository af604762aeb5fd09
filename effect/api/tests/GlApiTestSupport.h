#pragma once
// Test helpers for the exported functions on a real GL context: an engine
// made and initialised through the C interface for the fixture's frame size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/api/vqe_effect_api.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace api_test {

// An engine initialised for Width x Height frames, destroyed before the
// context goes.
template <int Width, int Height>
class GlApiEngineTest : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        ASSERT_EQ(vqe_effect_init(m_handle, Width, Height, CALV_SOURCE_DIR, "test"), 0);
    }
    void TearDown() override {
        vqe_effect_destroy(m_handle);
        GlTest::TearDown();
    }
    vqe_effect_handle_t m_handle = nullptr;
};

// A package in a fresh scratch folder whose one feature is the "warm" colour
// filter (a copy of its folder), with `script` as its "event.lua" when given.
inline std::string makeFilterPackage(const std::string& name, const std::string& script = "") {
    namespace fs = std::filesystem;
    const fs::path root = platform::testing::scratchDir("api_packages", name);
    fs::copy(std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/warm", root / "warm",
             fs::copy_options::recursive);
    std::ofstream(root / "config.json") << R"({"version": "9.6.0", "name": ")" << name << R"(",
 "effect": {"Link": [{"type": "Filter", "path": "warm", "zorder": 30}]}})";
    if (!script.empty()) std::ofstream(root / "event.lua") << script;
    return root.string();
}

// A test frame made opaque: a translucent frame is blended back over itself
// by the chain, an opaque one passes unchanged where nothing draws.
inline std::vector<unsigned char> opaqueFrame(int w, int h, uint32_t seed) {
    std::vector<unsigned char> frame = calv_test::makeTestFrame(w, h, seed);
    for (size_t i = 3; i < frame.size(); i += 4) frame[i] = 255;
    return frame;
}

// `n` frames of the RGBA `input` through the handle, the clock 33 ms further
// each; the last output.
inline std::vector<unsigned char> processFrames(vqe_effect_handle_t handle, const std::vector<unsigned char>& input,
                                                int w, int h, int n, double& time) {
    std::vector<unsigned char> out(input.size(), 0);
    for (int i = 0; i < n; ++i) {
        time += 0.033;
        EXPECT_EQ(vqe_effect_ai_process_buffer(handle, input.data(), VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4,
                                               out.data(), VQE_AI_PIXEL_FORMAT_RGBA, time),
                  0);
    }
    return out;
}

// The largest difference of any byte the two buffers both hold.
inline int maxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// An engine made through the C interface over the model folder that
// modelFolder() writes, for the detectors of scripted vision modules the
// derived fixture holds; frames() feeds frames as the host adapter hands them
// over: the detectors read each frame, then the engine draws it.
template <int Width, int Height>
class GlLiveApiTest : public platform::testing::GlTest {
protected:
    virtual std::string modelFolder() = 0;
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        ASSERT_EQ(vqe_effect_init(m_handle, Width, Height, modelFolder().c_str(), "test"), 0);
    }
    void TearDown() override {
        vqe_effect_destroy(m_handle);
        GlTest::TearDown();
    }
    void frames(int n) {
        std::vector<unsigned char> out(m_input.size());
        for (int i = 0; i < n; ++i) {
            m_time += 0.033;
            // Answers -11 on frames no detector is wanted for yet.
            vqe_effect_ai_algorithm_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, Width, Height,
                                           Width * 4, m_time);
            ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, Width, Height,
                                                   Width * 4, out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
        }
    }

    vqe_effect_handle_t m_handle = nullptr;
    const std::vector<unsigned char> m_input = opaqueFrame(Width, Height, 3);
    double m_time = 0.0;
};

}  // namespace api_test
