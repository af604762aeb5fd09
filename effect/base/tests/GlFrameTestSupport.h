#pragma once
// A host's frame on the test's real context, as the render and effect manager
// tests draw it: a source texture holding the input and a destination, each
// with its framebuffer.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace rm_test {

// Width x Height source holding `input` and a destination first filled with
// 77. Whatever draws into them must be gone before this TearDown runs.
template <unsigned Width, unsigned Height>
class GlFrameTest : public platform::testing::GlTest {
public:
    static constexpr unsigned W = Width;
    static constexpr unsigned H = Height;

protected:
    explicit GlFrameTest(std::vector<unsigned char> pixels = chain_test::pattern(Width, Height))
        : input(std::move(pixels)) {}

    void SetUp() override {
        platform::testing::GlTest::SetUp();
        src = makeTarget(W, H);
        dst = makeTarget(W, H);
        upload(src, input);
        upload(dst, std::vector<unsigned char>(W * H * 4, 77));
    }
    void TearDown() override {
        // The render device leaves the last program bound, as a host would see
        // it; a program still in use is only flagged for deletion by GL.
        glUseProgram(0);
        destroyTarget(src);
        destroyTarget(dst);
        platform::testing::GlTest::TearDown();
    }
    static void upload(const Target& t, const std::vector<unsigned char>& rgba) {
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    std::vector<unsigned char> read(const Target& t) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        auto out = readPixels(W, H);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return out;
    }
    std::vector<unsigned char> output() { return read(dst); }

    Target src;
    Target dst;
    const std::vector<unsigned char> input;
};

}  // namespace rm_test
