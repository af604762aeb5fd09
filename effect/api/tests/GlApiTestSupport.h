#pragma once
// Test helpers for the exported functions on a real GL context: an engine
// made and initialised through the C interface for the fixture's frame size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effect/api/vqe_effect_api.h"
#include "platform/gl/testing/GlTestFixture.h"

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

// The largest difference of any byte the two buffers both hold.
inline int maxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace api_test
