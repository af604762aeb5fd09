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

// The largest difference of any byte the two buffers both hold.
inline int maxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace api_test
